// vkhook64.exe and vkhook32.exe, the hook hosts: one source, built once for
// each bitness. A host installs its library's two procedures ("export" as
// WH_CBT, "export2" as WH_CALLWNDPROCRET) for all threads and then does
// nothing on that thread but pump messages: on 64-bit Windows the system
// calls a hook on its installing thread for every program of the other
// bitness, so that thread must always be free to answer.
//
//   vkhook64.exe <ready event handle>     (the handle is inherited)
//
// It has no window and no user interface. It loads its library from its own
// folder by full path, maps the lock table and keeps it mapped, sets the
// ready event once its hooks are in, and asks every program to hold back the
// locked windows it shows (the hold-back sweep), since windows opened while
// no hooks ran were never checked.
//
// A host outlives the manager: ending vkmanager.exe in Task Manager leaves
// every lock in force. It ends, removing its hooks, only when the clean-stop
// event is set (Exit in the manager window, the log-off option, the
// installer). WM_QUIT and WM_CLOSE from anyone are ignored. Meanwhile a
// second thread watches the other host and starts it again when it ends
// (platform/win32/host_watch.h).
//
// Started by the guard service (service/guard_policy.h) it gets a ping and a
// pong event too and runs as SYSTEM in the user's session: its hook thread
// answers every ping, the service watches both hosts (so the second thread
// only looks for the administrators' stop), and the named objects it creates
// grant the session's user, read from that user's token, not SYSTEM.
#include <windows.h>

#include <string>

#include "common/lock_table.h"
#include "hookhost/host_command_line.h"
#include "platform/win32/beside_program.h"
#include "platform/win32/handle.h"
#include "platform/win32/hold_back_broadcast.h"
#include "platform/win32/host_watch.h"
#include "platform/win32/kernel_objects.h"
#include "platform/win32/object_security.h"

namespace {

// Long enough for a watcher that holds the mutex for a moment to see whether
// a host runs; short, since two watchers may start a host at the same time
// and the second one then gives way.
constexpr DWORD kMutexWaitMs = 1000;

constexpr bool kIs64Bit = sizeof(void*) == 8;
constexpr const vk::HookHostKind& kOwnKind = kIs64Bit ? vk::kHookHost64 : vk::kHookHost32;
constexpr const vk::HookHostKind& kOtherKind = kIs64Bit ? vk::kHookHost32 : vk::kHookHost64;

using vk::win32::UniqueHandle;
using vk::win32::UniqueHook;
using vk::win32::UniqueModule;

HANDLE handleOf(std::uint32_t value) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)); }
std::uint32_t valueOf(HHOOK hook) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hook)); }

