// The hold-back sweep in one process: which of its windows are taken away at
// once when the sweep's message reaches them, and that nothing else moves
// (no prompt, no table write, no other process's or thread's window).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/unit/gate/gate_fixture.h"

namespace vk {
namespace gatetest {
namespace {

constexpr WindowCommand TakeAway = WindowCommand::MinimizeAndDeactivate;

struct SweepCase {
  const char* name;
  void (*arrange)(GateTest&, std::uint32_t record, WindowRef w);
  Commands commands;     // what is done to the window
  bool iconic;           // its thumbnail shows only the icon afterwards
  Visibility after;
  bool waitsForTable;    // the table mutex is taken
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

void lockedNever(GateTest&, std::uint32_t, WindowRef) {}
void periodRanOut(GateTest& g, std::uint32_t i, WindowRef) {
  g.record(i).setUnlockedAt(g.desk.clock - g.record(i).relockSeconds());
}
void promptingElsewhere(GateTest& g, std::uint32_t i, WindowRef) {
  g.leaveForeignClaim(i, 900);
  g.kernel.otherProcessOwns(markerName(900));
}
void openRecently(GateTest& g, std::uint32_t i, WindowRef) { g.record(i).setUnlockedAt(g.desk.clock - 10); }
void lockOff(GateTest& g, std::uint32_t i, WindowRef) { g.record(i).setEnabled(0); }
void minimizedAlready(GateTest& g, std::uint32_t, WindowRef w) {
  g.desk.window(w).visibility = Visibility::Minimized;
}
void hidden(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).visibility = Visibility::Hidden; }
void child(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).child = true; }
void otherProcess(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).otherProcess = true; }
void otherThread(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).otherThread = true; }
void answersChallenge(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).answersChallenge = true; }
void otherTitle(GateTest& g, std::uint32_t, WindowRef w) { g.desk.window(w).title = "Budget"; }

class Sweep : public GateTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(Sweep, TakesAwayOnlyAVisibleWindowOfThisThreadWhoseLockIsNotOpen) {
  const SweepCase& c = GetParam();
  const std::uint32_t i = addLock({"Payroll", "", "secret"});
  const WindowRef w = desk.addWindow("Payroll");
  c.arrange(*this, i, w);
  const Visibility visibleBefore = desk.window(w).visibility;
  const LockRecord before = record(i).copy();
  desk.user.entersPassword("secret");  // would open it, were it asked

  holdBackWindow(gate, desk, w);

  EXPECT_EQ(commands(w), c.commands);
  EXPECT_EQ(desk.window(w).iconicThumbnail, c.iconic);
  EXPECT_EQ(desk.window(w).visibility, c.after == Visibility::Normal ? visibleBefore : c.after);
  EXPECT_TRUE(desk.prompts.empty()) << "the next activation asks, never the sweep";
  EXPECT_EQ(desk.user.remaining(), 2u);
  EXPECT_EQ(kernel.totalWaits() > 0, c.waitsForTable);
  // A sweep is no use of the window: an open period is not started again,
  // and nothing else in the record moves either.
  EXPECT_EQ(record(i).unlockedAt(), before.unlockedAt);
  EXPECT_EQ(record(i).promptBusy(), before.promptBusy);
  EXPECT_EQ(record(i).claimTag(), before.claimTag);
  EXPECT_EQ(record(i).failedTries(), before.failedTries);
}

INSTANTIATE_TEST_SUITE_P(
    Gate, Sweep,
    ::testing::Values(
        SweepCase{"LockedNever", lockedNever, {TakeAway}, true, Visibility::Minimized, true},
        SweepCase{"LockedExpired", periodRanOut, {TakeAway}, true, Visibility::Minimized, true},
        SweepCase{"Prompting", promptingElsewhere, {TakeAway}, true, Visibility::Minimized, true},
        SweepCase{"Open", openRecently, {}, false, Visibility::Normal, true},
        SweepCase{"LockOff", lockOff, {}, false, Visibility::Normal, false},
        SweepCase{"MinimizedAlready", minimizedAlready, {}, true, Visibility::Minimized, true},
        SweepCase{"Invisible", hidden, {}, false, Visibility::Normal, false},
        SweepCase{"Child", child, {}, false, Visibility::Normal, false},
        SweepCase{"OtherProcess", otherProcess, {}, false, Visibility::Normal, false},
        SweepCase{"OtherThread", otherThread, {}, false, Visibility::Normal, false},
        SweepCase{"AnswersTheChallenge", answersChallenge, {}, false, Visibility::Normal, false},
        SweepCase{"MatchesNoLock", otherTitle, {}, false, Visibility::Normal, false}),
    [](const ::testing::TestParamInfo<SweepCase>& p) { return std::string(p.param.name); });

