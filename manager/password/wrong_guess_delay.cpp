#include "manager/password/wrong_guess_delay.h"

#include <cstdio>

namespace vk {

unsigned guessDelaySeconds(unsigned wrongGuesses) {
  if (wrongGuesses == 0) return 0;
  // Doubling from 1 second; the sixth would be 32, past the longest wait.
  if (wrongGuesses > 5) return kLongestGuessDelaySeconds;
  return 1u << (wrongGuesses - 1);
}

void WrongGuessDelay::wrongGuess(Guess kind) {
  if (wrongGuesses_ < 0xFFFFFFFFu) ++wrongGuesses_;
  lastWrong_ = kind;
  waitEnds_ = clock_.steadyMilliseconds() + 1000ull * guessDelaySeconds(wrongGuesses_);
}

void WrongGuessDelay::rightGuess() {
  wrongGuesses_ = 0;
  waitEnds_ = 0;
}

std::uint64_t WrongGuessDelay::millisecondsLeft() {
  const std::uint64_t now = clock_.steadyMilliseconds();
  return now < waitEnds_ ? waitEnds_ - now : 0;
}

bool showGuessWait(WrongGuessDelay* delay, DialogView& view, int noticeId) {
  const std::uint64_t left = delay != nullptr ? delay->millisecondsLeft() : 0;
  if (left == 0) {
    view.stopTimer(kGuessWaitTimerId);
    view.setItemText(noticeId, "");
    return false;
  }
  // Whole seconds, rounded up: "1 second" until the very end.
  const unsigned seconds = static_cast<unsigned>((left + 999) / 1000);
  const char* why = delay->lastWrong() == Guess::Answer ? kWrongAnswerWaitReason : kWrongPasswordWaitReason;
  char notice[96];
  std::snprintf(notice, sizeof notice, "%s Try again in %u second%s.", why, seconds,
                seconds == 1 ? "" : "s");
  view.setItemText(noticeId, notice);
  // Back when the count shows one second less, or the wait is over.
  const std::uint64_t untilChange = left % 1000 != 0 ? left % 1000 : 1000;
  view.startTimer(kGuessWaitTimerId, static_cast<unsigned>(untilChange));
  return true;
}

}  // namespace vk
