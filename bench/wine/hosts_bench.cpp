// What the two hook hosts add to a 64-bit program's window activation,
// measured under Wine with the real hosts as the product runs them.
//
//   vk_hosts_bench.exe [--rounds N] [--activations M]
//                      [--vkgate FOLDER] [--empty FOLDER]
//
// Both folders hold vkhook64.exe and vkhook32.exe. Beside them, in the vkgate
// folder, vkgate.dll and vkgate32.dll; in the empty folder the empty hook
// libraries under those two names (empty_hooks.dll as vkgate.dll,
// empty_hooks32.dll as vkgate32.dll). Defaults: hosts\vkgate and hosts\empty,
// which tools/bench-wine.sh --hosts fills; a folder that is not a full path
// is taken from this program's folder.
//
// Two top-level windows of this program are activated in turn, as in
// vk_activation_bench.exe, with the same 60 locks matching neither. Three
// setups alternate within every round in a rotating order: no hosts, both
// hosts with the empty libraries, both hosts with vkgate. Between setups the
// hosts are stopped the product's way: the clean-stop event is set, both
// hosts' mutexes are waited for, and the event is reset.
//
// Prints each round's wall-clock time per activation and the ratio vkgate /
// empty, then the medians and the quartiles of the rounds' ratios, for wall
// clock and for this thread's CPU time; last, what one failed load of
// vkgate32.dll into this 64-bit program costs (see timeFailedLoad). Exit
// code 0 unless a host did not come up or stop, or an activation never
// landed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/wine/bench_support.h"
#include "common/lock_table.h"
#include "platform/win32/kernel_objects.h"

namespace {

using vk::bench::median;
using vk::bench::quantile;

constexpr int kDefaultRounds = 15;
constexpr int kDefaultActivations = 400;
constexpr int kWarmUpActivations = 20;
// A host that has just come up still sends its hold-back sweep to every
// window, and the 32-bit host's start makes the 64-bit one install its hooks
// again: neither belongs in the measurement.
constexpr DWORD kSettleMs = 500;

constexpr const char* kWindowClass = "VkHostsBenchWindow";

enum Setup { NoHosts = 0, EmptyHosts = 1, GateHosts = 2, kSetupCount = 3 };
const char* const kSetupNames[kSetupCount] = {"no hosts", "empty hosts", "vkgate hosts"};

// Handles this thread's messages for a while.
void settle(DWORD ms) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    vk::bench::pump();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
  vk::bench::pump();
}

void summarise(const char* what, const std::vector<double> (&perSetup)[kSetupCount],
               const std::vector<double>& ratios) {
  std::printf("%s per activation, median: no hosts %.1f us, empty hosts %.1f us, vkgate hosts %.1f us\n", what,
              median(perSetup[NoHosts]), median(perSetup[EmptyHosts]), median(perSetup[GateHosts]));
  std::printf("%s vkgate/empty: median %.3f (quartiles %.3f .. %.3f); ratio of medians %.3f; empty/none %.3f\n",
              what, median(ratios), quantile(ratios, 0.25), quantile(ratios, 0.75),
              median(perSetup[GateHosts]) / median(perSetup[EmptyHosts]),
              median(perSetup[EmptyHosts]) / median(perSetup[NoHosts]));
}

// Under Wine a hook of the 32-bit host is not sent to the host's thread when
// a 64-bit program's event comes: the program itself tries to load the hook's
// library, which fails (a 32-bit image), and the hook is skipped, on every
// hook call. This is the price of one such try, made here the way the
// system makes it, by full path.
void timeFailedLoad(const std::string& library) {
  constexpr int kTries = 200;
  std::vector<double> us;
  DWORD error = 0;
  for (int i = 0; i < kTries; ++i) {
    const std::int64_t start = vk::bench::ticks();
    HMODULE module = ::LoadLibraryA(library.c_str());
    us.push_back(vk::bench::microsecondsSince(start));
    error = ::GetLastError();
    if (module != nullptr) {
      ::FreeLibrary(module);
      std::printf("%s loaded into this 64-bit process\n", library.c_str());
      return;
    }
  }
  std::printf("one failed load of %s in this 64-bit process (error %lu): median %.1f us (quartiles %.1f .. %.1f)\n",
              library.c_str(), error, median(us), quantile(us, 0.25), quantile(us, 0.75));
}

}  // namespace

