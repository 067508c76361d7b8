#include "manager/password/change_password_wizard.h"

#include <cstring>

#include "manager/password/wrong_guess_delay.h"
#include "manager/store/database_file.h"
#include "manager/store/database_sync.h"

namespace vk {
namespace {

constexpr unsigned kWarningBox = kBoxOk | kBoxIconWarning;
constexpr int kTextSize = static_cast<int>(kTypedTextCapacity);

}  // namespace

bool ChangeChoicePage::onInit(DialogView& page, WizardFrame& frame) {
  frame.center();
  page.setChecked(kIdRememberPasswordRadio, true);
  return true;
}

WizardButtons ChangeChoicePage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::NextOnly;
}

int ChangeChoicePage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  return page.isChecked(kIdRememberPasswordRadio) ? kPageChangeCurrent : kPageDefault;
}

bool ChangeQuestionPage::onInit(DialogView& page, WizardFrame& frame) {
  frame.center();
  page.setItemText(kIdSecretQuestionBox, context_.store.settings.secretQuestion);
  return true;
}

WizardButtons ChangeQuestionPage::showWait(DialogView& page) {
  const bool waiting = showGuessWait(context_.store.wrongGuesses, page, kIdAnswerWaitNotice);
  return waiting ? WizardButtons::None : WizardButtons::NextOnly;
}

bool ChangeQuestionPage::onTimer(DialogView& page, WizardFrame& frame, unsigned timerId) {
  if (timerId != kGuessWaitTimerId) return false;
  frame.setButtons(showWait(page));
  return true;
}

WizardButtons ChangeQuestionPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)frame;
  // A wrong password at the gate counts here too.
  return showWait(page);
}

int ChangeQuestionPage::onNext(DialogView& page, WizardFrame& frame) {
  WrongGuessDelay* delay = context_.store.wrongGuesses;
  // Next is off while the wait runs; Enter or another program's message may
  // still bring it here.
  if (delay != nullptr && delay->millisecondsLeft() > 0) return kPageStay;
  MessageBoxes& boxes = context_.store.messageBoxes;
  char answer[kTypedTextCapacity];
  page.getItemText(kIdSecretAnswerBox, answer, kTextSize);
  if (answer[0] == '\0') {
    boxes.show(kTypeAnswerShortText, kInvalidAnswerCaption, kWarningBox);
    page.setFocus(kIdSecretAnswerBox);
    return kPageStay;
  }
  const bool right = answerDigestOf(answer) == context_.store.settings.secretAnswerDigest;
  wipeSecret(answer, sizeof answer);
  if (!right) {
    boxes.show(kWrongAnswerText, kInvalidAnswerCaption, kWarningBox);
    page.setFocus(kIdSecretAnswerBox);
    page.setItemText(kIdSecretAnswerBox, "");
    // Counted from when the box is closed: the wait is what the user sees.
    if (delay != nullptr) delay->wrongGuess(Guess::Answer);
    frame.setButtons(showWait(page));
    return kPageStay;
  }
  if (delay != nullptr) delay->rightGuess();
  // Past the current password: the answer is the proof.
  return kPageChangeNewPassword;
}

bool ChangeCurrentPasswordPage::onInit(DialogView& page, WizardFrame& frame) {
  (void)page;
  frame.center();
  return true;
}

WizardButtons ChangeCurrentPasswordPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::NextOnly;
}

int ChangeCurrentPasswordPage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  char password[kTypedTextCapacity];
  page.getItemText(kIdSystemPasswordBox, password, kTextSize);
  if (password[0] == '\0') {
    page.messageBox(kEnterPasswordText, kPasswordErrorCaption, kWarningBox);
    page.setFocus(kIdSystemPasswordBox);
    return kPageStay;
  }
  const bool right = passwordMatches(password, context_.store.settings.systemPasswordDigest);
  wipeSecret(password, sizeof password);
  if (!right) {
    context_.store.messageBoxes.show(kWrongPasswordText, kInvalidPasswordCaption, kWarningBox);
    page.setFocus(kIdSystemPasswordBox);
    page.setItemText(kIdSystemPasswordBox, "");
    return kPageStay;
  }
  return kPageDefault;
}

WizardButtons ChangeNewPasswordPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::NextOnly;
}

int ChangeNewPasswordPage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  return takeNewPassword(page, context_.store.messageBoxes, context_.state.newPasswordText);
}

WizardButtons ChangeRetypePage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::BackNext;
}

int ChangeRetypePage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  return checkRetypedPassword(page, context_.state.newPasswordText, kPageChangeNewPassword);
}

WizardButtons ChangeNewQuestionPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::BackNext;
}

int ChangeNewQuestionPage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  return takeSecretQuestion(page, context_.state.pendingQuestion);
}

WizardButtons ChangeNewAnswerPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::BackNext;
}

int ChangeNewAnswerPage::onNext(DialogView& page, WizardFrame& frame) {
  (void)frame;
  return takeSecretAnswer(page, context_.state.pendingAnswerDigest);
}

WizardButtons ChangeConfirmPage::onSetActive(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  return WizardButtons::BackFinish;
}

bool ChangeConfirmPage::onFinish(DialogView& page, WizardFrame& frame) {
  (void)page;
  (void)frame;
  ManagerStore& store = context_.store;
  // On top of what another session's manager saved meanwhile.
  takeOverSavedChanges(store);
  setSecretQuestion(store.settings, context_.state.pendingQuestion);
  store.settings.secretAnswerDigest = context_.state.pendingAnswerDigest;
  store.settings.systemPasswordDigest = digestOf(context_.state.newPasswordText);
  saveStoreOrReport(store);
  return true;
}

ChangePasswordWizard::ChangePasswordWizard(PasswordWizardState& state, ManagerStore& store)
    : context_{state, store},
      pages_{&choice_, &question_, &current_, &newPassword_, &retype_, &newQuestion_, &newAnswer_,
             &confirm_} {}

void runChangePasswordWizard(ManagerStore& store, WizardRunner& runner, int startIndex,
                             WindowRef owner) {
  PasswordWizardState state;
  {
    ChangePasswordWizard wizard(state, store);
    runner.run(wizard.pages(), startIndex, owner);
  }
  state.wipe();
}

}  // namespace vk
