// The manager program from its entry point to its exit code.
//
// Start-up, in order:
//   1  a running copy (its tray window exists): show its manager window when
//      that is visible, else ask it to open the manager the way a double-click
//      on its icon does (so the system password is asked); exit 0
//   2  mutexes "Vantak" (TableMutex) and "Vantakey"; when "Vantakey" existed
//      already, another copy is still starting (for instance in its first-run
//      wizard): exit 0 at once, touching nothing shared
//   3  register as a service process where the system offers it
//   4  common controls (list view)
//   6  settings to their start values
//   7  raw view of the section; 8 the header's reserved fields through it
//      (the record count and hook handles stay: hook hosts of a manager that
//      was ended in Task Manager may be enforcing the table)
//   9  ManagerTableView; when either view is missing: say so, release, exit 1
//   10 SystemPasswordDigest zero
//   11 load "vk2.dat" into a table aside, then put its locks in place under
//      the mutex in one step, keeping the run-time state of locks that are
//      still the same; when there is none: import "vk.dat", first-run
//      wizard, save; when it is there but cannot be read (held open by
//      another program, access denied, a read error): say so, release,
//      exit 2, leaving the file and the live table as they are
//   12 no system password yet: import, first-run wizard, save, again
//   13 tray window; 14 tray icon, and the tray window registered for
//      session notifications (workstation locked, disconnected)
//   15 the hook hosts (vkhook32.exe, then vkhook64.exe; platform/hook_host.h):
//      running ones adopted, missing ones started, on a thread of their own;
//      the tip says what is not protected, and the user is told once per
//      bitness in a message box
//   16 tray timer; 17 manager window, hidden; then, once, a message box
//      when the database folder's owner or list would let someone who is
//      not an administrator take it (manager/store/data_folder_check.h)
//   18 message loop
// The manager installs no hooks of its own, and enforcement does not end
// with it: ended any other way than below (Task Manager, a crash), it leaves
// the hosts and the table as they were, and the next start adopts them.
// Shutdown (Exit confirmed, the log-off option, or the clean stop set by the
// installer), in order: the clean stop (every host removes its hooks and
// ends), every re-lock period ended, database saved, icon removed (at a
// log-off with ShutDownAtLogOff, these inside the log-off message, since the
// process may end when it is answered), session notifications unregistered,
// tray window destroyed, a wait of a few seconds at most for the hosts to
// have ended, the live table emptied (its locks are on disk), TableMutex
// closed, ManagerTableView and the raw view closed, and the instance mutex
// last; the quit message's code is returned.
#pragma once

#include "manager/shell/hook_host_keeper.h"
#include "manager/shell/manager_ports.h"

namespace vk {

// The "Vantakey" mutex marks a manager that has started; nothing waits on it.
constexpr const char* kInstanceMutexName = "Vantakey";

constexpr const char* kSectionFailedText =
    "Vantakey could not set up the shared lock table it needs, so it cannot protect any "
    "window.\n\nPlease restart your computer and start Vantakey again.";
constexpr const char* kSectionFailedCaption = "Vantakey Error";
// Exit code of a start-up that could not set up the shared table.
constexpr int kExitSectionFailed = 1;
// Exit code of a start-up that found "vk2.dat" but could not read it.
constexpr int kExitDatabaseUnreadable = 2;

// Runs the whole program: start-up, the message loop, shutdown. Returns 0
// from a second copy, kExitSectionFailed when the shared table could not be
// set up, kExitDatabaseUnreadable when "vk2.dat" could not be read, and
// otherwise the quit message's exit code.
int runManager(ManagerPorts& ports);

}  // namespace vk
