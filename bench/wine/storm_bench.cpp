// An activation storm under Wine: several programs activate their windows in
// a tight loop for a few seconds, with different sets of hook hosts running.
// It tells what a host of the other bitness costs every program, and whether
// any of that cost is vkgate's own.
//
//   vk_storm_bench.exe [--programs P] [--seconds N] [--rounds R]
//                      [--setups none,only64,vkgate,empty]
//
// A setup names a folder under hosts\ beside this program ("none": no
// hosts); every host program found there is started, the product's way.
// tools/bench-wine.sh --storm fills them:
//   only64   vkhook64.exe, vkgate.dll              (the 64-bit host alone)
//   only32   vkhook32.exe, vkgate32.dll            (the 32-bit host alone)
//   vkgate   both hosts, vkgate.dll, vkgate32.dll
//   empty    both hosts, the empty hook libraries under vkgate's names
// The setups alternate within every round, in a rotating order.
//
// Each of the P programs (this program again, with --child; the 32-bit build,
// vk_storm_bench32.exe, storms with 32-bit programs) has two
// windows and, once all of them are up, calls SetForegroundWindow on its two
// windows in turn and handles its messages, for N seconds by its own clock.
// Counted: the activations its windows receive (WM_ACTIVATE), its longest
// single turn (one SetForegroundWindow and the messages after it), and how
// long after the storm's end the last program has finished ("lag").
// 60 locks that match no storm window are in the table, as in the other
// benchmarks.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/wine/bench_support.h"
#include "common/lock_table.h"
#include "platform/win32/handle.h"
#include "platform/win32/kernel_objects.h"

namespace {

using vk::win32::UniqueHandle;

constexpr int kDefaultPrograms = 6;
constexpr int kDefaultSeconds = 20;
constexpr int kDefaultRounds = 3;
constexpr int kMaxPrograms = 32;
constexpr const char* kDefaultSetups = "none,only64,vkgate,empty";

constexpr const char* kWindowClass = "VkStormWindow";
constexpr const char* kGoEventName = "VkStormGo";
constexpr const char* kReadyEventPrefix = "VkStormReady";
constexpr const char* kResultsName = "VkStormResults";
// Beyond this a program that has not finished is reported as stuck.
constexpr DWORD kFinishGraceMs = 120000;

struct ProgramResult {
  std::uint32_t activations;
  std::uint32_t turns;
  std::uint32_t longestTurnUs;
  std::uint32_t done;
};

struct Results {
  ProgramResult programs[kMaxPrograms];
};

// ---- one storming program ----------------------------------------------------

std::uint32_t gActivations = 0;

LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) ++gActivations;
  return ::DefWindowProcA(w, msg, wp, lp);
}

HWND makeWindow(const char* title, int x, int y) {
  HWND w = ::CreateWindowExA(0, kWindowClass, title, WS_OVERLAPPEDWINDOW, x, y, 240, 120, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
  if (w != nullptr) {
    ::ShowWindow(w, SW_SHOWNORMAL);
    ::UpdateWindow(w);
  }
  return w;
}

int runChild(int index, int seconds) {
  if (index < 0 || index >= kMaxPrograms) return 1;
  UniqueHandle section(::OpenFileMappingA(FILE_MAP_WRITE, FALSE, kResultsName));
  if (!section) return 1;
  vk::win32::UniqueView view(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(Results)));
  if (!view) return 1;
  ProgramResult& result = static_cast<Results*>(view.get())->programs[index];
  UniqueHandle go(::OpenEventA(SYNCHRONIZE, FALSE, kGoEventName));
  const std::string readyName = kReadyEventPrefix + std::to_string(index);
  UniqueHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName.c_str()));
  if (!go || !ready) return 1;

  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  if (!::RegisterClassA(&wc)) return 1;
  char title[64];
  HWND windows[2];
  for (int i = 0; i < 2; ++i) {
    std::snprintf(title, sizeof title, "vk storm window %d %c", index, 'A' + i);
    windows[i] = makeWindow(title, 20 + (index % 4) * 250, 20 + (index / 4) * 140 + i * 60);
    if (windows[i] == nullptr) return 1;
  }
  vk::bench::pump();
  ::SetEvent(ready.get());
  ::WaitForSingleObject(go.get(), INFINITE);

  gActivations = 0;
  const std::int64_t start = vk::bench::ticks();
  const double stormUs = seconds * 1e6;
  double longest = 0;
  std::uint32_t turns = 0;
  for (double now = 0; now < stormUs; ++turns) {
    ::SetForegroundWindow(windows[turns & 1]);
    vk::bench::pump();
    const double after = vk::bench::microsecondsSince(start);
    longest = std::max(longest, after - now);
    now = after;
  }
  result.activations = gActivations;
  result.turns = turns;
  result.longestTurnUs = static_cast<std::uint32_t>(std::min(longest, 4e9));
  result.done = 1;
  ::DestroyWindow(windows[0]);
  ::DestroyWindow(windows[1]);
  return 0;
}

// ---- the coordinator -----------------------------------------------------------

struct StormResult {
  std::uint32_t activations = 0;
  double longestTurnMs = 0;
  double lagMs = 0;  // after the storm's end, until the last program finished
  bool ok = false;
};

