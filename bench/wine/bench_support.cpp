#include "bench/wine/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/password_digest.h"
#include "hookhost/host_command_line.h"
#include "platform/win32/host_watch.h"
#include "platform/win32/object_security.h"

namespace vk {
namespace bench {

namespace {

// Wine takes a second or more to start a process on a busy machine.
constexpr DWORD kHostReadyMs = 30000;
constexpr DWORD kHostStopMs = 30000;

bool fileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Waits until no host holds the mutex: taken (or found abandoned) and let go.
bool waitUntilFree(const char* mutexName, DWORD timeoutMs) {
  win32::SharedObjectSecurity security;
  win32::UniqueHandle mutex(::CreateMutexA(security.attributes(), FALSE, mutexName));
  if (!mutex) return false;
  const DWORD r = ::WaitForSingleObject(mutex.get(), timeoutMs);
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return false;
  ::ReleaseMutex(mutex.get());
  return true;
}

}  // namespace

double ticksPerMicrosecond() {
  LARGE_INTEGER f;
  ::QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart) / 1e6;
}

std::int64_t ticks() {
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return t.QuadPart;
}

double microsecondsSince(std::int64_t start) {
  return static_cast<double>(ticks() - start) / ticksPerMicrosecond();
}

void pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

bool activate(HWND w) {
  ::SetForegroundWindow(w);
  const ULONGLONG end = ::GetTickCount64() + kLandDeadlineMs;
  for (;;) {
    pump();
    if (::GetForegroundWindow() == w && ::GetActiveWindow() == w) return true;
    if (::GetTickCount64() >= end) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

std::int64_t threadCpu() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return value(kernel) + value(user);
}

void fillTable(const LockTableView& view, KernelObjects& kernel, KernelHandle mutex) {
  TableLock lock(kernel, mutex);
  std::memset(view.base(), 0, kHeaderSize + kRecordSize * kSectionRecordCapacity);
  storeAt<std::int32_t>(view.base() + kOffReserved8, 300);
  const PasswordDigest digest = digestOf("bench password");
  for (std::uint32_t i = 0; i < kLockCount; ++i) {
    const RecordRef r = view.record(i);
    char title[kTitleCapacity];
    const bool pattern = i >= kLockCount / 2;
    if (!pattern) {
      std::snprintf(title, sizeof title, "Quarterly figures %02u - Spreadsheet", i);
    } else if (i % 3 == 0) {
      std::snprintf(title, sizeof title, "*bench*window*%02u", i);  // near miss
    } else if (i % 3 == 1) {
      std::snprintf(title, sizeof title, "*Report*20%02u*.doc*", i);
    } else {
      std::snprintf(title, sizeof title, "Inbox*-*Mail*%02u*", i);
    }
    std::memcpy(r.title(), title, std::strlen(title) + 1);  // snprintf kept it within the field
    r.setDigest(digest);
    r.setWildcard(pattern ? 1 : 0);
    r.setEnabled(1);
    r.setRelockSeconds(300);
    r.setAction(DenyAccess);
    r.setMaxTries(3);
  }
  view.setRecordCount(kLockCount);
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(pos);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (v[i + 1] - v[i]) * (pos - static_cast<double>(i));
}

int intArgument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

const char* textArgument(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return fallback;
}

std::string besideThisProgram(const std::string& name) {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return name;
  std::string program(path, n);
  return program.substr(0, program.find_last_of("\\/") + 1) + name;
}

HostPair::HostPair() : quit_(win32::openQuitEvent()) {}

HostPair::~HostPair() { stop(); }

bool HostPair::start(const std::string& folder) {
  if (!quit_) {
    std::fprintf(stderr, "cannot open the clean-stop event\n");
    return false;
  }
  // 64-bit first, as the manager does: the 32-bit host's start then makes the
  // 64-bit one put its hooks on top again.
  const HookHostKind* const kinds[2] = {&kHookHost64, &kHookHost32};
  for (const HookHostKind* kind : kinds) {
    const std::string program = folder + "\\" + kind->program;
    if (!fileExists(program)) continue;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    win32::UniqueHandle ready(::CreateEventA(&inheritable, TRUE, FALSE, nullptr));
    HookHostArguments arguments;
    arguments.readyEvent = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ready.get()));
    std::string commandLine = "\"" + program + "\" " + formatHookHostArguments(arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    if (!ready || !::CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                    folder.c_str(), &startup, &created)) {
      std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), ::GetLastError());
      return false;
    }
    ::CloseHandle(created.hThread);
    win32::UniqueHandle process(created.hProcess);
    const HANDLE waits[2] = {ready.get(), process.get()};
    const DWORD r = ::WaitForMultipleObjects(2, waits, FALSE, kHostReadyMs);
    DWORD code = STILL_ACTIVE;
    if (r == WAIT_OBJECT_0 + 1) ::GetExitCodeProcess(process.get(), &code);
    // The other host's watcher may have started this one first, from the
    // same folder: then it runs, which is all that counts.
    if (r == WAIT_OBJECT_0 + 1 && code == HostAlreadyRunning) continue;
    if (r != WAIT_OBJECT_0) {
      std::fprintf(stderr, "%s did not come up (wait %lu, exit code %lu)\n", program.c_str(), r, code);
      return false;
    }
    processes_.push_back(std::move(process));
  }
  return true;
}

bool HostPair::stop() {
  if (!quit_) return false;
  ::SetEvent(quit_.get());
  bool ok = waitUntilFree(kHookHost64.mutexName, kHostStopMs);
  ok = waitUntilFree(kHookHost32.mutexName, kHostStopMs) && ok;
  for (const win32::UniqueHandle& process : processes_) {
    ok = ::WaitForSingleObject(process.get(), kHostStopMs) == WAIT_OBJECT_0 && ok;
  }
  processes_.clear();
  ::ResetEvent(quit_.get());
  if (!ok) std::fprintf(stderr, "the hosts did not stop in time\n");
  return ok;
}

Timing timeActivations(HWND a, HWND b, int n) {
  Timing t;
  const std::int64_t start = ticks();
  const std::int64_t cpuStart = threadCpu();
  for (int i = 0; i < n; ++i) {
    if (!activate((i & 1) != 0 ? a : b)) {
      t.landed = false;
      return t;
    }
  }
  t.wallUs = microsecondsSince(start) / n;
  t.cpuUs = static_cast<double>(threadCpu() - cpuStart) / 10.0 / n;
  return t;
}

bool registerWindowClass(const char* className) {
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  return ::RegisterClassA(&wc) != 0;
}

HWND makeWindow(const char* className, const char* title, int x) {
  HWND w = ::CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, x, 100, 300, 200, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
  if (w != nullptr) {
    ::ShowWindow(w, SW_SHOWNORMAL);
    ::UpdateWindow(w);
  }
  return w;
}

}  // namespace bench
}  // namespace vk
