// The hold-back sweep under the real vkmanager.exe and vkgate.dll: windows
// that were open before the manager started are taken away by their own
// processes at the sweep's message, without ever being activated, and their
// next activation asks for the password. The broadcast does not wait for a
// program that is busy; that program's window goes once it answers again.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/lock_table.h"
#include "common/password_digest.h"
#include "harness.h"
#include "platform/win32/hold_back_broadcast.h"
#include "product.h"

namespace vk {
namespace {

using e2e::FileLock;
using e2e::kActivateRequest;
using e2e::kAppearMs;
using e2e::kDialogClass;
using e2e::kGuardedClass;
using e2e::kSettleMs;

// guarded_window.exe's requests beyond those in product.h.
constexpr UINT kActivationCountRequest = WM_APP + 7;
constexpr UINT kHangRequest = WM_APP + 8;

constexpr const char* kHeldTitle = "vk hold back held";
constexpr const char* kBusyTitle = "vk hold back busy";
constexpr const char* kFreeTitle = "vk hold back free";
constexpr const char* kPassword = "held key";
constexpr std::uint32_t kHeldLock = 0;

// How long the busy window's thread answers nothing, and how long the
// broadcast may take at most meanwhile: far less, or it waited for it.
constexpr DWORD kHangMs = 6000;
constexpr ULONGLONG kBroadcastLimitMs = 1000;

FileLock lockOn(const char* title) {
  FileLock l;
  l.title = title;
  l.digest = digestOf(kPassword);
  l.relockSeconds = 3600;
  return l;
}

class HoldBackTest : public e2e::ManagerSession {
 protected:
  std::vector<e2e::Process*> helperProcesses() override { return {&held_, &busy_, &free_}; }

  // A guarded window started and shown before the manager runs.
  HWND startShown(e2e::Process& app, const char* title) {
    app = e2e::spawnApp("guarded_window", {"--title", title});
    EXPECT_TRUE(app.started());
    HWND w = e2e::waitForWindow(app.id(), kGuardedClass, nullptr, kAppearMs);
    EXPECT_NE(w, nullptr) << title;
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(w); }, kSettleMs)) << title;
    return w;
  }

  static bool minimizedOnTaskbar(HWND w) { return ::IsIconic(w) && ::IsWindowVisible(w); }

  // Whether the window's thread answers a message within a moment.
  static bool answers(HWND w) {
    DWORD_PTR reply = 0;
    return ::SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 100, &reply) != 0;
  }

  e2e::Process held_;
  e2e::Process busy_;
  e2e::Process free_;
};

TEST_F(HoldBackTest, WindowsOpenBeforeTheManagerAreTakenAwayWithoutActivationAndAskAtTheirNextOne) {
  writeDatabase({lockOn(kHeldTitle), lockOn(kBusyTitle)});
  HWND held = startShown(held_, kHeldTitle);
  HWND busy = startShown(busy_, kBusyTitle);
  HWND unlocked = startShown(free_, kFreeTitle);
  ASSERT_TRUE(held != nullptr && busy != nullptr && unlocked != nullptr);
  // Asked before the hooks exist, so the question loads no library.
  const LRESULT activationsBefore = e2e::ask(held, kActivationCountRequest, 0, 0);
  ASSERT_GE(activationsBefore, 0);
  // The manager is started by hand: its notice of the missing 64-bit library
  // stays up while the sweep is watched, since closing it hands the
  // activation to whichever window Wine picks, and that alone would prompt.
  manager_ = e2e::spawn(managerProgram_, {});
  ASSERT_TRUE(manager_.started());
  tray_ = e2e::waitForWindow(manager_.id(), e2e::kTrayClass, e2e::kTrayTitle, kAppearMs);
  ASSERT_NE(tray_, nullptr) << "no tray window";

  // One program is busy for a while as the sweep goes out.
  ::PostMessageA(busy, kHangRequest, kHangMs, 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return !answers(busy); }, kSettleMs)) << "the busy window kept answering";
  const ULONGLONG start = ::GetTickCount64();
  win32::broadcastHoldBack();
  const ULONGLONG took = ::GetTickCount64() - start;
  EXPECT_LT(took, kBroadcastLimitMs) << "the broadcast waited for the busy program";

  // Minimized and visible, so its taskbar button stays. (On the way the
  // window is hidden a moment, and is minimized before it shows again.)
  bool heldInFront = false;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        heldInFront = heldInFront || ::GetForegroundWindow() == held;
        return minimizedOnTaskbar(held);
      },
      kSettleMs))
      << "the locked window was not taken away" << e2e::describeWindowsOf(held_.id());
  EXPECT_FALSE(heldInFront) << "the locked window was brought to the front on its way out";
  EXPECT_EQ(e2e::findWindow(held_.id(), kDialogClass, nullptr), nullptr) << "the sweep never prompts";
  EXPECT_EQ(e2e::ask(held, kActivationCountRequest, 0, 0), activationsBefore) << "it was activated";
  EXPECT_EQ(record(kHeldLock).unlockedAt, 0);

  // The busy program takes its window away once it answers again.
  ASSERT_TRUE(e2e::waitUntil([&] { return minimizedOnTaskbar(busy); }, kHangMs + kSettleMs))
      << "the busy program's window stayed" << e2e::describeWindowsOf(busy_.id());

  // A window no lock matches stays as it was.
  EXPECT_TRUE(e2e::isShownNormally(unlocked));
  EXPECT_FALSE(::IsIconic(unlocked));
  e2e::screenshot(unlocked, "hold_back_taken_away");

  // Its taskbar button (an activation) leads to the prompt.
  ::PostMessageA(held, kActivateRequest, 0, 0);
  HWND prompt = e2e::waitForPrompt(held_.id(), kHeldTitle);
  ASSERT_NE(prompt, nullptr) << "the taken-away window came back without its password";
  e2e::enterPassword(prompt, kPassword);
  ASSERT_TRUE(e2e::gone(prompt));
  EXPECT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(held); }, kSettleMs))
      << e2e::describeWindowsOf(held_.id());
  EXPECT_NE(record(kHeldLock).unlockedAt, 0);
}