template <typename Procedure>
Procedure procedureOf(HMODULE module, const char* name) {
  return reinterpret_cast<Procedure>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

bool isSet(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// The two hooks of this host, and, in the 64-bit host, their handles in the
// table header, where every copy of the library reads them as it attaches.
class Hooks {
 public:
  Hooks(HMODULE library, HOOKPROC cbt, HOOKPROC callWndRet, unsigned char* header)
      : library_(library), cbtProc_(cbt), callWndRetProc_(callWndRet), header_(header) {}

  bool install() {
    cbt_.reset(::SetWindowsHookExA(WH_CBT, cbtProc_, library_, 0));
    callWndRet_.reset(::SetWindowsHookExA(WH_CALLWNDPROCRET, callWndRetProc_, library_, 0));
    publish();
    return cbt_ && callWndRet_;
  }

  // Puts both hooks on top of the chain again: the new ones first, then the
  // old ones removed, so there is no moment without them.
  void reinstall() {
    UniqueHook cbt(::SetWindowsHookExA(WH_CBT, cbtProc_, library_, 0));
    UniqueHook callWndRet(::SetWindowsHookExA(WH_CALLWNDPROCRET, callWndRetProc_, library_, 0));
    if (cbt) cbt_ = std::move(cbt);
    if (callWndRet) callWndRet_ = std::move(callWndRet);
    publish();
  }

  // Both hooks removed; the header's handles go back to 0 when they are
  // still this host's.
  void remove() {
    if (header_ != nullptr) {
      clearIfOurs(vk::kOffCbtHook, cbt_.get());
      clearIfOurs(vk::kOffCallWndRetHook, callWndRet_.get());
    }
    cbt_.reset();
    callWndRet_.reset();
  }

 private:
  // Written without the table mutex: a library copy reads the handles only
  // as it attaches, and only hands them to CallNextHookEx, which ignores them.
  void publish() {
    if (header_ == nullptr) return;
    vk::storeAt<std::uint32_t>(header_ + vk::kOffCbtHook, valueOf(cbt_.get()));
    vk::storeAt<std::uint32_t>(header_ + vk::kOffCallWndRetHook, valueOf(callWndRet_.get()));
  }
  void clearIfOurs(std::size_t offset, HHOOK hook) {
    if (hook != nullptr && vk::loadAt<std::uint32_t>(header_ + offset) == valueOf(hook)) {
      vk::storeAt<std::uint32_t>(header_ + offset, 0);
    }
  }

  HMODULE library_;
  HOOKPROC cbtProc_;
  HOOKPROC callWndRetProc_;
  unsigned char* header_;
  UniqueHook cbt_;
  UniqueHook callWndRet_;
};

// The hook thread's whole work: pump until the clean-stop event is set. The
// 64-bit host also puts its hooks on top again whenever the 32-bit host has
// installed its own; a host the guard service runs answers its pings here,
// on the very thread that must never hang.
void pumpUntilQuit(HANDLE quit, HANDLE rehook, HANDLE ping, HANDLE pong, Hooks& hooks) {
  HANDLE waits[3] = {quit};
  DWORD count = 1;
  DWORD rehookAt = MAXDWORD;
  DWORD pingAt = MAXDWORD;
  if (rehook != nullptr) {
    rehookAt = count;
    waits[count++] = rehook;
  }
  if (ping != nullptr && pong != nullptr) {
    pingAt = count;
    waits[count++] = ping;
  }
  for (;;) {
    const DWORD r = ::MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
    if (r == WAIT_OBJECT_0 + rehookAt) {
      hooks.reinstall();
      continue;
    }
    if (r == WAIT_OBJECT_0 + pingAt) {
      ::SetEvent(pong);
      continue;
    }
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is not an order to end: only the quit event is.
      if (message.message == WM_QUIT) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
}

bool runsAsSystem() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  UniqueHandle token(raw);
  alignas(8) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD needed = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &needed)) return false;
  return ::IsWellKnownSid(reinterpret_cast<const TOKEN_USER*>(buffer)->User.Sid, WinLocalSystemSid) != FALSE;
}

// The token of the user logged on to this process's session, or null. Only
// a LocalSystem process may ask. wtsapi32.dll is loaded from the system
// folder by full path, here in the host only: the library imports nothing
// beyond its four system DLLs.
HANDLE sessionUserToken() {
  char folder[MAX_PATH];
  const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH - 16) return nullptr;
  const std::string path = std::string(folder, n) + "\\wtsapi32.dll";
  const HMODULE wts = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (wts == nullptr) return nullptr;
  using QueryUserToken = BOOL(WINAPI*)(ULONG, PHANDLE);
  const auto query = procedureOf<QueryUserToken>(wts, "WTSQueryUserToken");
  DWORD session = 0;
  HANDLE token = nullptr;
  if (query == nullptr || !::ProcessIdToSessionId(::GetCurrentProcessId(), &session) || !query(session, &token)) {
    token = nullptr;
  }
  // Kept loaded: nothing else is, and the host is small.
  return token;
}

