// What the manager knows of its hook hosts (platform/hook_host.h): whether
// each bitness is protected, as the watching thread reports it, and what the
// icon's tip and the one-time notice say about it.
//
// Until a host's first report it counts as protecting: a host adopted from an
// earlier manager is already running, and a new one is usually up within a
// second. A host that cannot be started is tried again by the watching thread
// by itself, so the tip comes back to "Vantakey" once the files are back. The
// user gets a message box once per bitness for the manager's life, at the
// first report that says the host is not running.
#pragma once

#include <cstdint>

#include "platform/hook_host.h"

namespace vk {

constexpr const char* kHookHostMissingText =
    "Vantakey could not start vkhook32.exe, its helper for 32-bit programs (it needs "
    "vkgate32.dll beside it), so 32-bit programs are not protected in this session.";
constexpr const char* kHookHostMissingTip = "Vantakey - NOT protecting 32-bit programs";

constexpr const char* kGateLibraryMissingText =
    "Vantakey could not load its protection library vkgate.dll, so no window is protected in "
    "this session.";
constexpr const char* kHooksFailedText =
    "Vantakey could not install its window hooks, so no window is protected in this session.";
constexpr const char* kNotProtectingCaption = "Vantakey Error";
constexpr const char* kGateLibraryMissingTip = "Vantakey - NOT protecting (vkgate.dll missing)";
constexpr const char* kHooksFailedTip = "Vantakey - NOT protecting (hooks failed)";

class HookHostKeeper {
 public:
  explicit HookHostKeeper(HookHost& host) : host_(host) {}

  // Start-up: the watching starts (hosts found running are adopted).
  void start(WindowRef trayWindow);
  // A report of the watching thread (kHookHostReportMessage's wParam and
  // lParam). True when the tip changes with it. Reports of an unknown
  // bitness or status are ignored.
  bool onReport(std::uintptr_t bits, std::intptr_t status);
  // The clean stop: every host removes its hooks and ends. Nothing is
  // reported after it.
  void stop();
  bool stopped() const { return stopped_; }
  // At the end of the shutdown, after stop(): the hosts have ended, or a few
  // seconds have passed.
  void awaitEnd() {
    if (stopped_) host_.waitForHostsToEnd();
  }
  // The clean-stop event is set, by whichever Vantakey process.
  bool stopRequested() { return host_.stopRequested(); }

  bool protecting64() const { return status64_ == HookHostStatus::Running; }
  bool protecting32() const { return status32_ == HookHostStatus::Running; }

  // The icon's tip for the protection as it stands: the graver problem
  // first (nothing protected), else the 32-bit one, else normalTip.
  const char* tip(const char* normalTip) const;
  // The message box owed after the last report, once per bitness for the
  // manager's life; null when none is owed. Taking it clears it.
  const char* takeNotice();

 private:
  HookHost& host_;
  HookHostStatus status64_ = HookHostStatus::Running;
  HookHostStatus status32_ = HookHostStatus::Running;
  bool told64_ = false;
  bool told32_ = false;
  const char* notice_ = nullptr;
  bool stopped_ = false;
};

}  // namespace vk
