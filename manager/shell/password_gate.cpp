#include "manager/shell/password_gate.h"

#include "common/password_digest.h"
#include "gate/window_guard.h"
#include "manager/password/wrong_guess_delay.h"

namespace vk {

PasswordGate::PasswordGate(ManagerStore& store, ManagerDialogs& dialogs)
    : store_(store), dialogs_(dialogs) {}

bool PasswordGate::onInit(DialogView& view) {
  view_ = &view;
  view.bringToForeground();
  view.setFocus(kGatePasswordEditId);
  view.setPasswordChar(kGatePasswordEditId, '*');
  // The count outlives the prompt: closing and opening it again skips no wait.
  showWait(view);
  return false;
}

void PasswordGate::showWait(DialogView& view) {
  view.enableItem(kIdOk, !showGuessWait(store_.wrongGuesses, view, kGateWaitNoticeId));
}

bool PasswordGate::onTimer(DialogView& view, unsigned timerId) {
  if (timerId != kGuessWaitTimerId) return false;
  showWait(view);
  return true;
}

bool PasswordGate::onCommand(DialogView& view, int id, int notifyCode) {
  (void)notifyCode;
  switch (id) {
    case kIdOk: {
      // OK is off while the wait runs; Enter or another program's message
      // may still bring it here.
      if (store_.wrongGuesses != nullptr && store_.wrongGuesses->millisecondsLeft() > 0) return true;
      // Wiped on the way out, whatever the outcome.
      SecretText<kGatePasswordBufferSize> typed;
      view.getItemText(kGatePasswordEditId, typed.text, kGatePasswordBufferSize);
      // The digest of the exact bytes: another letter case is another password.
      if (passwordMatches(typed.text, store_.settings.systemPasswordDigest)) {
        if (store_.wrongGuesses != nullptr) store_.wrongGuesses->rightGuess();
        view.endDialog(PasswordAccepted);
        return true;
      }
      view.messageBox(kGateWrongPasswordText, kGateWrongPasswordCaption, kBoxOk | kBoxIconWarning);
      view.setItemText(kGatePasswordEditId, "");
      view.setFocus(kGatePasswordEditId);
      // Counted from when the box is closed: the wait is what the user sees.
      if (store_.wrongGuesses != nullptr) store_.wrongGuesses->wrongGuess(Guess::Password);
      showWait(view);
      return true;
    }
    case kIdCancel:
      view.endDialog(0);
      return true;
    case kLostPasswordButtonId:
      // The prompt stays as it was; the user then types the password valid now.
      dialogs_.runChangePasswordWizard(store_, kRecoveryStartPage, kNoWindow);
      // A wrong answer there holds back the next password here too.
      showWait(view);
      return true;
    default:
      return false;
  }
}

void PasswordGate::bringToFront() {
  if (view_ != nullptr) view_->bringToForeground();
}

std::uint32_t PasswordGate::onChallenge(std::uint32_t wParam, std::uint32_t lParam) {
  return challengeAnswer(wParam, lParam);
}

}  // namespace vk
