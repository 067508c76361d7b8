#include "manager/shell/password_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gate/window_guard.h"
#include "manager/password/change_password_wizard.h"
#include "manager/password/wrong_guess_delay.h"
#include "tests/fakes/fake_wizard.h"
#include "tests/unit/shell/shell_test_support.h"

namespace vk {
namespace {

using shelltest::ManagerWindowTest;

class PasswordGateTest : public ManagerWindowTest {
 protected:
  PasswordGate gate{store, world.dialogs};
  fakes::RunningDialog dialog{gate};
};

TEST_F(PasswordGateTest, ComesToTheFrontWithTheFocusOnAHiddenPasswordField) {
  EXPECT_FALSE(gate.onInit(dialog)) << "the focus is set by hand";
  EXPECT_EQ(1, dialog.foregroundCalls);
  EXPECT_EQ(kGatePasswordEditId, dialog.focus());
  EXPECT_EQ('*', dialog.passwordChar(kGatePasswordEditId));
}

TEST_F(PasswordGateTest, AcceptsOnlyTheExactBytesOfTheSystemPassword) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"system", true}, {"System", false}, {"SYSTEM", false},
               {"system ", false}, {"", false}, {"sys", false}};
  for (const auto& c : cases) {
    fakes::RunningDialog d(gate);
    gate.onInit(d);
    d.type(kGatePasswordEditId, c.typed);
    EXPECT_TRUE(d.press(kIdOk));
    EXPECT_EQ(c.accepted, d.ended()) << c.typed;
    EXPECT_EQ(c.accepted ? PasswordAccepted : 0, d.result()) << c.typed;
  }
}

TEST_F(PasswordGateTest, AWrongPasswordSaysSoEmptiesTheFieldAndAsksAgain) {
  gate.onInit(dialog);
  dialog.type(kGatePasswordEditId, "guess");
  dialog.setFocus(kIdOk);  // the user clicked OK
  dialog.press(kIdOk);
  EXPECT_FALSE(dialog.ended());
  ASSERT_EQ(1u, dialog.messageBoxes().size());
  EXPECT_EQ("The password you entered is not correct.\nPlease try again.",
            dialog.messageBoxes()[0].text);
  EXPECT_EQ("Invalid Password", dialog.messageBoxes()[0].caption);
  EXPECT_EQ(kBoxOk | kBoxIconWarning, dialog.messageBoxes()[0].style);
  EXPECT_EQ("", dialog.itemText(kGatePasswordEditId));
  EXPECT_EQ(kGatePasswordEditId, dialog.focus());

  for (int attempt = 0; attempt < 5; ++attempt) {  // no limit on attempts
    dialog.type(kGatePasswordEditId, "again");
    dialog.press(kIdOk);
  }
  dialog.type(kGatePasswordEditId, "system");
  dialog.press(kIdOk);
  EXPECT_EQ(PasswordAccepted, dialog.result());
}

TEST_F(PasswordGateTest, OnlyTheFirst255CharactersCount) {
  const std::string password255(255, 'a');
  settings.systemPasswordDigest = digestOf(password255.c_str());
  dialog.type(kGatePasswordEditId, password255 + "zzz");
  dialog.press(kIdOk);
  EXPECT_EQ(PasswordAccepted, dialog.result());

  const std::string password256(256, 'a');
  settings.systemPasswordDigest = digestOf(password256.c_str());
  fakes::RunningDialog longer(gate);
  longer.type(kGatePasswordEditId, password256);
  longer.press(kIdOk);
  EXPECT_FALSE(longer.ended()) << "the 256th character never reaches the comparison";
}

TEST_F(PasswordGateTest, CancelEndsWithZero) {
  dialog.press(kIdCancel);
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(0, dialog.result());
}

