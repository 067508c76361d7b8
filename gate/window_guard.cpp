#include "gate/window_guard.h"

#include <cstring>

#include "gate/challenge_random.h"
#include "gate/lock_prompt.h"
#include "gate/program_match.h"
#include "gate/wide_match.h"
#include "gate/title_match.h"

namespace vk {

namespace {

// How far up an owner chain the challenge goes. The system's own boxes sit
// one step below the dialog that answers (the prompt's "Invalid Password"
// box, a box of the manager's password gate); the bound keeps an odd chain
// from costing more than a few sends.
constexpr int kOwnerChainLimit = 4;

// The re-lock period, as a signed 32-bit difference (wraps rather than
// overflowing).
bool stillOpen(std::int32_t now, std::int32_t unlockedAt, std::int32_t relockSeconds) {
  if (unlockedAt == 0) return false;
  const std::int32_t elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                         static_cast<std::uint32_t>(unlockedAt));
  return elapsed < relockSeconds;
}

// A window held back shows only its icon in thumbnails and no peek preview;
// set before it is hidden or minimized, so no picture of its contents is
// taken on the way.
void holdBackThumbnail(WindowSystem& windows, WindowRef window) { windows.setIconicThumbnail(window, true); }

void carryOutAction(WindowSystem& windows, WindowRef window, std::uint16_t action) {
  switch (action) {
    case CloseWindow:
      windows.postClose(window);  // stays hidden until the application closes it
      break;
    case LockComputer:
      break;  // the window stays hidden
    case ShutdownComputer:
      windows.shutdownComputer();
      break;
    case DenyAccess:
    default:
      windows.showMinimizedNoActivate(window);
      break;
  }
}

// A matching window that is refused without a prompt is shown minimized. A
// refused activation never happens, but a title change can catch the window
// in use: minimized and still active it would keep the keyboard and come back
// by a plain restore, which is no activation. Such a window gives the
// activation away, so coming back goes through the check. (During an
// activation the window may already count as the foreground window, so this
// is asked on the title path only.)
void refuseMinimized(WindowSystem& windows, WindowRef window, CheckCause cause) {
  holdBackThumbnail(windows, window);
  if (cause == CheckCause::Retitle && windows.isActive(window)) {
    windows.minimizeAndDeactivate(window);
  } else {
    windows.showMinimizedNoActivate(window);
  }
}

// The system's own password dialogs carry a mark and answer the challenge;
// a window without the mark is never sent it (1046 means something else, or
// nothing, to every other window class), so no foreign owner is sent a
// message it may take for one of its own. That lets the
// prompt through while its lock is Prompting. A window they own (the prompt's
// "Invalid Password" box, a box of the manager's gate) passes with them: it
// carries a title of its own that a lock may match, and refusing it would
// leave its owner disabled under a box nobody can reach. Sent without the
// table mutex: it reads nothing from the table, and for a window of the
// calling thread it is a direct call into the host's window procedure.
bool isOwnWindow(WindowSystem& windows, WindowRef window) {
  const auto t = static_cast<std::uint32_t>(windows.now());
  ChallengeRandom random(t);
  WindowRef w = window;
  for (int step = 0; step <= kOwnerChainLimit && w != kNoWindow; ++step) {
    const std::uint32_t r = random.nextNonZero();
    std::uint32_t reply = 0;
    if (windows.carriesChallengeMark(w) && windows.challenge(w, t, r, reply) &&
        reply == challengeAnswer(t, r)) {
      return true;
    }
    w = windows.owner(w);
  }
  return false;
}

enum class Step {
  NextRecord,  // go on with the record after this one (or `next`)
  EndScan,     // the window passes
  HoldBack,    // the window is held back
};

// The window's captured strings, measured once for the whole scan: UTF-16
// for the wide records, and the ANSI strings for a table whose wide records
// cannot be trusted (wide_table.h) and for the prompt's caption.
struct Capture {
  char16_t wideTitle[kCaptureBufferSize];
  char16_t wideClass[kCaptureBufferSize];
  WideWindow wide;
  char title[kCaptureBufferSize];
  char className[kCaptureBufferSize];
  std::size_t titleLength = 0;
  std::size_t classLength = 0;
  bool ansiRead = false;
  char16_t foreignProgram[kProgramPathCapacity];

