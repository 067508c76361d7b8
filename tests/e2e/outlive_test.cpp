// Locks stay in force when the manager goes without the system password:
// ended with TerminateProcess (what Task Manager and "taskkill /f" do), or
// sent WM_CLOSE (what "taskkill" without /f sends). The hook hosts,
// vkhook64.exe and vkhook32.exe, keep the table and the hooks; a host that
// ends is started again at once by whichever Vantakey process outlives it;
// and a manager started later adopts them and the live table.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/lock_table.h"
#include "common/password_digest.h"
#include "harness.h"
#include "product.h"

namespace vk {
namespace {

using e2e::FileLock;
using e2e::kAppearMs;
using e2e::kDialogClass;
using e2e::kGuardedClass;
using e2e::kSettleMs;
using e2e::Process;

constexpr const char* kTitle = "vk outlive window";
constexpr const char* kPassword = "stay locked";
constexpr const char* kHost64Mutex = "Vantakey.hook64";
constexpr UINT kShowRequest = WM_APP + 3;  // guarded_window.exe: ShowWindow(wParam)
// How long a check that something does NOT happen looks.
constexpr DWORD kQuietMs = 1500;

FileLock lockOn(const char* title) {
  FileLock l;
  l.title = title;
  l.digest = digestOf(kPassword);
  l.relockSeconds = 3600;
  return l;
}


class OutliveTest : public e2e::ManagerSession {
 protected:
  std::vector<Process*> helperProcesses() override {
    std::vector<Process*> all;
    for (auto& p : apps_) all.push_back(&p);
    return all;
  }

  Process& startApp(const char* title) {
    apps_.push_back(e2e::spawnApp("guarded_window", {"--title", title}));
    EXPECT_TRUE(apps_.back().started());
    return apps_.back();
  }

  // The manager and its 64-bit host, running, with the lock in force.
  void startGuarded() {
    writeDatabase({lockOn(kTitle)});
    ASSERT_NO_FATAL_FAILURE(startManager());
    ASSERT_TRUE(e2e::waitUntil([] { return e2e::hookHostRunning(kHost64Mutex); }, kSettleMs));
  }

  // A new window of the locked title is prompted for in its own process and
  // opens with the password.
  void expectPromptedAndOpened() {
    Process& app = startApp(kTitle);
    HWND w = e2e::waitForWindow(app.id(), kGuardedClass, nullptr, kAppearMs);
    ASSERT_NE(w, nullptr);
    HWND prompt = e2e::waitForPrompt(app.id(), kTitle);
    ASSERT_NE(prompt, nullptr) << "not prompted for: " << e2e::describeWindowsOf(app.id());
    EXPECT_FALSE(::IsWindowVisible(w)) << "not hidden behind its prompt";
    e2e::enterPassword(prompt, kPassword);
    ASSERT_TRUE(e2e::gone(prompt));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(w); }, kSettleMs)) << "not opened";
  }

  std::vector<Process> apps_;
};

TEST_F(OutliveTest, AManagerEndedWithTerminateProcessLeavesEveryLockInForce) {
  ASSERT_NO_FATAL_FAILURE(startGuarded());
  manager_.terminate(1);
  ASSERT_FALSE(manager_.running());
  EXPECT_TRUE(e2e::hookHostRunning(kHost64Mutex)) << "the host went with the manager";
  ASSERT_NO_FATAL_FAILURE(expectPromptedAndOpened());
}