TEST_F(PasswordGateTest, LostPasswordRunsRecoveryAndThenTheNewPasswordOpens) {
  world.dialogs.changePasswordWizard = [](ManagerStore& s, int) {
    s.settings.systemPasswordDigest = digestOf("recovered");
  };
  gate.onInit(dialog);
  dialog.type(kGatePasswordEditId, "half-typed");
  world.log.events.clear();
  EXPECT_TRUE(dialog.press(kLostPasswordButtonId));
  EXPECT_EQ(std::vector<std::string>{"change-password wizard 1"}, world.log.events);
  EXPECT_EQ(std::vector<WindowRef>{kNoWindow}, world.dialogs.owners)
      << "from the gate, not from the manager window";
  EXPECT_FALSE(dialog.ended());
  EXPECT_EQ("half-typed", dialog.itemText(kGatePasswordEditId)) << "left as it was";

  dialog.type(kGatePasswordEditId, "recovered");
  dialog.press(kIdOk);
  EXPECT_EQ(PasswordAccepted, dialog.result());
}

TEST_F(PasswordGateTest, OtherCommandsAreLeftToTheSystem) {
  EXPECT_FALSE(gate.onCommand(dialog, kGatePasswordEditId, 0x300));  // EN_CHANGE
  EXPECT_FALSE(dialog.ended());
}

TEST_F(PasswordGateTest, AnswersTheOwnWindowChallenge) {
  EXPECT_TRUE(gate.answersChallenge());
  const struct {
    std::uint32_t w, l, answer;
  } cases[] = {{100, 7, 693}, {0, 1, 1}, {0xFFFFFFFFu, 2, 0x80000001u}, {100, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer, gate.onChallenge(c.w, c.l)) << c.w << "/" << c.l;
  }
}

// --- guessing slowed

// The gate as the running manager has it: wrong tries counted for its life.
class SlowedGateTest : public ManagerWindowTest {
 protected:
  SlowedGateTest() { store.wrongGuesses = &delay; }

  void wrongTry(fakes::RunningDialog& d) {
    d.type(kGatePasswordEditId, "guess");
    d.press(kIdOk);
  }
  // The clock moves on and the dialog's timer comes due.
  void wait(fakes::RunningDialog& d, std::uint64_t ms) {
    world.clock.steady += ms;
    d.tick();
  }

  WrongGuessDelay delay{world.clock};
  PasswordGate gate{store, world.dialogs};
  fakes::RunningDialog dialog{gate};
};

TEST_F(SlowedGateTest, AfterAWrongPasswordOkIsOffWithANoticeUntilTheWaitEnds) {
  gate.onInit(dialog);
  EXPECT_TRUE(dialog.itemEnabled(kIdOk));
  EXPECT_EQ("", dialog.itemText(kGateWaitNoticeId));

  wrongTry(dialog);
  ASSERT_EQ(1u, dialog.messageBoxes().size()) << "the wrong password is still reported first";
  EXPECT_FALSE(dialog.itemEnabled(kIdOk));
  EXPECT_EQ("Wrong password. Try again in 1 second.", dialog.itemText(kGateWaitNoticeId));
  EXPECT_EQ(kGatePasswordEditId, dialog.focus()) << "the user may type meanwhile";

  // A press that still arrives (Enter, another program) is no try at all.
  dialog.type(kGatePasswordEditId, "system");
  EXPECT_TRUE(dialog.press(kIdOk));
  EXPECT_FALSE(dialog.ended());
  EXPECT_EQ(1u, dialog.messageBoxes().size());

  wait(dialog, 999);
  EXPECT_FALSE(dialog.itemEnabled(kIdOk));
  wait(dialog, 1);
  EXPECT_TRUE(dialog.itemEnabled(kIdOk));
  EXPECT_EQ("", dialog.itemText(kGateWaitNoticeId));
  EXPECT_TRUE(dialog.runningTimers().empty());
  dialog.press(kIdOk);
  EXPECT_EQ(PasswordAccepted, dialog.result());
}

TEST_F(SlowedGateTest, EachWrongPasswordWaitsLongerAndTheNoticeCountsDown) {
  gate.onInit(dialog);
  const unsigned expected[] = {1, 2, 4, 8, 16, 30, 30};
  for (unsigned seconds : expected) {
    wrongTry(dialog);
    const std::string counted = std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
    EXPECT_EQ("Wrong password. Try again in " + counted, dialog.itemText(kGateWaitNoticeId));
    // Each second the notice says one less; OK only comes back at the end.
    for (unsigned left = seconds; left > 1; --left) {
      wait(dialog, 1000);
      EXPECT_FALSE(dialog.itemEnabled(kIdOk)) << seconds;
      EXPECT_EQ("Wrong password. Try again in " + std::to_string(left - 1) + (left == 2 ? " second." : " seconds."),
                dialog.itemText(kGateWaitNoticeId));
    }
    wait(dialog, 1000);
    EXPECT_TRUE(dialog.itemEnabled(kIdOk)) << seconds;
  }
}