// A 32-bit program's window, taken away by vkgate32.dll in its own process.
// Only the 32-bit hook host installs hooks here (see runWithout64BitLibrary);
// until its hooks are in, a broadcast reaches no library, so the sweep is
// sent again every half second until the window goes.
class HoldBack32Test : public HoldBackTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HoldBackTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(runWithout64BitLibrary());
  }
};

TEST_F(HoldBack32Test, AThirtyTwoBitWindowOpenBeforeTheManagerIsTakenAwayInItsOwnProcess) {
  constexpr const char* kHeld32Title = "vk hold back held 32";
  constexpr DWORD kResendMs = 500;
  writeDatabase({lockOn(kHeld32Title)});
  held_ = e2e::spawnApp("guarded_window32", {"--title", kHeld32Title});
  ASSERT_TRUE(held_.started());
  HWND held = e2e::waitForWindow(held_.id(), kGuardedClass, nullptr, kAppearMs);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(held); }, kSettleMs));
  // Another window in front: the manager's notice of the missing 64-bit
  // library gives the activation back to the window that had it, and that
  // activation alone would prompt for the locked one.
  free_ = e2e::spawnApp("guarded_window32", {"--title", kFreeTitle});
  HWND unlocked = e2e::waitForWindow(free_.id(), kGuardedClass, nullptr, kAppearMs);
  ASSERT_NE(unlocked, nullptr);
  ASSERT_TRUE(e2e::waitUntil([&] { return ::GetForegroundWindow() == unlocked; }, kSettleMs));
  const LRESULT activationsBefore = e2e::ask(held, kActivationCountRequest, 0, 0);
  ASSERT_GE(activationsBefore, 0);
  // The manager is started by hand: its notice of the missing 64-bit library
  // stays up while the sweep is watched, since closing it hands the
  // activation to whichever window Wine picks, and that alone would prompt.
  manager_ = e2e::spawn(managerProgram_, {});
  ASSERT_TRUE(manager_.started());
  tray_ = e2e::waitForWindow(manager_.id(), e2e::kTrayClass, e2e::kTrayTitle, kAppearMs);
  ASSERT_NE(tray_, nullptr) << "no tray window";

  bool heldInFront = false;
  ULONGLONG lastSent = 0;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        heldInFront = heldInFront || ::GetForegroundWindow() == held;
        if (minimizedOnTaskbar(held)) return true;
        if (::GetTickCount64() - lastSent >= kResendMs) {
          win32::broadcastHoldBack();
          lastSent = ::GetTickCount64();
        }
        return false;
      },
      kAppearMs))
      << "the 32-bit window was not taken away" << e2e::describeWindowsOf(held_.id());
  EXPECT_FALSE(heldInFront);
  EXPECT_EQ(e2e::findWindow(held_.id(), kDialogClass, nullptr), nullptr) << "the sweep never prompts";
  EXPECT_EQ(e2e::ask(held, kActivationCountRequest, 0, 0), activationsBefore) << "it was activated";
  HWND notice = e2e::waitForShown(manager_.id(), kDialogClass, "Vantakey Error", "vkgate.dll", kAppearMs);
  ASSERT_NE(notice, nullptr) << "no notice of the missing vkgate.dll";
  e2e::pressButton(notice, IDOK);
  ASSERT_TRUE(e2e::gone(notice));
  frame_ = e2e::waitForWindow(manager_.id(), e2e::kFrameClass, e2e::kManagerCaption, kSettleMs);
  ASSERT_NE(frame_, nullptr) << "no manager window";

  ::PostMessageA(held, kActivateRequest, 0, 0);
  HWND prompt = e2e::waitForPrompt(held_.id(), kHeld32Title);
  ASSERT_NE(prompt, nullptr) << "the taken-away window came back without its password";
  e2e::enterPassword(prompt, kPassword);
  ASSERT_TRUE(e2e::gone(prompt));
  EXPECT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(held); }, kSettleMs))
      << e2e::describeWindowsOf(held_.id());
}

}  // namespace
}  // namespace vk
