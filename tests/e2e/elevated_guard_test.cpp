// The guard service, VantakeyGuard (vkguard.exe): installed and started as a
// service of Wine's service control manager, it runs both hook hosts as its
// own children in this session; the manager then starts none of its own;
// with the manager ended, and then each host ended, a locked window is still
// prompted for and the host is back at once; a host that stops answering is
// replaced; Exit in the manager ends the session's hosts for good, and a
// manager started again has the service bring them back; removing the
// service leaves no host running.
//
// Under Wine the hooks of a host that is ended stay installed (Windows removes
// them with its thread), and a 32-bit host's left-over hook makes a 64-bit
// program try to load vkgate32.dll at every hook event. The test program runs
// the files in reverse order of their names, so this file's name keeps it
// after GateTest, whose first test needs a chain without such hooks.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/password_digest.h"
#include "harness.h"
#include "product.h"

namespace vk {
namespace {

using e2e::FileLock;
using e2e::kAppearMs;
using e2e::kGuardedClass;
using e2e::kSettleMs;
using e2e::Process;

constexpr const char* kTitle = "vk guarded by the service";
constexpr const char* kPassword = "service lock";
constexpr const char* kServiceName = "VantakeyGuard";
// Installing waits until the service runs; Wine starts services.exe first.
constexpr DWORD kInstallMs = 60000;
// How long a check that something does NOT happen looks.
constexpr DWORD kQuietMs = 1500;

struct Entry {
  DWORD id;
  DWORD parent;
};

std::vector<Entry> processesNamed(const char* exe) {
  std::vector<Entry> found;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry)) {
    if (::lstrcmpiA(entry.szExeFile, exe) == 0) found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  }
  ::CloseHandle(snapshot);
  return found;
}

// The running service's process id, or 0.
DWORD servicePid() {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return 0;
  DWORD pid = 0;
  if (SC_HANDLE service = ::OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS)) {
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    if (::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                               &needed) &&
        status.dwCurrentState == SERVICE_RUNNING) {
      pid = status.dwProcessId;
    }
    ::CloseServiceHandle(service);
  }
  ::CloseServiceHandle(manager);
  return pid;
}

bool serviceExists() {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = ::OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS);
  if (service != nullptr) ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  return service != nullptr;
}

// vkguard.exe install / remove; its exit code, or -1 when it did not end.
int runGuard(const char* command) {
  Process guard = e2e::spawn(e2e::siblingPath("vkguard.exe"), {command});
  if (!guard.started()) return -1;
  DWORD code = 0;
  if (!guard.wait(kInstallMs, &code)) {
    guard.terminate();
    return -1;
  }
  return static_cast<int>(code);
}

// Exactly one host of this program, a child of the service: its id, or 0.
DWORD serviceHost(const char* exe, DWORD service) {
  const std::vector<Entry> hosts = processesNamed(exe);
  return hosts.size() == 1 && hosts[0].parent == service ? hosts[0].id : 0;
}

class GuardServiceTest : public e2e::ManagerSession {
 protected:
  void TearDown() override {
    for (auto& p : apps_) {
      if (p.running()) p.terminate();
    }
    if (installed_) {
      EXPECT_EQ(0, runGuard("remove")) << "the service was not removed";
    }
    e2e::ManagerSession::TearDown();
  }

  // A new window of the locked title is prompted for in its own process.
  // The prompt is cancelled (a right password would open the lock for the
  // rest of the test).
  void expectPrompted() {
    apps_.push_back(e2e::spawnApp("guarded_window", {"--title", kTitle}));
    Process& app = apps_.back();
    ASSERT_TRUE(app.started());
    HWND w = e2e::waitForWindow(app.id(), kGuardedClass, nullptr, kAppearMs);
    ASSERT_NE(w, nullptr);
    HWND prompt = e2e::waitForPrompt(app.id(), kTitle);
    ASSERT_NE(prompt, nullptr) << "not prompted for: " << e2e::describeWindowsOf(app.id());
    EXPECT_FALSE(::IsWindowVisible(w)) << "not hidden behind its prompt";
    e2e::pressButton(prompt, IDCANCEL);
    EXPECT_TRUE(e2e::gone(prompt));
    app.terminate();
  }

  // Ends the service's host of this program; the service starts a new one,
  // whose time to come back (with its hooks) is printed and returned.
  DWORD endHostAndAwaitNext(const char* exe, const char* mutexName, DWORD service) {
    const DWORD before = serviceHost(exe, service);
    EXPECT_NE(before, 0u) << exe << " is not the service's";
    if (before == 0) return 0xFFFFFFFF;
    win32::UniqueHandle host(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, before));
    EXPECT_TRUE(host.valid());
    EXPECT_TRUE(::TerminateProcess(host.get(), 9));
    EXPECT_EQ(::WaitForSingleObject(host.get(), kSettleMs), WAIT_OBJECT_0);
    const DWORD endedAt = ::GetTickCount();
    const bool back = e2e::waitUntil(
        [&] {
          const DWORD now = serviceHost(exe, service);
          return now != 0 && now != before && e2e::hookHostRunning(mutexName);
        },
        kSettleMs);
    const DWORD took = ::GetTickCount() - endedAt;
    EXPECT_TRUE(back) << "no new " << exe << " from the service";
    std::printf("[ measure  ] the service's %s was back with its hooks in %lu ms\n", exe, took);
    return took;
  }

  std::vector<Process> apps_;
  bool installed_ = false;
};