StormResult runStorm(int programs, int seconds, Results* results) {
  StormResult storm;
  std::memset(results, 0, sizeof(Results));
  UniqueHandle go(::CreateEventA(nullptr, TRUE, FALSE, kGoEventName));
  if (!go) return storm;
  ::ResetEvent(go.get());
  std::vector<UniqueHandle> ready, processes;
  // The storming programs are this program again, of its own bitness.
  char self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return storm;
  const std::string program(self, length);
  for (int i = 0; i < programs; ++i) {
    const std::string readyName = kReadyEventPrefix + std::to_string(i);
    ready.emplace_back(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    ::ResetEvent(ready.back().get());
    std::string commandLine =
        "\"" + program + "\" --child " + std::to_string(i) + " --seconds " + std::to_string(seconds);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    if (!::CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &created)) {
      std::fprintf(stderr, "cannot start a storming program (error %lu)\n", ::GetLastError());
      return storm;
    }
    ::CloseHandle(created.hThread);
    processes.emplace_back(created.hProcess);
  }
  for (int i = 0; i < programs; ++i) {
    const HANDLE waits[2] = {ready[i].get(), processes[i].get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, 60000) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "storming program %d did not come up\n", i);
      for (const UniqueHandle& p : processes) ::TerminateProcess(p.get(), 1);
      return storm;
    }
  }
  const std::int64_t start = vk::bench::ticks();
  ::SetEvent(go.get());
  storm.ok = true;
  for (int i = 0; i < programs; ++i) {
    if (::WaitForSingleObject(processes[i].get(), seconds * 1000 + kFinishGraceMs) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "storming program %d did not finish\n", i);
      ::TerminateProcess(processes[i].get(), 1);
      storm.ok = false;
    }
  }
  storm.lagMs = std::max(0.0, vk::bench::microsecondsSince(start) / 1000 - seconds * 1000.0);
  for (int i = 0; i < programs; ++i) {
    const ProgramResult& r = results->programs[i];
    if (r.done == 0) storm.ok = false;
    storm.activations += r.activations;
    storm.longestTurnMs = std::max(storm.longestTurnMs, r.longestTurnUs / 1000.0);
  }
  return storm;
}

std::vector<std::string> splitSetups(const char* text) {
  std::vector<std::string> setups;
  std::string current;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!current.empty()) setups.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return setups;
}

int runCoordinator(int argc, char** argv) {
  const int programs = std::min(kMaxPrograms, vk::bench::intArgument(argc, argv, "--programs", kDefaultPrograms));
  const int seconds = vk::bench::intArgument(argc, argv, "--seconds", kDefaultSeconds);
  const int rounds = vk::bench::intArgument(argc, argv, "--rounds", kDefaultRounds);
  const std::vector<std::string> setups = splitSetups(vk::bench::textArgument(argc, argv, "--setups", kDefaultSetups));
  if (setups.empty()) return 1;

  vk::Win32KernelObjects kernel;
  vk::LockTableView view;
  if (!view.open(kernel)) {
    std::fprintf(stderr, "cannot map the lock table\n");
    return 1;
  }
  vk::KernelHandle mutex = kernel.createMutex(vk::kTableMutexName, false);
  if (mutex == nullptr) return 1;
  vk::bench::fillTable(view, kernel, mutex);

  UniqueHandle section(
      ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Results), kResultsName));
  if (!section) return 1;
  vk::win32::UniqueView resultsView(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(Results)));
  if (!resultsView) return 1;
  Results* results = static_cast<Results*>(resultsView.get());

  vk::bench::HostPair hosts;
  if (!hosts.stop()) return 1;
  std::printf("%d programs, %d seconds per storm, %d rounds, %u locks matching no storm window\n", programs,
              seconds, rounds, vk::bench::kLockCount);
  std::printf("round  %-8s  %11s  %16s  %9s\n", "setup", "activations", "longest turn ms", "lag ms");
  const std::size_t n = setups.size();
  std::vector<std::vector<double>> activations(n), longest(n), lag(n);
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t s = (static_cast<std::size_t>(round) + k) % n;
      if (!hosts.stop()) return 1;
      if (setups[s] != "none" && !hosts.start(vk::bench::besideThisProgram("hosts\\" + setups[s]))) return 1;
      const StormResult storm = runStorm(programs, seconds, results);
      if (!storm.ok) ++failures;
      activations[s].push_back(storm.activations);
      longest[s].push_back(storm.longestTurnMs);
      lag[s].push_back(storm.lagMs);
      std::printf("%5d  %-8s  %11u  %16.1f  %9.1f%s\n", round + 1, setups[s].c_str(), storm.activations,
                  storm.longestTurnMs, storm.lagMs, storm.ok ? "" : "  (a program failed)");
      std::fflush(stdout);
    }
  }
  if (!hosts.stop()) return 1;
  std::printf("median per setup    activations  longest turn ms     lag ms\n");
  for (std::size_t s = 0; s < n; ++s) {
    std::printf("  %-16s %12.0f  %15.1f  %9.1f\n", setups[s].c_str(), vk::bench::median(activations[s]),
                vk::bench::median(longest[s]), vk::bench::median(lag[s]));
  }
  view.setRecordCount(0);
  kernel.closeMutex(mutex);
  return failures == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--child") == 0) {
      return runChild(std::atoi(argv[i + 1]), vk::bench::intArgument(argc, argv, "--seconds", kDefaultSeconds));
    }
  }
  return runCoordinator(argc, argv);
}