int runHost(HANDLE ready, HANDLE ping, HANDLE pong) {
  // Before any object is created: a host the service runs as SYSTEM creates
  // them for its session's user, or not at all.
  if (runsAsSystem()) {
    const HANDLE user = sessionUserToken();
    if (user == nullptr) return vk::HostNoSessionUser;
    vk::win32::useTokenForSharedObjects(user);
  }

  UniqueHandle quit(vk::win32::openQuitEvent());
  if (!quit) return vk::HostBadArguments;
  if (isSet(quit.get())) return vk::HostEnded;  // a clean stop is under way

  vk::win32::SharedObjectSecurity security;
  UniqueHandle mutex(::CreateMutexA(security.attributes(), FALSE, kOwnKind.mutexName));
  if (!mutex) return vk::HostAlreadyRunning;
  const HANDLE waits[2] = {mutex.get(), quit.get()};
  const DWORD owned = ::WaitForMultipleObjects(2, waits, FALSE, kMutexWaitMs);
  if (owned == WAIT_OBJECT_0 + 1) return vk::HostEnded;
  if (owned != WAIT_OBJECT_0 && owned != WAIT_ABANDONED_0) return vk::HostAlreadyRunning;

  int exitCode = vk::HostEnded;
  {
    // The thread's message queue exists before the hooks are installed.
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);

    // The table stays mapped for as long as the host runs, whoever else
    // comes and goes: the locks live in it, not in the manager.
    vk::Win32KernelObjects kernel;
    vk::SectionMapping table = kernel.openSection(vk::kSectionName, vk::kSectionSize);
    // Created here, with this host's list, before the library's copy in this
    // process opens it: in a host running as SYSTEM that copy would name
    // SYSTEM instead of the session's user.
    UniqueHandle tableMutex(::CreateMutexA(security.attributes(), FALSE, vk::kTableMutexName));
    UniqueHandle rehook(::CreateEventA(security.attributes(), FALSE, FALSE, vk::kRehook64EventName));

    const std::string path = vk::win32::besideProgram(kOwnKind.library);
    UniqueModule library(path.empty() ? nullptr : ::LoadLibraryA(path.c_str()));
    HOOKPROC cbt = library ? procedureOf<HOOKPROC>(library.get(), "export") : nullptr;
    HOOKPROC callWndRet = library ? procedureOf<HOOKPROC>(library.get(), "export2") : nullptr;
    if (table.base == nullptr) {
      exitCode = vk::HostSectionFailed;
    } else if (cbt == nullptr || callWndRet == nullptr) {
      exitCode = vk::HostLibraryMissing;
    } else {
      Hooks hooks(library.get(), cbt, callWndRet, kIs64Bit ? table.base : nullptr);
      // A 32-bit host that came up before this one left the event set; these
      // hooks go on top of its own anyway.
      if (kIs64Bit && rehook) ::ResetEvent(rehook.get());
      if (!hooks.install()) {
        exitCode = vk::HostHooksFailed;
      } else {
        // The 64-bit host's hooks go on top of these (see kRehook64EventName).
        if (!kIs64Bit && rehook) ::SetEvent(rehook.get());
        ::SetEvent(ready);
        vk::win32::broadcastHoldBack();

        // Under the service the service watches the other host; this thread
        // then only looks for the administrators' stop.
        vk::win32::HostWatch watch;
        const vk::HookHostKind* watched[1] = {&kOtherKind};
        watch.start(watched, ping != nullptr ? 0 : 1, quit.get(), nullptr, nullptr);
        pumpUntilQuit(quit.get(), kIs64Bit ? rehook.get() : nullptr, ping, pong, hooks);
        watch.join();
      }
      hooks.remove();
    }
    kernel.closeSection(table);
  }
  ::ReleaseMutex(mutex.get());
  return exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState) {
  (void)instance;
  (void)previous;
  (void)showState;
  vk::HookHostArguments arguments;
  if (!vk::parseHookHostArguments(commandLine, arguments)) return vk::HostBadArguments;
  UniqueHandle ready(handleOf(arguments.readyEvent));
  // Only a Vantakey program hands over an event; a number typed by hand is
  // no such handle, and resetting it fails.
  if (!::ResetEvent(ready.get())) {
    ready.release();
    return vk::HostBadArguments;
  }
  UniqueHandle ping(arguments.guarded() ? handleOf(arguments.pingEvent) : nullptr);
  UniqueHandle pong(arguments.guarded() ? handleOf(arguments.pongEvent) : nullptr);
  if (arguments.guarded() && (!::ResetEvent(ping.get()) || !::ResetEvent(pong.get()))) {
    ping.release();
    pong.release();
    return vk::HostBadArguments;
  }
  return runHost(ready.get(), ping.get(), pong.get());
}
