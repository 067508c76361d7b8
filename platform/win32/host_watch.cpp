#include "platform/win32/host_watch.h"

#include <string>

#include "platform/win32/beside_program.h"
#include "platform/win32/object_security.h"

namespace vk {
namespace win32 {
namespace {

// Wine takes about a second to start a process; Windows far less.
constexpr DWORD kReadyMs = 15000;
constexpr DWORD kTerminateMs = 1000;

bool fileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uint32_t valueOf(HANDLE h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

bool isSet(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

}  // namespace

HostStatus startHookHost(const HookHostKind& kind, HANDLE quit) noexcept {
  try {
    const std::string program = besideProgram(kind.program);
    const std::string library = besideProgram(kind.library);
    if (program.empty() || !fileExists(program) || !fileExists(library)) return HostStatus::Missing;
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);

    // The ready event is the one handle the host inherits: no Vantakey
    // program makes any other handle inheritable.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    UniqueHandle ready(::CreateEventA(&inheritable, TRUE, FALSE, nullptr));
    if (!ready) return HostStatus::Failed;
    HookHostArguments arguments;
    arguments.readyEvent = valueOf(ready.get());
    std::string commandLine = "\"" + program + "\" " + formatHookHostArguments(arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    if (!::CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                          folder.c_str(), &startup, &created)) {
      return HostStatus::Failed;
    }
    UniqueHandle process(created.hProcess);
    UniqueHandle thread(created.hThread);

    const HANDLE waits[3] = {ready.get(), process.get(), quit};
    const DWORD r = ::WaitForMultipleObjects(quit != nullptr ? 3 : 2, waits, FALSE, kReadyMs);
    if (r == WAIT_OBJECT_0) return HostStatus::Running;
    if (r == WAIT_OBJECT_0 + 1) {
      DWORD code = 0;
      ::GetExitCodeProcess(process.get(), &code);
      // Another watcher's host came first: one runs, which is what counts.
      if (code == HostAlreadyRunning) return HostStatus::Running;
      return code == HostLibraryMissing ? HostStatus::Missing : HostStatus::Failed;
    }
    // Quit: the new host sees it too and ends by itself.
    if (r == WAIT_OBJECT_0 + 2) return HostStatus::Failed;
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), kTerminateMs);
    return HostStatus::Failed;
  } catch (...) {
    return HostStatus::Failed;
  }
}

HANDLE openQuitEvent() noexcept {
  SharedObjectSecurity security;
  return ::CreateEventA(security.attributes(), TRUE, FALSE, kProtectionQuitEventName);
}

bool administratorStopPresent() noexcept {
  const HANDLE stop = ::OpenFileMappingA(FILE_MAP_READ, FALSE, kAdministratorStopName);
  if (stop == nullptr) return false;
  ::CloseHandle(stop);
  return true;
}

bool HostWatch::start(const HookHostKind* const* kinds, int count, HANDLE quit, Report report,
                      void* context) noexcept {
  if (thread_ || quit == nullptr || count < 0 || count > kMaxKinds) return false;
  for (int i = 0; i < count; ++i) kinds_[i] = kinds[i];
  count_ = count;
  quit_ = quit;
  report_ = report;
  context_ = context;
  thread_.reset(::CreateThread(nullptr, 0, &HostWatch::threadMain, this, 0, nullptr));
  return thread_.valid();
}

void HostWatch::join() noexcept {
  if (!thread_) return;
  ::WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

DWORD WINAPI HostWatch::threadMain(void* self) noexcept {
  static_cast<HostWatch*>(self)->run();
  return 0;
}

void HostWatch::run() noexcept {
  watch();
  if (report_ != nullptr) report_(context_, nullptr, HostStatus::Failed);
}

void HostWatch::watch() noexcept {
  struct Slot {
    const HookHostKind* kind = nullptr;
    UniqueHandle mutex;
    bool pausing = false;  // did not come up; waits before the next try
    DWORD pauseStart = 0;
    DWORD pause = 0;
    int reported = -1;
    RestartPacer pacer;
  };
  Slot slots[kMaxKinds];
  SharedObjectSecurity security;
  for (int i = 0; i < count_; ++i) {
    slots[i].kind = kinds_[i];
    // Not owned: whoever holds it is the running host.
    slots[i].mutex.reset(::CreateMutexA(security.attributes(), FALSE, kinds_[i]->mutexName));
  }
  const auto tell = [&](Slot& slot, HostStatus status) {
    if (slot.reported == static_cast<int>(status)) return;
    slot.reported = static_cast<int>(status);
    if (report_ != nullptr) report_(context_, slot.kind, status);
  };

  for (;;) {
    if (isSet(quit_)) return;
    if (administratorStopPresent()) {
      ::SetEvent(quit_);
      return;
    }
    DWORD timeout = kStopPollMs;
    for (int i = 0; i < count_; ++i) {
      Slot& slot = slots[i];
      if (!slot.mutex) continue;
      if (slot.pausing) {
        const DWORD waited = ::GetTickCount() - slot.pauseStart;
        if (waited < slot.pause) {
          if (slot.pause - waited < timeout) timeout = slot.pause - waited;
          continue;
        }
      }
      const DWORD r = ::WaitForSingleObject(slot.mutex.get(), 0);
      if (r == WAIT_TIMEOUT) {  // its host holds it
        slot.pausing = false;
        slot.pacer.afterSuccess();
        tell(slot, HostStatus::Running);
        continue;
      }
      if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) continue;
      ::ReleaseMutex(slot.mutex.get());
      if (isSet(quit_)) return;
      const HostStatus status = startHookHost(*slot.kind, quit_);
      if (isSet(quit_)) return;
      if (status == HostStatus::Running) {
        slot.pausing = false;
        slot.pacer.afterSuccess();
      } else {
        slot.pausing = true;
        slot.pauseStart = ::GetTickCount();
        slot.pause = slot.pacer.afterFailure();
        if (slot.pause < timeout) timeout = slot.pause;
      }
      tell(slot, status);
    }

    // Sleep until quit, a watched host's end, a pause's end or the next look
    // for the administrators' stop.
    HANDLE waits[1 + kMaxKinds] = {quit_};
    DWORD n = 1;
    for (int i = 0; i < count_; ++i) {
      if (slots[i].mutex && !slots[i].pausing) waits[n++] = slots[i].mutex.get();
    }
    const DWORD r = ::WaitForMultipleObjects(n, waits, FALSE, timeout);
    if (r == WAIT_OBJECT_0) return;
    DWORD index = n;
    if (r > WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + n) index = r - WAIT_OBJECT_0;
    if (r > WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + n) index = r - WAIT_ABANDONED_0;
    // A host let its mutex go: the next round starts a new one at once.
    if (index < n) ::ReleaseMutex(waits[index]);
  }
}

}  // namespace win32
}  // namespace vk
