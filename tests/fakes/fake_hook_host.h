// The hook hosts as the manager sees them: watching started, a clean stop,
// and the stop event that another Vantakey process may set. What the watching
// thread finds is handed to the tray window by the test, as the real thread's
// messages would be. Calls are logged.
#pragma once

#include "platform/hook_host.h"
#include "tests/fakes/event_log.h"

namespace vk {
namespace fakes {

class FakeHookHost : public HookHost {
 public:
  explicit FakeHookHost(EventLog& log) : log_(log) {}

  void startWatching(WindowRef trayWindow) override {
    log_.add("watch hook hosts");
    ++watchStarts;
    watchedFor = trayWindow;
    stopSet = false;
  }
  void stopProtection() override {
    log_.add("stop protection");
    ++protectionStops;
    stopSet = true;
  }
  bool stopRequested() override { return stopSet; }
  void waitForHostsToEnd() override { log_.add("wait for hook hosts to end"); }

  // --- the world: the clean-stop event (another process may set it)
  bool stopSet = false;

  // --- what the manager did
  int watchStarts = 0;
  int protectionStops = 0;
  WindowRef watchedFor = kNoWindow;

 private:
  EventLog& log_;
};

}  // namespace fakes
}  // namespace vk