TEST_F(GateTest, ASweepOfNoWindowDoesNothing) {
  addLock({"", "", nullptr});  // matches every window
  holdBackWindow(gate, desk, kNoWindow);
  EXPECT_EQ(kernel.totalWaits(), 0);
  EXPECT_TRUE(desk.challenges.empty());
}

// The taskbar button then leads to the prompt: the window's next activation
// is the ordinary check, and the right password gives the window back whole.
TEST_F(GateTest, ATakenAwayWindowIsPromptedForAtItsNextActivation) {
  const std::uint32_t i = addLock({"Payroll", "", "secret"});
  const WindowRef w = desk.addWindow("Payroll");
  holdBackWindow(gate, desk, w);
  ASSERT_EQ(desk.window(w).visibility, Visibility::Minimized);

  desk.user.entersPassword("secret");
  EXPECT_EQ(activate(w), Verdict::Pass);
  ASSERT_EQ(desk.prompts.size(), 1u);
  EXPECT_TRUE(desk.prompts[0].guardedThumbnailIconic);
  EXPECT_EQ(desk.window(w).visibility, Visibility::Normal);
  EXPECT_FALSE(desk.window(w).iconicThumbnail);
  EXPECT_EQ(record(i).unlockedAt(), desk.clock);
}

// As in the check, the first lock that matches decides: while it is open the
// window is the user's, whatever a later lock says.
TEST_F(GateTest, AnOpenFirstMatchKeepsTheWindowFromALaterLockedOne) {
  const std::uint32_t a = addLock({"Report", "", "a"});
  addLock({"Rep*", "", "b", /*wildcard=*/true});
  record(a).setUnlockedAt(desk.clock - 5);
  const WindowRef w = desk.addWindow("Report");
  holdBackWindow(gate, desk, w);
  EXPECT_TRUE(commands(w).empty());

  record(a).setUnlockedAt(0);
  holdBackWindow(gate, desk, w);
  EXPECT_EQ(commands(w), (Commands{TakeAway}));
}

// The active window gives the activation away as it goes, so coming back
// (a plain restore from its button) is an activation that meets the check.
TEST_F(GateTest, TheActiveWindowLosesTheActivationAsItIsTakenAway) {
  const std::uint32_t i = addLock({"Payroll", "", "secret"});
  record(i).setUnlockedAt(desk.clock - 1);
  const WindowRef w = desk.addWindow("Payroll");
  ASSERT_EQ(activate(w), Verdict::Pass);  // open: it becomes the active window
  ASSERT_EQ(desk.activeWindow(), w);
  record(i).setUnlockedAt(0);  // Lock All Now

  holdBackWindow(gate, desk, w);
  EXPECT_EQ(desk.activeWindow(), kNoWindow);
  EXPECT_EQ(desk.window(w).visibility, Visibility::Minimized);
}

// While its prompt is up, a sweep leaves the prompt alone (it answers the
// challenge), the hidden guarded window stays hidden, and another window of
// the same lock goes.
TEST_F(GateTest, ASweepDuringAPromptLeavesThePromptAndItsHiddenWindow) {
  addLock({"Payroll", "", "secret"});
  const WindowRef guarded = desk.addWindow("Payroll");
  const WindowRef other = desk.addWindow("Payroll");
  WindowRef prompt = kNoWindow;
  desk.user
      .meanwhile([&] {
        prompt = desk.activeWindow();
        holdBackWindow(gate, desk, prompt);
        holdBackWindow(gate, desk, guarded);
        holdBackWindow(gate, desk, other);
        EXPECT_EQ(desk.window(guarded).visibility, Visibility::Hidden);
      })
      .entersPassword("secret");

  EXPECT_EQ(activate(guarded), Verdict::Pass);
  ASSERT_EQ(desk.prompts.size(), 1u);
  EXPECT_EQ(prompt, desk.prompts[0].promptWindow);
  EXPECT_TRUE(desk.prompts[0].messageBoxes.empty());
  EXPECT_EQ(desk.prompts[0].result, PasswordAccepted) << "the prompt stayed up and took the password";
  EXPECT_EQ(commands(guarded), (Commands{Hide, Restore}));
  EXPECT_EQ(commands(other), (Commands{TakeAway}));
}

// A table that stays busy for the whole wait: the window matched an enabled
// lock, so it goes, as an activation would be refused; nothing is written.
TEST_F(GateTest, AStuckTableStillTakesTheMatchingWindowAway) {
  const std::uint32_t i = addLock({"Payroll", "", "secret"});
  record(i).setUnlockedAt(desk.clock - 10);
  const WindowRef w = desk.addWindow("Payroll");
  kernel.setTimingOut(kTableMutexName, true);

  holdBackWindow(gate, desk, w);
  EXPECT_EQ(commands(w), (Commands{TakeAway}));
  EXPECT_EQ(record(i).unlockedAt(), desk.clock - 10);
}

}  // namespace
}  // namespace gatetest
}  // namespace vk
