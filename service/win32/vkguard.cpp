// vkguard.exe, the guard service "VantakeyGuard" (service/guard_policy.h).
//
//   vkguard.exe install   creates the service (LocalSystem, automatic start,
//                         restarted on failure, its own security descriptor)
//                         or updates an existing one, then starts it
//   vkguard.exe remove    stops the service, waits until it has stopped and
//                         deletes it
//   vkguard.exe folder    the installer's look at an existing database folder
//                         "<ProgramData>\Vantakey": when its owner or list is
//                         not as it should be (common/folder_rights.h), owner
//                         Administrators and the product's list are set again
//   vkguard.exe           run by the service control manager only
//
// As a service it keeps vkhook32.exe and vkhook64.exe, from its own folder,
// running in every session a user is logged on to: started with this
// process's own token duplicated and the session's id set in it, on
// "winsta0\default", each handed a ready, a ping and a pong event. A host
// that ends is started again at once; one that has not answered its pings
// for a few seconds is ended and started again; both end at logoff.
//
// Stopping the service is the administrators' clean stop: it creates the
// "Global\VantakeyStop" section, which every host and manager of every
// session watches for (they set their session's own clean-stop event and
// end), waits until its hosts have ended, and only then reports stopped.
#include <windows.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <map>
#include <string>
#include <vector>

#include "common/folder_rights.h"
#include "hookhost/host_command_line.h"
#include "manager/store/database_location.h"
#include "platform/win32/beside_program.h"
#include "platform/win32/database_files.h"
#include "platform/win32/handle.h"
#include "service/guard_policy.h"

namespace {

using vk::GuardedHost;
using vk::win32::UniqueHandle;

// Wine takes about a second to start a process; Windows far less.
constexpr DWORD kReadyMs = 15000;
constexpr DWORD kHostsEndMs = 5000;
constexpr DWORD kStopWaitHint = kHostsEndMs + 2000;
// The administrators' stop section as the service makes it: all access for
// SYSTEM and Administrators, read (all a watcher asks for) for every
// authenticated user.
constexpr const char* kStopSectionSddl = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GR;;;AU)";

// Installer exit codes.
enum GuardExit : int {
  GuardOk = 0,
  GuardUsage = 2,
  GuardNoManager = 3,     // the service control manager could not be opened (not an administrator)
  GuardCreateFailed = 4,  // creating or configuring the service failed
  GuardStartFailed = 5,
  GuardStopFailed = 6,
  GuardDeleteFailed = 7,
  GuardFolderPutRight = 8,       // "folder": it was not as it should be and has been put right
  GuardFolderUnreadable = 9,     // "folder": missing, or its owner and list could not be read
  GuardFolderNotPutRight = 10,   // "folder": it is not as it should be and could not be put right
};

SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
SERVICE_STATUS gStatus = {};
HANDLE gStop = nullptr;  // manual reset: the service is told to stop
HANDLE gWake = nullptr;  // auto reset: a session change is queued
CRITICAL_SECTION gChangesLock;
std::vector<std::pair<DWORD, DWORD>> gChanges;  // (event type, session id)

void reportStatus(DWORD state, DWORD waitHint = 0) {
  gStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  gStatus.dwCurrentState = state;
  gStatus.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_SESSIONCHANGE : 0;
  gStatus.dwWin32ExitCode = NO_ERROR;
  gStatus.dwWaitHint = waitHint;
  if (state == SERVICE_RUNNING || state == SERVICE_STOPPED) {
    gStatus.dwCheckPoint = 0;
  } else {
    ++gStatus.dwCheckPoint;
  }
  ::SetServiceStatus(gStatusHandle, &gStatus);
}

