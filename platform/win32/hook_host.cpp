#include "platform/win32/hook_host.h"

#include <string>

#include "service/guard_policy.h"

namespace vk {
namespace win32 {

namespace {

// The guard service's resume event for this session (kGuardResumePrefix);
// null when the service does not run or does not guard this session.
HANDLE openResumeEvent() {
  DWORD session = 0;
  if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) return nullptr;
  const std::string name = kGuardResumePrefix + std::to_string(session);
  return ::OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
}

}  // namespace

void Win32HookHost::startWatching(WindowRef trayWindow) {
  tray_ = reinterpret_cast<HWND>(trayWindow);
  quit_.reset(openQuitEvent());
  if (!quit_) return;
  // A clean stop of an earlier run may have left it set: this manager
  // protects again.
  ::ResetEvent(quit_.get());
  // The guard service keeps this session's resume event for as long as it
  // runs this session's hosts: then the manager starts none (they would only
  // find the service's hosts holding the mutexes), asks it to start them
  // again should a clean stop have ended them, and watches for the
  // administrators' stop only. Opening an event is all it takes: no call to
  // the service control manager on the way to the tray.
  UniqueHandle resume(openResumeEvent());
  if (resume) {
    ::SetEvent(resume.get());
    watch_.start(nullptr, 0, quit_.get(), &Win32HookHost::report, this);
    return;
  }
  // The 32-bit host first: under Wine the newest hooks of the chain are the
  // ones that always run, and the 64-bit host puts its own on top again
  // whenever the 32-bit host has installed its hooks.
  const HookHostKind* kinds[2] = {&kHookHost32, &kHookHost64};
  watch_.start(kinds, 2, quit_.get(), &Win32HookHost::report, this);
}

void Win32HookHost::report(void* context, const HookHostKind* kind, HostStatus status) {
  auto* self = static_cast<Win32HookHost*>(context);
  if (kind == nullptr) {
    // The watch ended: the clean stop was set, by this manager or another
    // Vantakey process. Only the latter needs the manager told.
    if (!self->stopping_) ::PostMessageA(self->tray_, kProtectionStoppedMessage, 0, 0);
    return;
  }
  const HookHostStatus reported = status == HostStatus::Running   ? HookHostStatus::Running
                                  : status == HostStatus::Missing ? HookHostStatus::Missing
                                                                  : HookHostStatus::Failed;
  ::PostMessageA(self->tray_, kHookHostReportMessage, static_cast<WPARAM>(kind->bits),
                 static_cast<LPARAM>(reported));
}

void Win32HookHost::stopProtection() {
  stopping_ = true;
  if (quit_) ::SetEvent(quit_.get());
  // The watching thread sees the event at once; it never waits long on
  // anything else without it.
  watch_.join();
}

void Win32HookHost::waitForHostsToEnd() {
  if (!stopping_) return;
  constexpr DWORD kEndMs = 5000;
  const DWORD start = ::GetTickCount();
  for (const HookHostKind* kind : {&kHookHost64, &kHookHost32}) {
    UniqueHandle mutex(::OpenMutexA(SYNCHRONIZE, FALSE, kind->mutexName));
    if (!mutex) continue;  // no host of this kind, nor anyone watching for one
    const DWORD waited = ::GetTickCount() - start;
    const DWORD r = ::WaitForSingleObject(mutex.get(), waited < kEndMs ? kEndMs - waited : 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ::ReleaseMutex(mutex.get());
  }
}

bool Win32HookHost::stopRequested() { return quit_ && ::WaitForSingleObject(quit_.get(), 0) == WAIT_OBJECT_0; }

}  // namespace win32
}  // namespace vk