  // Read before any scan that may need it, never under the table mutex.
  void readAnsi(WindowSystem& windows, WindowRef window) {
    if (ansiRead) return;
    ansiRead = true;
    title[0] = '\0';
    className[0] = '\0';
    windows.title(window, title, kCaptureLength);
    windows.className(window, className, kCaptureLength);
    title[kCaptureBufferSize - 1] = '\0';
    className[kCaptureBufferSize - 1] = '\0';
    titleLength = std::strlen(title);
    classLength = std::strlen(className);
  }

  // Whether record i is matched by its wide record: the wide table agrees
  // with the count the scan goes by (`wideRecords`) and the record's anchor
  // is that of ANSI record i. Otherwise the ANSI rules decide.
  static bool byWideRecord(const LockTableView& view, const WideTableView& wideView, bool wideRecords,
                           std::uint32_t i) {
    return wideRecords && anchoredTo(*wideView.record(i), view.record(i));
  }

  // Needs the ANSI strings read for a record that goes by the ANSI rules.
  bool concerns(const LockTableView& view, const WideTableView& wideView, bool wideRecords,
                std::uint32_t i) const {
    const RecordRef record = view.record(i);
    if (record.enabled() == 0) return false;
    if (byWideRecord(view, wideView, wideRecords, i)) {
      return wideRecordMatches(*wideView.record(i), record.wildcard() != 0, wide);
    }
    return ansiRead && recordMatches(record, title, titleLength, className, classLength);
  }
};

std::size_t wideCapture(WindowSystem& windows, WindowRef window, bool classNotTitle, char16_t* buffer) {
  buffer[0] = 0;
  if (classNotTitle) {
    windows.classNameWide(window, buffer, kCaptureLength);
  } else {
    windows.titleWide(window, buffer, kCaptureLength);
  }
  buffer[kCaptureBufferSize - 1] = 0;
  std::size_t n = 0;
  while (buffer[n] != 0) ++n;
  return n;
}

// The wide records are used while they are in step with the ANSI ones; the
// ANSI strings are read at once when they are not.
bool wideRecordsUsable(const GateState& state, WindowSystem& windows, WindowRef window,
                       Capture& capture, std::uint32_t n) {
  const bool usable = state.wideView.agreesWith(n);
  if (!usable) capture.readAnsi(windows, window);
  return usable;
}

// The common path: no mutex; the count, the enabled byte and the match are
// read in place. Only tells whether some record from `from` on may concern
// the window; the mutex decides which one does.
//
// Such a read can be torn while the manager rewrites a record (it holds the
// mutex for that). Once a record matches here, everything from `from` on is
// read again under the mutex, so a rewrite cannot make that scan skip a lock
// (see enforceFirstMatch). When no record matches here, the window passes
// without the mutex: a record whose title, class or wildcard flag was being
// rewritten at that very moment, and matched the window both before and
// after, lets that one activation or retitle through; the window's next one
// is checked against the finished record.
bool mayConcern(const GateState& state, WindowSystem& windows, WindowRef window, Capture& capture,
                std::uint32_t from) {
  const LockTableView& view = state.view;
  const std::uint32_t n = view.usableRecordCount();
  const bool wide = wideRecordsUsable(state, windows, window, capture, n);
  for (std::uint32_t i = from; i < n; ++i) {
    // A record whose wide record is not its own (left from an earlier
    // session, or written by a manager that keeps only the ANSI table) goes
    // by the ANSI strings, read here, without the mutex, when first needed.
    if (!capture.ansiRead && view.record(i).enabled() != 0 &&
        !Capture::byWideRecord(view, state.wideView, wide, i)) {
      capture.readAnsi(windows, window);
    }
    if (capture.concerns(view, state.wideView, wide, i)) return true;
  }
  return false;
}

// From the wait for the mutex to the final writes after the prompt, for the
// first record from `from` on that concerns the window. `t` is the time the
// check goes by, taken before the wait. A foreign window (another process's)
// is decided but never acted on.
Step enforceFirstMatch(GateState& state, WindowSystem& windows, WindowRef window, CheckCause cause,
                       bool foreign, Capture& capture, std::int32_t t, std::uint32_t from,
                       std::uint32_t& next) {
  KernelObjects& kernel = *state.kernel;
  const LockTableView& view = state.view;

  TableLock lock(kernel, state.tableMutex);
  if (!lock.held()) {
    // The table is stuck (7000 ms are up). The window matched an enabled lock
    // a moment ago, so it is not let through unchecked: keep it minimized and
    // change nothing.
    if (!foreign) refuseMinimized(windows, window, cause);
    return Step::HoldBack;
  }
  // The lock-free read may have seen a record half rewritten (an edit in
  // progress) or missed one that a delete moved down past it: look again from
  // where that scan started, now that every record is whole.
  const std::uint32_t n = view.usableRecordCount();
  // The ANSI strings were read before the wait, so a table that fell out of
  // step meanwhile is still matched.
  const bool wide = state.wideView.agreesWith(n);
  std::uint32_t i = from;
  while (i < n && !capture.concerns(view, state.wideView, wide, i)) ++i;
  if (i >= n) return Step::EndScan;
  next = i + 1;
  RecordRef record = view.record(i);

  if (record.promptBusy() != 0) {
    if (inspectClaim(kernel, state.claims, record) == ClaimStatus::Busy) {
      lock.unlock();
      if (!foreign) refuseMinimized(windows, window, cause);
      return Step::HoldBack;
    }
    // Left behind by a prompt whose process or thread is gone.
    clearClaim(record);
  }

  if (stillOpen(t, record.unlockedAt(), record.relockSeconds())) {
    record.setUnlockedAt(t);  // every pass starts the period again
    lock.unlock();
    // The lock was opened for another of its windows; this one may have been
    // held back before, and is open now too.
    windows.setIconicThumbnail(window, false);
    return Step::EndScan;
  }

  if (foreign) {
    // It cannot be hidden or prompted for from here; refusing the activation
    // keeps it out of reach, and the library in its own process asks for the
    // password at its next activation there.
    return Step::HoldBack;
  }

  Claim claim;
  if (!beginClaim(kernel, state.claims, view, record, claim)) {
    // Without a marker the claim could be taken for stale by other processes;
    // refuse this activation and let the next one try again.
    lock.unlock();
    refuseMinimized(windows, window, cause);
    return Step::HoldBack;
  }
  const bool hasPassword = record.hasPassword();
  lock.unlock();  // never held while the user is asked

  holdBackThumbnail(windows, window);
  windows.hide(window);
  int result = 0;
  if (hasPassword) {
    PromptParam param{capture.title, static_cast<std::int32_t>(i), window};
    LockPrompt prompt(state, windows, param, claim.tag);
    result = windows.showLockPrompt(param, prompt);
  }
  const std::int32_t finished = windows.now();

  TableLock after(kernel, state.tableMutex);
  if (!after.held()) {
    // Nothing is written without the mutex. Dropping the marker lets the
    // stale-claim test free the lock at a later activation; meanwhile the
    // window stays minimized, whatever the prompt's result was.
    releaseClaim(kernel, state.claims, claim);
    windows.showMinimizedNoActivate(window);
    return Step::HoldBack;
  }
  // The manager may have deleted an earlier record meanwhile (ours moved down)
  // or ours (gone: nothing to write).
  const std::int32_t j = findClaimedRecord(view, static_cast<std::int32_t>(i), claim.tag);

  if (result == PasswordAccepted) {
    if (j >= 0) {
      const RecordRef claimed = view.record(static_cast<std::uint32_t>(j));
      claimed.setUnlockedAt(finished);
      clearClaim(claimed);
    }
    after.unlock();
    releaseClaim(kernel, state.claims, claim);
    windows.setIconicThumbnail(window, false);
    // The activation this causes re-enters the hooks and finds the lock Open.
    windows.restore(window);
    // A window matching several locks is asked for each of them in turn. When
    // our record is gone the next one has moved into its place.
    next = j >= 0 ? static_cast<std::uint32_t>(j) + 1 : i;
    return Step::NextRecord;
  }

  if (j < 0) {
    after.unlock();
    releaseClaim(kernel, state.claims, claim);
    windows.showMinimizedNoActivate(window);
    return Step::HoldBack;
  }
  // Decided under the mutex, carried out after it: a close request or a
  // shutdown is host and system code that must not hold up the desktop.
  const RecordRef claimed = view.record(static_cast<std::uint32_t>(j));
  const bool askAgain = claimed.hasPassword() && claimed.failedTries() < claimed.maxTries();
  const std::uint16_t action = claimed.action();
  if (!askAgain) claimed.setFailedTries(0);
  clearClaim(claimed);
  after.unlock();
  releaseClaim(kernel, state.claims, claim);
  if (askAgain) {
    windows.showMinimizedNoActivate(window);  // the next activation asks again
  } else {
    carryOutAction(windows, window, action);
  }
  return Step::HoldBack;
}

// The program that owns the window: for the library's own process the path
// learned at its first check, for a window of another process (rare here)
// asked of the system.
void captureProgram(GateState& state, WindowSystem& windows, WindowRef window, bool foreign,
                    Capture& capture) {
  if (foreign) {
    const std::size_t n = windows.programOf(window, capture.foreignProgram, kProgramPathCapacity);
    capture.wide.program = capture.foreignProgram;
    capture.wide.programLength = n < kProgramPathCapacity ? n : 0;
    capture.wide.programHasPairs = holdsSurrogate(capture.foreignProgram, capture.wide.programLength);
    return;
  }
  if (!state.programLearned) {
    state.programLearned = true;
    const std::size_t n = windows.ownProgramPath(state.program, kProgramPathCapacity);
    state.programLength = n < kProgramPathCapacity ? n : 0;
    state.programHasPairs = holdsSurrogate(state.program, state.programLength);
  }
  capture.wide.program = state.program;
  capture.wide.programLength = state.programLength;
  capture.wide.programHasPairs = state.programHasPairs;
}

void captureWindow(GateState& state, WindowSystem& windows, WindowRef window, bool foreign,
                   Capture& capture) {
  capture.wide.title = capture.wideTitle;
  capture.wide.titleLength = wideCapture(windows, window, false, capture.wideTitle);
  capture.wide.titleHasPairs = holdsSurrogate(capture.wideTitle, capture.wide.titleLength);
  capture.wide.className = capture.wideClass;
  capture.wide.classLength = wideCapture(windows, window, true, capture.wideClass);
  captureProgram(state, windows, window, foreign, capture);
}

}  // namespace