int main(int argc, char** argv) {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const int rounds = vk::bench::intArgument(argc, argv, "--rounds", kDefaultRounds);
  const int activations = vk::bench::intArgument(argc, argv, "--activations", kDefaultActivations) & ~1;
  // Folders relative to this program's own; a full path is what the failed
  // load below must be given, as the system gives it.
  const auto folderArgument = [&](const char* name, const char* fallback) {
    const std::string folder = vk::bench::textArgument(argc, argv, name, fallback);
    const bool full = folder.size() > 1 && (folder[1] == ':' || folder[0] == '\\');
    return full ? folder : vk::bench::besideThisProgram(folder);
  };
  const std::string folders[kSetupCount] = {
      std::string(),
      folderArgument("--empty", "hosts\\empty"),
      folderArgument("--vkgate", "hosts\\vkgate"),
  };

  vk::Win32KernelObjects kernel;
  vk::LockTableView view;
  if (!view.open(kernel)) {
    std::fprintf(stderr, "cannot map the lock table\n");
    return 1;
  }
  vk::KernelHandle mutex = kernel.createMutex(vk::kTableMutexName, false);
  if (mutex == nullptr) {
    std::fprintf(stderr, "cannot create the table mutex\n");
    return 1;
  }
  vk::bench::fillTable(view, kernel, mutex);

  if (!vk::bench::registerWindowClass(kWindowClass)) return 1;
  HWND a = vk::bench::makeWindow(kWindowClass, "vk bench window A", 100);
  HWND b = vk::bench::makeWindow(kWindowClass, "vk bench window B", 450);
  if (a == nullptr || b == nullptr) return 1;

  vk::bench::HostPair hosts;
  if (!hosts.stop()) return 1;  // whatever an earlier run left running

  std::vector<double> wall[kSetupCount], cpu[kSetupCount];
  std::vector<double> wallRatios, cpuRatios;
  std::printf("%d rounds of %d activations per setup, %u locks matching neither window\n", rounds, activations,
              vk::bench::kLockCount);
  std::printf("vkgate hosts from %s\nempty hosts from %s\n", folders[GateHosts].c_str(),
              folders[EmptyHosts].c_str());
  std::printf("round  %12s  %12s  %12s   (wall-clock microseconds per activation)\n", kSetupNames[0],
              kSetupNames[1], kSetupNames[2]);
  for (int round = 0; round < rounds; ++round) {
    vk::bench::Timing t[kSetupCount];
    for (int k = 0; k < kSetupCount; ++k) {
      const int setup = (round + k) % kSetupCount;
      if (!hosts.stop()) return 1;
      if (setup != NoHosts && !hosts.start(folders[setup])) return 1;
      settle(kSettleMs);
      // The first activations after a start load the libraries into this
      // process and set up the hook chain.
      const bool warm = vk::bench::timeActivations(a, b, kWarmUpActivations).landed;
      t[setup] = vk::bench::timeActivations(a, b, activations);
      if (!warm || !t[setup].landed) {
        std::fprintf(stderr, "an activation did not land (%s)\n", kSetupNames[setup]);
        return 2;
      }
      wall[setup].push_back(t[setup].wallUs);
      cpu[setup].push_back(t[setup].cpuUs);
    }
    wallRatios.push_back(t[GateHosts].wallUs / t[EmptyHosts].wallUs);
    if (t[EmptyHosts].cpuUs > 0) cpuRatios.push_back(t[GateHosts].cpuUs / t[EmptyHosts].cpuUs);
    std::printf("%5d  %12.1f  %12.1f  %12.1f   vkgate/empty %.3f\n", round + 1, t[NoHosts].wallUs,
                t[EmptyHosts].wallUs, t[GateHosts].wallUs, wallRatios.back());
    std::fflush(stdout);
  }
  if (!hosts.stop()) return 1;

  summarise("wall-clock", wall, wallRatios);
  if (!cpuRatios.empty()) summarise("thread CPU", cpu, cpuRatios);
  timeFailedLoad(folders[GateHosts] + "\\vkgate32.dll");

  view.setRecordCount(0);
  kernel.closeMutex(mutex);
  ::DestroyWindow(a);
  ::DestroyWindow(b);
  return 0;
}
