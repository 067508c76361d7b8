// HookHost on Win32: the manager's watch over vkhook32.exe and vkhook64.exe
// (platform/win32/host_watch.h), reporting to the tray window by messages.
// Where the guard service runs, the service starts and watches the hosts
// and the manager only looks for the administrators' stop.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/hook_host.h"
#include "platform/win32/handle.h"
#include "platform/win32/host_watch.h"

namespace vk {
namespace win32 {

class Win32HookHost final : public HookHost {
 public:
  Win32HookHost() = default;
  // A manager that ends without the clean stop (it never does on its own;
  // the system ends it at log-off) leaves the hosts running.
  ~Win32HookHost() override { watch_.join(); }
  Win32HookHost(const Win32HookHost&) = delete;
  Win32HookHost& operator=(const Win32HookHost&) = delete;

  void startWatching(WindowRef trayWindow) override;
  void stopProtection() override;
  bool stopRequested() override;
  void waitForHostsToEnd() override;

 private:
  static void report(void* context, const HookHostKind* kind, HostStatus status);

  HWND tray_ = nullptr;
  UniqueHandle quit_;
  std::atomic<bool> stopping_{false};
  HostWatch watch_;
};

}  // namespace win32
}  // namespace vk
