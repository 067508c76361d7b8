// Guessing slowed: after each wrong system password at the gate and each
// wrong secret answer in the recovery wizard the next try waits, 1 second
// after the first, then 2, 4, 8, 16 and from the sixth on 30. Both kinds
// count together, for as long as the manager runs: either one leads to the
// same place (the manager, or a new system password), so switching between
// them must not start the count again. The right password or answer does.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/dialog_view.h"

namespace vk {

constexpr unsigned kLongestGuessDelaySeconds = 30;
// The timer a dialog counts the wait down with; the gate and the recovery
// page have no other.
constexpr unsigned kGuessWaitTimerId = 1;

// What was guessed wrong last; the notice names it.
enum class Guess { Password, Answer };
constexpr const char* kWrongPasswordWaitReason = "Wrong password.";
constexpr const char* kWrongAnswerWaitReason = "Wrong answer.";

// The wait after this many wrong tries in a row (0 after none).
unsigned guessDelaySeconds(unsigned wrongGuesses);

class WrongGuessDelay {
 public:
  explicit WrongGuessDelay(Clock& clock) : clock_(clock) {}
  WrongGuessDelay(const WrongGuessDelay&) = delete;
  WrongGuessDelay& operator=(const WrongGuessDelay&) = delete;

  // A wrong try: the wait for the next one starts now.
  void wrongGuess(Guess kind);
  // The right password or answer: the count starts again, no wait.
  void rightGuess();
  // What is left of the wait; 0 when the next try may come.
  std::uint64_t millisecondsLeft();
  unsigned wrongGuesses() const { return wrongGuesses_; }
  Guess lastWrong() const { return lastWrong_; }

 private:
  Clock& clock_;
  unsigned wrongGuesses_ = 0;
  Guess lastWrong_ = Guess::Password;
  std::uint64_t waitEnds_ = 0;  // on the clock's steady count
};

// The wait as a dialog shows it: "Wrong password. Try again in N seconds."
// (or "Wrong answer. ...", after whichever came last) in the notice while
// waiting, the timer kGuessWaitTimerId set for when N changes or the wait
// ends; an empty notice and no timer otherwise. No delay (a store not run by
// the manager): never waits. True while waiting; the caller switches its OK
// or Next off then.
bool showGuessWait(WrongGuessDelay* delay, DialogView& view, int noticeId);

}  // namespace vk
