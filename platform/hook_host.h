// Port: the hook hosts, vkhook64.exe and vkhook32.exe (hookhost/). The manager
// installs no hooks of its own: the hosts do, one for each bitness, and they
// outlive a manager that is ended in Task Manager. A manager that starts
// adopts the hosts it finds running and starts the missing ones; from then on
// it watches them and starts any that ends again at once.
//
// The watching runs on a thread of its own (a start waits for the new host's
// hooks); what it finds reaches the manager's tray window as messages, which
// the logic (manager/shell/hook_host_keeper.h) turns into the icon's tip.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace vk {

// Posted to the tray window by the watching thread (private to that window).
// wParam: the host's bitness (64 or 32); lParam: a HookHostStatus.
constexpr unsigned kHookHostReportMessage = 0x8000 + 0x10;  // WM_APP + 16
// Posted when the clean-stop event was found set: by another manager, or by
// the installer. The tray window checks stopRequested() before it believes it.
constexpr unsigned kProtectionStoppedMessage = 0x8000 + 0x11;  // WM_APP + 17

enum class HookHostStatus : std::intptr_t {
  Running = 0,  // its hooks are installed
  Missing = 1,  // its program or library is not beside the manager
  Failed = 2,   // it was there but did not come up; tried again after a growing pause
};

class HookHost {
 public:
  virtual ~HookHost() = default;

  // Clears a clean stop left set by an earlier run, then watches both hosts
  // (the 32-bit one is started first) from a thread of its own, reporting to
  // the tray window. Returns at once.
  virtual void startWatching(WindowRef trayWindow) = 0;
  // The clean stop: sets the event every host waits on, so each removes its
  // hooks and ends, and no watcher starts one again. Then ends the watching
  // thread. Only Exit confirmed in the manager window, the log-off option and
  // the installer's stop lead here.
  virtual void stopProtection() = 0;
  // The clean-stop event is set (by this manager or another Vantakey process).
  virtual bool stopRequested() = 0;
  // After stopProtection, at the very end of the shutdown: waits a few
  // seconds at most until both hosts have removed their hooks and ended, so
  // that nothing is guarded any more once the manager's process is gone, and
  // a manager started next cannot meet hosts that are still ending.
  virtual void waitForHostsToEnd() = 0;
};

}  // namespace vk