void gateProcessAttach(GateState& state, KernelObjects& kernel, void* module,
                       std::uint32_t processId) {
  state.module = module;
  state.kernel = &kernel;
  state.processId = processId;
  state.claims.seed(processId);
  // Ownership is granted only to the creator; then the hook copies are read
  // under it. Otherwise the release below is refused, which does no harm.
  state.tableMutex = kernel.createMutex(kTableMutexName, true);
  if (state.view.open(kernel)) {
    state.cbtHook = state.view.cbtHook();
    state.callWndRetHook = state.view.callWndRetHook();
  }
  state.wideView.open(kernel);
  if (state.tableMutex != nullptr) kernel.releaseMutex(state.tableMutex);
}

void gateProcessDetach(GateState& state) {
  if (state.kernel != nullptr && state.tableMutex != nullptr) {
    state.kernel->closeMutex(state.tableMutex);
  }
  state.tableMutex = nullptr;
  state.view.close();
  state.wideView.close();
}

bool gateReady(const GateState& state) {
  return state.kernel != nullptr && state.tableMutex != nullptr && state.view.isOpen();
}

Verdict checkWindow(GateState& state, WindowSystem& windows, WindowRef window, CheckCause cause) {
  if (window == kNoWindow) return Verdict::Pass;
  // A window of another process is never acted on from here: hiding,
  // minimizing or prompting would happen in the wrong process. Two ways lead
  // here. A hook of the other bitness runs on the thread that installed it;
  // the library of the window's own bitness guards it, so the call is passed
  // on untouched. A thread joined to another's input activates that thread's
  // windows under its own hooks; then this library is the only one asked, and
  // a held window's activation is refused, without acting on it.
  // Another thread of this process counts as foreign too: its windows are
  // hidden, restored and prompted for by the library on that thread.
  //
  // On 64-bit Windows every hooked event of every program of the other
  // bitness comes here on the host's thread, so for those the bitness is the
  // one thing asked, before the window's style, title or the table. A process
  // that cannot be asked may well be of the other bitness: it is passed on
  // too, and never waits on the table on the thread that serves all of them.
  const bool otherProcess = windows.processOf(window) != state.processId;
  if (otherProcess && windows.bitness(window) != Bitness::Same) return Verdict::Pass;
  const bool foreign = otherProcess || !windows.onCallingThread(window);
  if (!gateReady(state) || windows.isChild(window)) return Verdict::Pass;

  // The buffers stay valid for the whole check, the prompt included.
  Capture capture;
  captureWindow(state, windows, window, foreign, capture);

  std::uint32_t from = 0;
  bool challenged = false;
  while (mayConcern(state, windows, window, capture, from)) {
    // The prompt's caption, and the ANSI records should the wide ones fall
    // out of step before the wait: read now, as no call is made under it.
    capture.readAnsi(windows, window);
    // Once per check: the answer does not depend on the lock.
    if (!challenged) {
      challenged = true;
      if (isOwnWindow(windows, window)) return Verdict::Pass;
    }
    std::uint32_t next = from + 1;
    switch (enforceFirstMatch(state, windows, window, cause, foreign, capture, windows.now(), from,
                              next)) {
      case Step::EndScan:
        return Verdict::Pass;
      case Step::HoldBack:
        return Verdict::HoldBack;
      case Step::NextRecord:
        from = next;
        break;
    }
  }
  return Verdict::Pass;
}

