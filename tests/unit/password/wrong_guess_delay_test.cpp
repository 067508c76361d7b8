#include "manager/password/wrong_guess_delay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_dialog_view.h"

namespace vk {
namespace {

constexpr int kNotice = 77;

TEST(GuessDelay, DoublesFromOneSecondUpToThirty) {
  const struct {
    unsigned wrongGuesses;
    unsigned seconds;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 30}, {7, 30}, {40, 30}, {0xFFFFFFFFu, 30}};
  for (const auto& c : cases) EXPECT_EQ(c.seconds, guessDelaySeconds(c.wrongGuesses)) << c.wrongGuesses;
}

TEST(GuessDelay, EachWrongGuessWaitsLongerUntilTheRightOne) {
  fakes::FakeClock clock;
  WrongGuessDelay delay(clock);
  EXPECT_EQ(0u, delay.millisecondsLeft()) << "nothing to wait for at first";

  delay.wrongGuess(Guess::Password);
  EXPECT_EQ(1000u, delay.millisecondsLeft());
  clock.steady += 400;
  EXPECT_EQ(600u, delay.millisecondsLeft());
  clock.steady += 600;
  EXPECT_EQ(0u, delay.millisecondsLeft());

  delay.wrongGuess(Guess::Password);
  EXPECT_EQ(2000u, delay.millisecondsLeft()) << "the second wrong try waits twice as long";
  EXPECT_EQ(2u, delay.wrongGuesses());

  delay.rightGuess();
  EXPECT_EQ(0u, delay.millisecondsLeft());
  EXPECT_EQ(0u, delay.wrongGuesses());
  delay.wrongGuess(Guess::Password);
  EXPECT_EQ(1000u, delay.millisecondsLeft()) << "the right one started the count again";
}

// The wall clock may be set back or forward meanwhile: the wait does not care.
TEST(GuessDelay, TheWallClockDoesNotShortenTheWait) {
  fakes::FakeClock clock;
  WrongGuessDelay delay(clock);
  delay.wrongGuess(Guess::Password);
  delay.wrongGuess(Guess::Password);
  clock.time += 3600;
  EXPECT_EQ(2000u, delay.millisecondsLeft());
}

TEST(GuessWaitNotice, SaysWhyAndHowLongAndComesBackWhenTheCountChanges) {
  const struct {
    std::uint64_t left;
    const char* notice;
    unsigned timerMs;
  } cases[] = {
      {1000, "Wrong answer. Try again in 1 second.", 1000},
      {1, "Wrong answer. Try again in 1 second.", 1},
      {1001, "Wrong answer. Try again in 2 seconds.", 1},
      {1500, "Wrong answer. Try again in 2 seconds.", 500},
      {30000, "Wrong answer. Try again in 30 seconds.", 1000},
  };
  for (const auto& c : cases) {
    fakes::FakeClock clock;
    WrongGuessDelay delay(clock);
    for (int i = 0; i < 6; ++i) delay.wrongGuess(Guess::Answer);  // a 30-second wait
    clock.steady += 30000 - c.left;
    fakes::FakeDialogView view;
    EXPECT_TRUE(showGuessWait(&delay, view, kNotice)) << c.left;
    EXPECT_EQ(c.notice, view.itemText(kNotice)) << c.left;
    ASSERT_EQ(1u, view.runningTimers().count(kGuessWaitTimerId)) << c.left;
    EXPECT_EQ(c.timerMs, view.runningTimers().at(kGuessWaitTimerId)) << c.left;
  }
}

// One count for both kinds; the notice names the one that came last.
TEST(GuessWaitNotice, NamesTheLastWrongGuess) {
  fakes::FakeClock clock;
  WrongGuessDelay delay(clock);
  fakes::FakeDialogView view;
  delay.wrongGuess(Guess::Answer);
  showGuessWait(&delay, view, kNotice);
  EXPECT_EQ("Wrong answer. Try again in 1 second.", view.itemText(kNotice));
  clock.steady += 1000;
  delay.wrongGuess(Guess::Password);
  showGuessWait(&delay, view, kNotice);
  EXPECT_EQ("Wrong password. Try again in 2 seconds.", view.itemText(kNotice));
}

TEST(GuessWaitNotice, IsEmptiedAndItsTimerStoppedWhenTheWaitIsOver) {
  fakes::FakeClock clock;
  WrongGuessDelay delay(clock);
  delay.wrongGuess(Guess::Password);
  fakes::FakeDialogView view;
  ASSERT_TRUE(showGuessWait(&delay, view, kNotice));
  clock.steady += 1000;
  EXPECT_FALSE(showGuessWait(&delay, view, kNotice));
  EXPECT_EQ("", view.itemText(kNotice));
  EXPECT_TRUE(view.runningTimers().empty());

  // A store the manager does not run has no delay: never a wait.
  fakes::FakeDialogView other;
  other.setItemText(kNotice, "left over");
  EXPECT_FALSE(showGuessWait(nullptr, other, kNotice));
  EXPECT_EQ("", other.itemText(kNotice));
}

}  // namespace
}  // namespace vk