TEST_F(GuardServiceTest, RunsTheHostsAndKeepsThemWithoutTheManagerUntilRemoved) {
  ASSERT_FALSE(serviceExists()) << "a service left by an earlier run";
  writeDatabase({[] {
    FileLock l;
    l.title = kTitle;
    l.digest = digestOf(kPassword);
    l.relockSeconds = 3600;
    return l;
  }()});
  ASSERT_EQ(0, runGuard("install"));
  installed_ = true;
  const DWORD service = servicePid();
  ASSERT_NE(service, 0u) << "installed but not running";
  ASSERT_TRUE(e2e::waitUntil([&] { return serviceHost("vkhook32.exe", service) != 0; }, kInstallMs))
      << "no 32-bit host started by the service";
  ASSERT_TRUE(e2e::waitUntil(
      [&] { return serviceHost("vkhook64.exe", service) != 0 && e2e::hookHostRunning("Vantakey.hook64"); },
      kInstallMs))
      << "no 64-bit host started by the service";
  const DWORD host64 = serviceHost("vkhook64.exe", service);
  const DWORD host32 = serviceHost("vkhook32.exe", service);

  // The manager sees the service: it starts no host of its own.
  ASSERT_NO_FATAL_FAILURE(startManager());
  EXPECT_FALSE(e2e::waitUntil(
      [&] { return processesNamed("vkhook64.exe").size() != 1 || processesNamed("vkhook32.exe").size() != 1; },
      kQuietMs))
      << "the manager started hosts beside the service's";
  EXPECT_EQ(host64, serviceHost("vkhook64.exe", service));
  EXPECT_EQ(host32, serviceHost("vkhook32.exe", service));

  manager_.terminate(1);
  ASSERT_FALSE(manager_.running());
  ASSERT_NO_FATAL_FAILURE(expectPrompted());

  const std::uint32_t oldHooks[2] = {table_.cbtHook(), table_.callWndRetHook()};
  // The service waits on its hosts' processes and starts one at once (about
  // a tenth of a second here under Wine).
  EXPECT_LE(endHostAndAwaitNext("vkhook64.exe", "Vantakey.hook64", service), 1000u);
  // Wine keeps the hooks of a killed thread (Windows removes them with it).
  for (std::uint32_t hook : oldHooks) {
    ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(hook)));
  }
  ASSERT_NO_FATAL_FAILURE(expectPrompted());
  EXPECT_LE(endHostAndAwaitNext("vkhook32.exe", "Vantakey.hook32", service), 1000u);
  ASSERT_NO_FATAL_FAILURE(expectPrompted());

  // A host whose threads stop (a hang, as far as anyone can tell) no longer
  // answers the service's pings: it is ended and replaced within seconds.
  {
    const DWORD hung = serviceHost("vkhook64.exe", service);
    ASSERT_NE(hung, 0u);
    const std::uint32_t hungHooks[2] = {table_.cbtHook(), table_.callWndRetHook()};
    int suspended = 0;
    HANDLE threads = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    ASSERT_NE(threads, INVALID_HANDLE_VALUE);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(threads, &entry); more; more = ::Thread32Next(threads, &entry)) {
      if (entry.th32OwnerProcessID != hung) continue;
      win32::UniqueHandle thread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
      if (thread && ::SuspendThread(thread.get()) != static_cast<DWORD>(-1)) ++suspended;
    }
    ::CloseHandle(threads);
    ASSERT_GT(suspended, 0) << "no thread of the host could be suspended";
    const DWORD suspendedAt = ::GetTickCount();
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
          const DWORD now = serviceHost("vkhook64.exe", service);
          return now != 0 && now != hung && e2e::hookHostRunning("Vantakey.hook64");
        },
        20000))
        << "the hung host was not replaced";
    const DWORD took = ::GetTickCount() - suspendedAt;
    std::printf("[ measure  ] a hung 64-bit host was replaced after %lu ms\n", took);
    // Not before it had missed its pings for the hung time (5 s).
    EXPECT_GE(took, 4000u);
    for (std::uint32_t hook : hungHooks) {
      ::UnhookWindowsHookEx(reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(hook)));
    }
    ASSERT_NO_FATAL_FAILURE(expectPrompted());
  }

  // Exit in a manager is the session's clean stop: the service starts no
  // host there again until a manager asks for protection back.
  ASSERT_NO_FATAL_FAILURE(startManager());
  endManager();
  ASSERT_FALSE(manager_.running());
  EXPECT_TRUE(e2e::waitUntil(
      [] { return processesNamed("vkhook64.exe").empty() && processesNamed("vkhook32.exe").empty(); }, kSettleMs))
      << "a host outlived Exit";
  EXPECT_FALSE(e2e::waitUntil(
      [] { return !processesNamed("vkhook64.exe").empty() || !processesNamed("vkhook32.exe").empty(); }, kQuietMs))
      << "the service started a host again after Exit";
  ASSERT_NO_FATAL_FAILURE(startManager());
  EXPECT_NE(serviceHost("vkhook64.exe", service), 0u) << "the service did not bring the 64-bit host back";
  EXPECT_TRUE(e2e::waitUntil([&] { return serviceHost("vkhook32.exe", service) != 0; }, kSettleMs))
      << "the service did not bring the 32-bit host back";
  manager_.terminate(1);
  ASSERT_NO_FATAL_FAILURE(expectPrompted());

  // Removing the service (the uninstaller's step) ends its hosts.
  ASSERT_EQ(0, runGuard("remove"));
  installed_ = false;
  EXPECT_FALSE(serviceExists());
  EXPECT_TRUE(e2e::waitUntil(
      [] { return processesNamed("vkhook64.exe").empty() && processesNamed("vkhook32.exe").empty(); }, kSettleMs))
      << "a host outlived the service";
}

}  // namespace
}  // namespace vk