DWORD WINAPI controlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      reportStatus(SERVICE_STOP_PENDING, kStopWaitHint);
      ::SetEvent(gStop);
      return NO_ERROR;
    case SERVICE_CONTROL_SESSIONCHANGE: {
      const auto* notification = static_cast<const WTSSESSION_NOTIFICATION*>(eventData);
      if (notification != nullptr) {
        ::EnterCriticalSection(&gChangesLock);
        gChanges.emplace_back(eventType, notification->dwSessionId);
        ::LeaveCriticalSection(&gChangesLock);
        ::SetEvent(gWake);
      }
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

bool fileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uint32_t valueOf(HANDLE h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

// A user is logged on to the session: its user token can be had (the
// service runs as LocalSystem, which holds the privilege this needs).
bool sessionHasUser(DWORD session) {
  HANDLE token = nullptr;
  if (!::WTSQueryUserToken(session, &token)) return false;
  ::CloseHandle(token);
  return true;
}

std::vector<std::uint32_t> sessionsNow() {
  std::vector<vk::SessionFacts> facts;
  WTS_SESSION_INFOA* list = nullptr;
  DWORD count = 0;
  if (::WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count) && list != nullptr) {
    for (DWORD i = 0; i < count; ++i) {
      vk::SessionFacts session;
      session.id = list[i].SessionId;
      session.state = static_cast<vk::SessionState>(list[i].State);
      session.hasUser = session.id != vk::kServicesSession && sessionHasUser(session.id);
      facts.push_back(session);
    }
    ::WTSFreeMemory(list);
  }
  const DWORD console = ::WTSGetActiveConsoleSessionId();
  const bool consoleHasUser = console != 0xFFFFFFFFu && console != vk::kServicesSession && sessionHasUser(console);
  return vk::sessionsToGuard(facts, console, consoleHasUser);
}

// One host of one session.
struct Host {
  const vk::HookHostKind* kind = nullptr;
  GuardedHost policy;
  UniqueHandle process;
  UniqueHandle ping;
  UniqueHandle pong;

  void forget() {
    process.reset();
    ping.reset();
    pong.reset();
  }
};

// The session's resume event (kGuardResumePrefix): a manager started there
// after a clean stop sets it.
UniqueHandle resumeEvent(DWORD session) {
  const std::string name = vk::kGuardResumePrefix + std::to_string(session);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(vk::kGuardResumeSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return UniqueHandle();
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  // Manual reset: the service's wait on all its handles must not consume it
  // before the loop has looked at it; the loop resets it.
  UniqueHandle event(::CreateEventA(&attributes, TRUE, FALSE, name.c_str()));
  ::LocalFree(descriptor);
  return event;
}

struct Session {
  // The 32-bit host first: the 64-bit one puts its hooks on top of its
  // (see kRehook64EventName).
  Host hosts[2];
  UniqueHandle resume;
  Session() {
    hosts[0].kind = &vk::kHookHost32;
    hosts[1].kind = &vk::kHookHost64;
  }
};

UniqueHandle inheritableEvent(BOOL manualReset) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  return UniqueHandle(::CreateEventA(&inheritable, manualReset, FALSE, nullptr));
}

void noLongerInherited(HANDLE h) { ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0); }

// Starts the host in the session and waits until its hooks are in, it ends
// or the service is told to stop. True when it came up.
bool startHost(DWORD session, Host& host) {
  const std::string program = vk::win32::besideProgram(host.kind->program);
  const std::string library = vk::win32::besideProgram(host.kind->library);
  if (program.empty() || !fileExists(program) || !fileExists(library)) return false;
  const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);

  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID,
                          &raw)) {
    return false;
  }
  UniqueHandle own(raw);
  raw = nullptr;
  if (!::DuplicateTokenEx(own.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &raw)) {
    return false;
  }
  UniqueHandle token(raw);
  DWORD id = session;
  if (!::SetTokenInformation(token.get(), TokenSessionId, &id, sizeof id)) return false;

  UniqueHandle ready = inheritableEvent(TRUE);
  UniqueHandle ping = inheritableEvent(FALSE);
  UniqueHandle pong = inheritableEvent(FALSE);
  if (!ready || !ping || !pong) return false;
  vk::HookHostArguments arguments;
  arguments.readyEvent = valueOf(ready.get());
  arguments.pingEvent = valueOf(ping.get());
  arguments.pongEvent = valueOf(pong.get());
  std::string commandLine = "\"" + program + "\" " + vk::formatHookHostArguments(arguments);
  char desktop[] = "winsta0\\default";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktop;
  PROCESS_INFORMATION created = {};
  const BOOL ok = ::CreateProcessAsUserA(token.get(), program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                         CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &created);
  // Only this one child inherits them: the next host gets its own.
  noLongerInherited(ready.get());
  noLongerInherited(ping.get());
  noLongerInherited(pong.get());
  if (!ok) return false;
  UniqueHandle process(created.hProcess);
  UniqueHandle thread(created.hThread);

  const HANDLE waits[3] = {ready.get(), process.get(), gStop};
  const DWORD r = ::WaitForMultipleObjects(3, waits, FALSE, kReadyMs);
  if (r != WAIT_OBJECT_0) {
    // It ended, the service stops, or it hangs before its hooks are in.
    if (r != WAIT_OBJECT_0 + 1) {
      ::TerminateProcess(process.get(), 1);
      ::WaitForSingleObject(process.get(), 1000);
    }
    return false;
  }
  host.process = std::move(process);
  host.ping = std::move(ping);
  host.pong = std::move(pong);
  return true;
}

