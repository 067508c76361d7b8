// The hook hosts: vkhook64.exe installs vkgate.dll's two procedures as
// system-wide hooks, vkhook32.exe vkgate32.dll's (Windows loads a hook library
// only into programs of its own bitness). The manager installs no hooks of its
// own: a host's thread does nothing but pump messages and run the hooks, and
// the hosts outlive a manager that is ended in Task Manager.
//
// Whoever starts a host (the manager, or the other host when one ends) hands
// it one inherited handle on its command line, written in decimal,
//   vkhook64.exe <ready event>
// which the host sets once its hooks are installed. The guard service
// (service/guard_policy.h) hands over two more,
//   vkhook64.exe <ready event> <ping event> <pong event>
// and the host then answers each ping by setting pong from its hook thread,
// so that a host whose thread hangs is found out; such a host leaves the
// watching of the other host to the service. Kernel handle values fit
// in 32 bits in both bitnesses, which is what lets a 64-bit program hand them
// to a 32-bit host and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

// One kind of host: its program, the library it installs, and the mutex it
// holds for as long as its hooks are installed (one host of a kind at a
// time; a watcher that can take the mutex knows the host is gone).
struct HookHostKind {
  const char* program;
  const char* library;
  const char* mutexName;
  int bits;
};

constexpr HookHostKind kHookHost64 = {"vkhook64.exe", "vkgate.dll", "Vantakey.hook64", 64};
constexpr HookHostKind kHookHost32 = {"vkhook32.exe", "vkgate32.dll", "Vantakey.hook32", 32};

// Set by a clean stop (Exit in the manager window, the log-off option, the
// installer): every host removes its hooks and ends, no watcher starts one
// again, and a running manager exits as after Exit. Manual reset; a manager
// that starts resets it.
constexpr const char* kProtectionQuitEventName = "Vantakey.quit";
// Set by the 32-bit host once its hooks are installed: the 64-bit host puts
// its own on top again. Under Wine the newest hooks of the chain are the ones
// that always run (see vkhook.cpp); on Windows the order changes nothing.
constexpr const char* kRehook64EventName = "Vantakey.rehook64";
// The installer's and uninstaller's stop. A named section in the global
// namespace: only a process with SeCreateGlobalPrivilege (administrators,
// services) may create one from a user's session, so no ordinary program of
// the user can make it appear. While it exists every watcher sets the quit
// event above.
constexpr const char* kAdministratorStopName = "Global\\VantakeyStop";

struct HookHostArguments {
  std::uint32_t readyEvent = 0;
  // Both set by the guard service, both 0 otherwise.
  std::uint32_t pingEvent = 0;
  std::uint32_t pongEvent = 0;

  bool guarded() const { return pingEvent != 0 && pongEvent != 0; }
};

// Exit codes of a host; the starter only tells "came up" from "did not",
// they are for a person looking at a failed start.
enum HookHostExit : int {
  HostEnded = 0,             // the quit event was set
  HostBadArguments = 2,      // not started by a Vantakey program
  HostLibraryMissing = 3,    // its library not found or without its exports
  HostHooksFailed = 4,       // a hook could not be installed
  HostAlreadyRunning = 5,    // another host of its kind kept the mutex
  HostSectionFailed = 6,     // the lock table could not be mapped
  HostNoSessionUser = 7,     // run as SYSTEM, but no user is logged on to its session
};

// The arguments part of the command line (without the program's name).
std::string formatHookHostArguments(const HookHostArguments& arguments);

// Reads the arguments part back. False unless it holds exactly one or exactly
// three non-zero decimal numbers that fit in 32 bits, separated by blanks,
// with blanks around them at most.
bool parseHookHostArguments(const char* text, HookHostArguments& arguments);

// The pause before the next try to start a host that did not come up: none
// before the first try (a host that ended is back at once), then 250 ms,
// doubling each time, at most 30 s. A host that came up starts the count
// anew.
class RestartPacer {
 public:
  static constexpr std::uint32_t kFirstPauseMs = 250;
  static constexpr std::uint32_t kLongestPauseMs = 30000;

  // The pause to wait after a failed start; each call doubles the next.
  std::uint32_t afterFailure();
  void afterSuccess() { failures_ = 0; }
  std::uint32_t failures() const { return failures_; }

 private:
  std::uint32_t failures_ = 0;
};

}  // namespace vk