void holdBackWindow(GateState& state, WindowSystem& windows, WindowRef window) {
  if (window == kNoWindow || !gateReady(state)) return;
  // Only a window of this very thread: it is acted on where it lives, and a
  // hook call Windows runs for a window of the other bitness on the thread
  // that installed the hook comes here with someone else's window.
  if (windows.processOf(window) != state.processId || !windows.onCallingThread(window)) return;
  if (windows.isChild(window) || !windows.isVisible(window)) return;

  Capture capture;
  captureWindow(state, windows, window, false, capture);
  const LockTableView& view = state.view;
  if (!mayConcern(state, windows, window, capture, 0)) return;
  // The prompt and the manager's gate carry locked titles and stay put.
  if (isOwnWindow(windows, window)) return;

  const std::int32_t t = windows.now();
  bool takeAway = true;
  {
    TableLock lock(*state.kernel, state.tableMutex);
    // A table stuck for 7000 ms: the window matched an enabled lock a moment
    // ago, so it goes, as the check would refuse it; an open lock costs the
    // user one click on its taskbar button.
    if (lock.held()) {
      const std::uint32_t n = view.usableRecordCount();
      // The ANSI strings were read before the wait, if they are needed.
      const bool wide = state.wideView.agreesWith(n);
      std::uint32_t i = 0;
      while (i < n && !capture.concerns(view, state.wideView, wide, i)) ++i;
      if (i >= n) return;  // rewritten since the lock-free read
      const RecordRef record = view.record(i);
      // As in the check, the first lock that matches decides. Its claim is
      // left as it is, live or left behind: the next activation sorts that
      // out. The period is only read: a sweep is no use of the window.
      takeAway = record.promptBusy() != 0 ||
                 !stillOpen(t, record.unlockedAt(), record.relockSeconds());
    }
  }
  if (!takeAway) return;
  holdBackThumbnail(windows, window);
  if (!windows.isMinimized(window)) windows.minimizeAndDeactivate(window);
}

Verdict cbtHookVerdict(GateState& state, WindowSystem& windows, int code, WindowRef window) {
  if (code != kCbtActivate) return Verdict::Pass;
  return checkWindow(state, windows, window);
}

Verdict callWndRetVerdict(GateState& state, WindowSystem& windows, int code, unsigned message,
                          WindowRef window) {
  if (code < 0 || message != kMessageSetText) return Verdict::Pass;
  return checkWindow(state, windows, window, CheckCause::Retitle);
}

}  // namespace vk