void endHost(Host& host) {
  if (host.process) {
    ::TerminateProcess(host.process.get(), 1);
    ::WaitForSingleObject(host.process.get(), 1000);
  }
  host.forget();
}

class Guard {
 public:
  void run() {
    recheck();
    for (;;) {
      applyChanges();
      DWORD timeout = 1000;
      std::vector<HANDLE> waits = {gStop, gWake};
      for (auto& entry : sessions_) {
        if (entry.second.resume && ::WaitForSingleObject(entry.second.resume.get(), 0) == WAIT_OBJECT_0) {
          ::ResetEvent(entry.second.resume.get());
          for (Host& host : entry.second.hosts) host.policy.resume();
        }
        if (entry.second.resume && waits.size() < MAXIMUM_WAIT_OBJECTS) waits.push_back(entry.second.resume.get());
        for (Host& host : entry.second.hosts) {
          step(entry.first, host);
          if (::WaitForSingleObject(gStop, 0) == WAIT_OBJECT_0) return;
          const DWORD next = host.policy.msUntilNext(::GetTickCount64());
          if (next < timeout) timeout = next;
          if (host.process && waits.size() < MAXIMUM_WAIT_OBJECTS) waits.push_back(host.process.get());
        }
      }
      const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, timeout);
      if (r == WAIT_OBJECT_0) return;
    }
  }

  // The administrators' clean stop in every session, then waits a few
  // seconds at most for the hosts to end.
  void stopAll() {
    // Readable by every logged-on user: a manager running on a standard
    // account must see it, and a SYSTEM object's default list would not let
    // it open the section at all.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ::ConvertStringSecurityDescriptorToSecurityDescriptorA(kStopSectionSddl, SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    UniqueHandle stop(::CreateFileMappingA(INVALID_HANDLE_VALUE, descriptor != nullptr ? &attributes : nullptr,
                                           PAGE_READONLY, 0, 4096, vk::kAdministratorStopName));
    if (descriptor != nullptr) ::LocalFree(descriptor);
    std::vector<HANDLE> processes;
    for (auto& entry : sessions_) {
      for (Host& host : entry.second.hosts) {
        if (host.process) processes.push_back(host.process.get());
      }
    }
    const std::uint64_t start = ::GetTickCount64();
    for (HANDLE process : processes) {
      const std::uint64_t waited = ::GetTickCount64() - start;
      reportStatus(SERVICE_STOP_PENDING, kStopWaitHint);
      ::WaitForSingleObject(process, waited < kHostsEndMs ? static_cast<DWORD>(kHostsEndMs - waited) : 0);
    }
    // One that did not end in time (hung) is ended here: no host outlives
    // the service's stop.
    for (auto& entry : sessions_) {
      for (Host& host : entry.second.hosts) {
        if (host.process && ::WaitForSingleObject(host.process.get(), 0) != WAIT_OBJECT_0) endHost(host);
        host.forget();
      }
    }
  }

 private:
  void step(DWORD session, Host& host) {
    std::uint64_t now = ::GetTickCount64();
    if (host.process && ::WaitForSingleObject(host.process.get(), 0) == WAIT_OBJECT_0) {
      DWORD code = 1;
      ::GetExitCodeProcess(host.process.get(), &code);
      host.forget();
      if (code == vk::HostEnded) {
        host.policy.endedByStop();
      } else {
        host.policy.ended(now);
      }
    }
    if (host.pong && ::WaitForSingleObject(host.pong.get(), 0) == WAIT_OBJECT_0) host.policy.answered(now);
    switch (host.policy.next(now)) {
      case GuardedHost::Action::Start:
        if (startHost(session, host)) {
          host.policy.started(::GetTickCount64());
        } else {
          host.policy.startFailed(::GetTickCount64());
        }
        break;
      case GuardedHost::Action::Ping:
        ::SetEvent(host.ping.get());
        host.policy.pinged(now);
        break;
      case GuardedHost::Action::Terminate:
        // It has not answered for seconds: its hook thread hangs, and every
        // program of the session waits on it. Ended; the next step starts it.
        ::TerminateProcess(host.process.get(), 1);
        ::WaitForSingleObject(host.process.get(), 1000);
        host.forget();
        host.policy.ended(::GetTickCount64());
        break;
      case GuardedHost::Action::None:
        break;
    }
  }

  void guard(DWORD session) {
    auto found = sessions_.find(session);
    if (found == sessions_.end()) {
      found = sessions_.emplace(session, Session()).first;
      found->second.resume = resumeEvent(session);
      return;
    }
    // A new logon: whatever stopped the last user's hosts is gone with it.
    for (Host& host : found->second.hosts) {
      host.policy.revive();
      host.policy.resume();
    }
  }

  void recheck() {
    for (const std::uint32_t session : sessionsNow()) {
      // A session whose user logged off is guarded again only after a new
      // logon there.
      if (sessions_.find(session) == sessions_.end()) guard(session);
    }
  }

  void applyChanges() {
    std::vector<std::pair<DWORD, DWORD>> changes;
    ::EnterCriticalSection(&gChangesLock);
    changes.swap(gChanges);
    ::LeaveCriticalSection(&gChangesLock);
    for (const auto& change : changes) {
      switch (vk::reactionTo(change.first)) {
        case vk::SessionReaction::StartHosts:
          if (change.second != vk::kServicesSession) guard(change.second);
          break;
        case vk::SessionReaction::EndHosts: {
          auto found = sessions_.find(change.second);
          if (found == sessions_.end()) break;
          for (Host& host : found->second.hosts) {
            host.policy.retire();
            endHost(host);
          }
          break;
        }
        case vk::SessionReaction::Recheck:
          recheck();
          break;
        case vk::SessionReaction::Nothing:
          break;
      }
    }
  }

  std::map<DWORD, Session> sessions_;
};

