// What the Wine benchmarks share: clocks, activating a window until it has
// landed, the 60-lock table none of the benchmark windows matches, quantiles,
// and starting and stopping a pair of hook hosts from a folder of one's choice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/lock_table.h"
#include "platform/kernel_objects.h"
#include "platform/win32/handle.h"

namespace vk {
namespace bench {

constexpr std::uint32_t kLockCount = 60;
constexpr DWORD kLandDeadlineMs = 5000;

double ticksPerMicrosecond();
std::int64_t ticks();
// Microseconds since an earlier ticks().
double microsecondsSince(std::int64_t start);

// Handles every message waiting for this thread.
void pump();
// Activates w and waits until it is the foreground and active window, with
// the messages of the activation handled.
bool activate(HWND w);
// CPU time of this thread, user and kernel, in 100 ns units.
std::int64_t threadCpu();

struct Timing {
  double wallUs = 0;  // per activation
  double cpuUs = 0;   // per activation, this thread only
  bool landed = true;
};
// n activations alternating between a and b, each waited for until it has
// landed; landed is false when one never did.
Timing timeActivations(HWND a, HWND b, int n);

// A window class with DefWindowProcA and the program's instance; false when
// it could not be registered.
bool registerWindowClass(const char* className);
// A shown 300 x 200 top-level window of that class at (x, 100).
HWND makeWindow(const char* className, const char* title, int x);

// 60 enabled locks, none of which holds a benchmark window: 30 exact titles
// and 30 patterns with several stars. A third of the patterns share the
// windows' words ("bench", "window") and fail only at their end, so the
// matcher has to retry its stars.
void fillTable(const LockTableView& view, KernelObjects& kernel, KernelHandle mutex);

// Quantile q (0 to 1) by linear interpolation; 0 for no values.
double quantile(std::vector<double> v, double q);
inline double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// The value after `name` on the command line, or fallback; at least 1.
int intArgument(int argc, char** argv, const char* name, int fallback);
// The text after `name`, or fallback.
const char* textArgument(int argc, char** argv, const char* name, const char* fallback);

// "<this program's folder>\<name>".
std::string besideThisProgram(const std::string& name);

// The hook hosts found in one folder (vkhook64.exe, vkhook32.exe, each with
// its library beside it), started and stopped the way the product does it:
// one inherited ready event on the command line; ended only by the clean-stop
// event, after which every host lets its kind's mutex go.
class HostPair {
 public:
  HostPair();
  ~HostPair();
  HostPair(const HostPair&) = delete;
  HostPair& operator=(const HostPair&) = delete;

  // Starts every host program present in folder and waits for its hooks.
  // False (with a line on stderr) when a present host did not come up.
  // Zero hosts present is no failure: that is the no-hosts setup.
  bool start(const std::string& folder);
  // Sets the clean-stop event, waits until both hosts' mutexes are free and
  // the hosts started here have ended, then resets the event for the next
  // start. Also clears hosts left running by an earlier run.
  bool stop();
  int running() const { return static_cast<int>(processes_.size()); }

 private:
  win32::UniqueHandle quit_;
  std::vector<win32::UniqueHandle> processes_;
};

}  // namespace bench
}  // namespace vk