// Closing the prompt and opening it again skips no wait, and the right
// password starts the count again.
TEST_F(SlowedGateTest, TheCountLastsAcrossOpeningsOfTheGate) {
  createWindow();
  world.dialogRunner.users.push_back([&](fakes::RunningDialog& d) {
    wrongTry(d);
    wait(d, 1000);
    wrongTry(d);  // a 2-second wait
    d.press(kIdCancel);
  });
  window.showGated(true);
  EXPECT_FALSE(world.frame.isVisible());

  world.clock.steady += 500;
  world.dialogRunner.users.push_back([&](fakes::RunningDialog& d) {
    EXPECT_FALSE(d.itemEnabled(kIdOk)) << "the wait went on while the prompt was closed";
    EXPECT_EQ("Wrong password. Try again in 2 seconds.", d.itemText(kGateWaitNoticeId));
    d.type(kGatePasswordEditId, "system");
    d.press(kIdOk);
    EXPECT_FALSE(d.ended());
    wait(d, 1500);
    EXPECT_TRUE(d.itemEnabled(kIdOk));
    d.press(kIdOk);
  });
  window.showGated(true);
  EXPECT_TRUE(world.frame.isVisible());

  window.onClose();
  world.dialogRunner.users.push_back([&](fakes::RunningDialog& d) {
    EXPECT_TRUE(d.itemEnabled(kIdOk));
    wrongTry(d);
    EXPECT_EQ("Wrong password. Try again in 1 second.", d.itemText(kGateWaitNoticeId))
        << "the right password started the count again";
  });
  window.showGated(true);
}

// Wrong passwords and wrong answers are one count: the recovery page opened
// from the gate waits out the gate's wait, and its wrong answer makes the
// gate wait longer.
TEST_F(SlowedGateTest, TheRecoveryPageSharesTheGatesCount) {
  fakes::FakeWizardFrame frame{world.log};
  fakes::FakeWizardRunner wizards{frame};
  world.dialogs.changePasswordWizard = [&](ManagerStore& s, int startIndex) {
    runChangePasswordWizard(s, wizards, startIndex);
  };
  setSecretQuestion(settings, "First pet?");
  settings.secretAnswerDigest = answerDigestOf("rex");

  gate.onInit(dialog);
  wrongTry(dialog);
  wizards.users.push_back([&](fakes::FakeWizard& w) {
    ASSERT_EQ(kPageChangeQuestion, w.current());
    EXPECT_EQ(WizardButtons::None, w.buttons());
    EXPECT_EQ("Wrong password. Try again in 1 second.", w.page(kPageChangeQuestion).itemText(kIdAnswerWaitNotice));
    world.clock.steady += 1000;
    w.tick();
    dialog.tick();  // the gate underneath counts on meanwhile
    EXPECT_EQ(WizardButtons::NextOnly, w.buttons());
    EXPECT_TRUE(dialog.itemEnabled(kIdOk));
    w.page(kPageChangeQuestion).setItemText(kIdSecretAnswerBox, "tom");
    w.next();
    EXPECT_EQ("Wrong answer. Try again in 2 seconds.", w.page(kPageChangeQuestion).itemText(kIdAnswerWaitNotice));
  });
  dialog.press(kLostPasswordButtonId);

  EXPECT_FALSE(dialog.itemEnabled(kIdOk));
  EXPECT_EQ("Wrong answer. Try again in 2 seconds.", dialog.itemText(kGateWaitNoticeId));
}

// --- showGated

fakes::FakeDialogRunner::User typesAndPressesOk(const char* password) {
  return [password](fakes::RunningDialog& d) {
    d.type(kGatePasswordEditId, password);
    d.press(kIdOk);
  };
}