void WINAPI serviceMain(DWORD, LPSTR*) {
  gStatusHandle = ::RegisterServiceCtrlHandlerExA(vk::kGuardServiceName, &controlHandler, nullptr);
  if (gStatusHandle == nullptr) return;
  reportStatus(SERVICE_START_PENDING, 3000);
  gStop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  gWake = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (gStop == nullptr || gWake == nullptr) {
    reportStatus(SERVICE_STOPPED);
    return;
  }
  reportStatus(SERVICE_RUNNING);
  {
    Guard guard;
    guard.run();
    guard.stopAll();
  }
  reportStatus(SERVICE_STOPPED);
}

// ---- install / remove ----

bool waitForState(SC_HANDLE service, DWORD wanted, DWORD timeoutMs) {
  const std::uint64_t start = ::GetTickCount64();
  for (;;) {
    SERVICE_STATUS status = {};
    if (!::QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == wanted) return true;
    if (::GetTickCount64() - start >= timeoutMs) return false;
    ::Sleep(100);
  }
}

bool configure(SC_HANDLE service) {
  char description[] =
      "Keeps Vantakey's window hooks running in every user's session. Only administrators may stop it.";
  SERVICE_DESCRIPTIONA text = {description};
  if (!::ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &text)) return false;

  // Restarted a second after each failure; the count starts anew after a day.
  SC_ACTION actions[3] = {{SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 1000}};
  SERVICE_FAILURE_ACTIONSA failure = {};
  failure.dwResetPeriod = 24 * 60 * 60;
  failure.cActions = 3;
  failure.lpsaActions = actions;
  if (!::ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure)) return false;

  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(vk::kGuardServiceSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return false;
  }
  const BOOL secured = ::SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  return secured != FALSE;
}