TEST_F(OutliveTest, ACloseRequestToTheTrayWindowIsRefused) {
  ASSERT_NO_FATAL_FAILURE(startGuarded());
  ::PostMessageA(tray_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(manager_.wait(kQuietMs)) << "WM_CLOSE ended the manager";
  EXPECT_TRUE(::IsWindow(tray_));
  ASSERT_NO_FATAL_FAILURE(expectPromptedAndOpened());
}

// A host that is ended is started again at once, and as its hooks go live
// it has every program hold back the locked windows it shows: here one that
// another program showed without activating it (which the hooks cannot see).
TEST_F(OutliveTest, AKilledHostIsBackAtOnceAndHoldsBackAVisibleLockedWindow) {
  ASSERT_NO_FATAL_FAILURE(startGuarded());
  apps_.push_back(e2e::spawnApp("guarded_window", {"--title", kTitle, "--hidden"}));
  Process& app = apps_.back();
  HWND w = e2e::waitForWindow(app.id(), kGuardedClass, nullptr, kAppearMs);
  ASSERT_NE(w, nullptr);
  ::PostMessageA(w, kShowRequest, SW_SHOWNOACTIVATE, 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::isShownNormally(w); }, kSettleMs)) << "never shown";

  std::vector<DWORD> before;
  ASSERT_TRUE(e2e::waitUntil([&] { return (before = e2e::processesNamed("vkhook64.exe")).size() == 1; }, kSettleMs))
      << before.size() << " 64-bit hosts";
  const std::uint32_t oldHooks[2] = {table_.cbtHook(), table_.callWndRetHook()};
  win32::UniqueHandle host(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, before[0]));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(::TerminateProcess(host.get(), 9));
  ASSERT_EQ(::WaitForSingleObject(host.get(), kSettleMs), WAIT_OBJECT_0);
  const DWORD killedAt = ::GetTickCount();
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        const std::vector<DWORD> now = e2e::processesNamed("vkhook64.exe");
        return now.size() == 1 && now[0] != before[0] && e2e::hookHostRunning(kHost64Mutex);
      },
      kSettleMs))
      << "no new 64-bit host";
  const DWORD took = ::GetTickCount() - killedAt;
  std::printf("[ measure  ] a killed 64-bit host was back with its hooks in %lu ms\n", took);
  // Under Wine starting a process alone takes most of a second; a loaded
  // machine more.
  EXPECT_LE(took, 3000u);
  EXPECT_TRUE(e2e::waitUntil([&] { return ::IsIconic(w) && ::IsWindowVisible(w); }, kSettleMs))
      << "the shown locked window was not taken away: " << e2e::describeWindowsOf(app.id());
  EXPECT_EQ(e2e::findWindow(app.id(), kDialogClass, nullptr), nullptr) << "taken away, not prompted";
  ASSERT_NO_FATAL_FAILURE(expectPromptedAndOpened());
  // Wine keeps the hooks of a killed thread (Windows removes them with it):
  // they would guard every later test's windows, also after the clean stop.
  for (std::uint32_t hook : oldHooks) {
    const BOOL removed = ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(hook)));
    std::printf("[ measure  ] the killed host's hook %08x removed by the test: %d\n", hook, removed);
  }
}

// A manager started after a killed one adopts the running hosts and the live
// table. Meanwhile a locked window is asked to activate itself over and over:
// it is never shown open, not even while the new manager loads.
TEST_F(OutliveTest, AManagerStartedAfterAKilledOneAdoptsTheHostsAndLetsNothingThrough) {
  ASSERT_NO_FATAL_FAILURE(startGuarded());
  Process& app = startApp(kTitle);
  HWND w = e2e::waitForWindow(app.id(), kGuardedClass, nullptr, kAppearMs);
  ASSERT_NE(w, nullptr);
  HWND prompt = e2e::waitForPrompt(app.id(), kTitle);
  ASSERT_NE(prompt, nullptr);
  e2e::pressButton(prompt, IDCANCEL);
  ASSERT_TRUE(e2e::gone(prompt));
  std::vector<DWORD> hostsBefore;
  ASSERT_TRUE(e2e::waitUntil([&] { return (hostsBefore = e2e::processesNamed("vkhook64.exe")).size() == 1; },
                             kSettleMs))
      << hostsBefore.size() << " 64-bit hosts";

  manager_.terminate(1);
  manager_ = e2e::spawn(managerProgram_, {});
  ASSERT_TRUE(manager_.started());
  bool everOpen = false;
  int prompts = 0;
  HWND tray = nullptr;
  const DWORD start = ::GetTickCount();
  // Until the new manager has run for a while with its tray window.
  while (::GetTickCount() - start < 20000) {
    ::PostMessageA(w, e2e::kActivateRequest, 0, 0);
    if (e2e::isShownNormally(w)) everOpen = true;
    if (HWND p = e2e::findWindow(app.id(), kDialogClass, kTitle)) {
      if (::IsWindowVisible(p)) {
        ++prompts;
        e2e::pressButton(p, IDCANCEL);
        e2e::gone(p);
      }
    }
    if (tray == nullptr) tray = e2e::findWindow(manager_.id(), e2e::kTrayClass, e2e::kTrayTitle);
    if (tray != nullptr && table_.recordCount() == 1 && ::GetTickCount() - start > 4000) break;
    ::Sleep(20);
  }
  ASSERT_NE(tray, nullptr) << "the new manager did not come up";
  tray_ = tray;
  frame_ = e2e::waitForWindow(manager_.id(), e2e::kFrameClass, e2e::kManagerCaption, kSettleMs);
  EXPECT_FALSE(everOpen) << "the locked window was let through";
  EXPECT_GT(prompts, 0) << "the window was never asked for";
  EXPECT_EQ(e2e::processesNamed("vkhook64.exe"), hostsBefore) << "the running host was not adopted";
  EXPECT_EQ(table_.recordCount(), 1u);
}

}  // namespace
}  // namespace vk