TEST_F(ManagerWindowTest, ShowGatedShowsAHiddenWindowOnlyAfterTheSystemPassword) {
  createWindow();
  world.dialogRunner.users.push_back(typesAndPressesOk("system"));
  window.showGated(true);
  ASSERT_EQ(1u, world.dialogRunner.runs.size());
  EXPECT_EQ(kPasswordGateDialogId, world.dialogRunner.runs[0].resourceId);
  EXPECT_TRUE(world.frame.isVisible());
  EXPECT_EQ(1, world.frame.activations);
}

TEST_F(ManagerWindowTest, ShowGatedLeavesTheWindowHiddenWhenThePromptIsNotPassed) {
  createWindow();
  world.dialogRunner.users.push_back([](fakes::RunningDialog& d) {
    d.type(kGatePasswordEditId, "wrong");
    d.press(kIdOk);
    d.press(kIdCancel);
  });
  window.showGated(true);
  EXPECT_FALSE(world.frame.isVisible());
  EXPECT_EQ(0, world.frame.activations);
  EXPECT_EQ(1u, world.dialogRunner.runs[0].boxes.size());

  world.dialogRunner.failsToOpen = true;
  window.showGated(true);
  EXPECT_FALSE(world.frame.isVisible());
}

TEST_F(ManagerWindowTest, ShowGatedOnAVisibleWindowAsksNothing) {
  createWindow();
  world.frame.visible = true;
  world.frame.minimized = true;
  window.showGated(true);
  EXPECT_TRUE(world.dialogRunner.runs.empty());
  EXPECT_FALSE(world.frame.minimized) << "restored";
  EXPECT_EQ(1, world.frame.activations);
}

TEST_F(ManagerWindowTest, ShowGatedFalseHides) {
  createWindow();
  world.frame.visible = true;
  window.showGated(false);
  EXPECT_FALSE(world.frame.isVisible());
  EXPECT_TRUE(world.dialogRunner.runs.empty());
}

TEST_F(ManagerWindowTest, TheGateAsksAgainEveryTimeTheWindowWasHidden) {
  createWindow();
  world.dialogRunner.users.push_back(typesAndPressesOk("system"));
  world.dialogRunner.users.push_back(typesAndPressesOk("system"));
  window.showGated(true);
  window.onClose();
  window.showGated(true);
  EXPECT_EQ(2u, world.dialogRunner.runs.size());
  EXPECT_TRUE(world.frame.isVisible());
}

TEST_F(ManagerWindowTest, ASecondRequestWhileThePromptIsUpBringsThatPromptToTheFront) {
  createWindow();
  int foregroundBefore = -1;
  int foregroundAfter = -1;
  world.dialogRunner.users.push_back([&](fakes::RunningDialog& d) {
    foregroundBefore = d.foregroundCalls;
    window.showGated(true);  // another double-click on the icon, or a second copy, meanwhile
    foregroundAfter = d.foregroundCalls;
    d.type(kGatePasswordEditId, "system");
    d.press(kIdOk);
  });
  window.showGated(true);
  EXPECT_EQ(1u, world.dialogRunner.runs.size()) << "no second prompt";
  EXPECT_EQ(foregroundBefore + 1, foregroundAfter) << "the open prompt came to the front";
  EXPECT_TRUE(world.frame.isVisible());

  // Once the prompt is gone, a request asks anew.
  window.onClose();
  window.showGated(true);
  EXPECT_EQ(2u, world.dialogRunner.runs.size());
}

TEST_F(ManagerWindowTest, OpenCreatesAMissingWindowBeforeTheGate) {
  world.dialogRunner.users.push_back(typesAndPressesOk("system"));
  window.open();
  EXPECT_EQ(1, world.frame.createCalls);
  EXPECT_TRUE(world.frame.isVisible());

  window.onClose();
  world.dialogRunner.users.push_back(typesAndPressesOk("system"));
  window.open();
  EXPECT_EQ(1, world.frame.createCalls) << "an existing window is reused";
  EXPECT_EQ(2u, world.dialogRunner.runs.size());
}

}  // namespace
}  // namespace vk