int install() {
  const std::string program = vk::win32::besideProgram(vk::kGuardProgram);
  if (program.empty()) return GuardCreateFailed;
  const std::string binaryPath = "\"" + program + "\"";
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return GuardNoManager;
  SC_HANDLE service = ::CreateServiceA(manager, vk::kGuardServiceName, vk::kGuardDisplayName, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                       binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service == nullptr && ::GetLastError() == ERROR_SERVICE_EXISTS) {
    // An update over an earlier installation: same service, this program.
    service = ::OpenServiceA(manager, vk::kGuardServiceName, SERVICE_ALL_ACCESS);
    if (service != nullptr &&
        !::ChangeServiceConfigA(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                vk::kGuardDisplayName)) {
      ::CloseServiceHandle(service);
      service = nullptr;
    }
  }
  int result = GuardOk;
  if (service == nullptr || !configure(service)) {
    result = GuardCreateFailed;
  } else {
    SERVICE_STATUS status = {};
    ::QueryServiceStatus(service, &status);
    if (status.dwCurrentState != SERVICE_RUNNING &&
        (!::StartServiceA(service, 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)) {
      result = GuardStartFailed;
    } else if (!waitForState(service, SERVICE_RUNNING, 30000)) {
      result = GuardStartFailed;
    }
  }
  if (service != nullptr) ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  return result;
}

int remove() {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return GuardNoManager;
  SC_HANDLE service = ::OpenServiceA(manager, vk::kGuardServiceName, SERVICE_ALL_ACCESS);
  if (service == nullptr) {
    const DWORD error = ::GetLastError();
    ::CloseServiceHandle(manager);
    return error == ERROR_SERVICE_DOES_NOT_EXIST ? GuardOk : GuardDeleteFailed;
  }
  int result = GuardOk;
  SERVICE_STATUS status = {};
  if (::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
    ::ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (!waitForState(service, SERVICE_STOPPED, 30000)) result = GuardStopFailed;
  }
  if (result == GuardOk && !::DeleteService(service)) result = GuardDeleteFailed;
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  return result;
}

// ---- folder ----

int checkDataFolder() {
  vk::win32::Win32DatabaseFiles files;
  char programData[MAX_PATH];
  const std::uint32_t length =
      files.knownFolder(vk::KnownFolder::ProgramData, programData, sizeof programData);
  if (length == 0 || length >= sizeof programData) return GuardFolderUnreadable;
  const std::string folder = std::string(programData) + "\\" + vk::kDatabaseFolderName;
  vk::FolderSecurity security;
  if (!files.readFolderSecurity(folder.c_str(), security)) {
    return GuardFolderUnreadable;
  }
  if ((vk::assessDataFolder(security) & vk::kFolderRepairFindings) == 0) return GuardOk;
  return vk::win32::putDataFolderRight(folder.c_str()) == ERROR_SUCCESS ? GuardFolderPutRight
                                                                         : GuardFolderNotPutRight;
}

std::string trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  const std::string command = trimmed(commandLine);
  if (command == "install") return install();
  if (command == "remove") return remove();
  if (command == "folder") return checkDataFolder();
  if (!command.empty()) return GuardUsage;
  ::InitializeCriticalSection(&gChangesLock);
  char name[64];
  lstrcpynA(name, vk::kGuardServiceName, sizeof name);
  SERVICE_TABLE_ENTRYA table[] = {{name, &serviceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
