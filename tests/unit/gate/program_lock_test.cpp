// The check with the wide table: program locks, and titles in any language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/wide_table.h"
#include "tests/unit/gate/gate_fixture.h"

namespace vk {
namespace gatetest {
namespace {

constexpr const char16_t* kNotepad = u"C:\\windows\\system32\\notepad.exe";

class WideGateTest : public GateTest {
 protected:
  WideGateTest() { EXPECT_TRUE(wide.open(kernel)); }
  ~WideGateTest() override { wide.close(); }

  // The manager's append: the ANSI record, then its wide record, then both counts.
  std::uint32_t addWideLock(const LockSpec& spec, LockKind kind, const std::u16string& title,
                            const std::u16string& program, const std::u16string& cls = u"") {
    const std::uint32_t i = addLock(spec);
    WideRecord r = emptyWideRecord();
    r.kind = static_cast<std::uint16_t>(kind);
    setWideTitle(r, title.data(), title.size());
    setWideClass(r, cls.data(), cls.size());
    setWideProgram(r, program.data(), program.size());
    anchorTo(r, manager.record(i));
    *wide.record(i) = r;
    wide.stamp();
    wide.setRecordCount(i + 1);
    return i;
  }
  std::uint32_t addProgramLock(const std::u16string& program, const std::u16string& title = u"",
                               bool wildcard = false) {
    LockSpec spec("C:\\windows\\system32\\notepad.exe");
    spec.wildcard = wildcard;
    return addWideLock(spec, LockKind::Program, title, program);
  }

  WideTableView wide;
};

TEST_F(WideGateTest, AProgramLockGuardsEveryWindowOfItsProgramWhateverItsTitle) {
  desk.programPath = kNotepad;
  addProgramLock(u"*\\NOTEPAD.EXE");
  const WindowRef first = desk.addWindow("Untitled - Notepad", "Notepad");
  const WindowRef second = desk.addWindow("notes.txt - Notepad", "Notepad");
  desk.user.pressesCancel().pressesCancel();

  EXPECT_EQ(activate(first), Verdict::HoldBack);
  EXPECT_EQ(activate(second), Verdict::HoldBack);
  EXPECT_EQ(desk.prompts.size(), 2u);
  EXPECT_EQ(commands(first), (Commands{Hide, Minimize}));
}

TEST_F(WideGateTest, AProgramLockStillHoldsAWindowThatRetitlesItself) {
  // The known limit of a title lock (the program renames its window out of
  // the lock's reach) does not apply: the program is what is locked.
  desk.programPath = kNotepad;
  addProgramLock(u"*\\notepad.exe");
  const WindowRef w = desk.addWindow("Untitled - Notepad", "Notepad");
  desk.user.entersPassword("secret");
  ASSERT_EQ(activate(w), Verdict::Pass);  // opened by its password
  desk.clock += 301;                      // the re-lock period has run out
  desk.user.pressesCancel();

  EXPECT_EQ(desk.retitle(w, "Something else entirely"), Verdict::HoldBack);
  ASSERT_EQ(desk.prompts.size(), 2u);
  EXPECT_EQ(desk.prompts[1].title, "Something else entirely");
}

TEST_F(WideGateTest, OtherProgramsAreLeftAloneWithoutChallenge) {
  desk.programPath = u"C:\\windows\\system32\\winemine.exe";
  addProgramLock(u"*\\notepad.exe");
  const WindowRef w = desk.addWindow("Untitled - Notepad", "Notepad");
  EXPECT_EQ(activate(w), Verdict::Pass);
  EXPECT_EQ(desk.retitle(w, "Minesweeper"), Verdict::Pass);
  EXPECT_TRUE(desk.challenges.empty());
  EXPECT_TRUE(commands(w).empty());
}

TEST_F(WideGateTest, TheProgramIsLearnedOncePerProcessNotPerActivation) {
  desk.programPath = kNotepad;
  addProgramLock(u"*\\other.exe");
  const WindowRef a = desk.addWindow("a");
  const WindowRef b = desk.addWindow("b");
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(activate(a), Verdict::Pass);
    ASSERT_EQ(activate(b), Verdict::Pass);
    ASSERT_EQ(desk.retitle(a, "c" + std::to_string(k)), Verdict::Pass);
  }
  EXPECT_EQ(desk.programPathQueries, 1);
}

TEST_F(WideGateTest, AProgramLockWithATitleFiltersByIt) {
  desk.programPath = kNotepad;
  addProgramLock(u"*\\notepad.exe", u"*secret*", true);
  const WindowRef plans = desk.addWindow("my secret plans - Notepad", "Notepad");
  const WindowRef shopping = desk.addWindow("shopping - Notepad", "Notepad");
  desk.user.pressesCancel();
  EXPECT_EQ(activate(shopping), Verdict::Pass);
  EXPECT_EQ(activate(plans), Verdict::HoldBack);
}

TEST_F(WideGateTest, TitlesOutsideTheCodePageAreToldApart) {
  // Both read "???" in a Western code page: the ANSI record cannot tell them apart.
  addWideLock(LockSpec("???"), LockKind::Window, u"日本語", u"");
  const WindowRef japanese = desk.addWideWindow(u"日本語");
  const WindowRef chinese = desk.addWideWindow(u"中文字");
  ASSERT_EQ(desk.window(chinese).title, "???");
  desk.user.pressesCancel();

  EXPECT_EQ(activate(chinese), Verdict::Pass);
  EXPECT_TRUE(desk.challenges.empty());
  EXPECT_EQ(activate(japanese), Verdict::HoldBack);
  EXPECT_EQ(desk.prompts.size(), 1u);
}

TEST_F(WideGateTest, AnEmojiTitleIsOneCharacterForTheWildcards) {
  addWideLock(LockSpec("Party ?*", "", "secret", true), LockKind::Window, u"Party ? - *", u"");
  const WindowRef party = desk.addWideWindow(u"Party \U0001F389 - Browser");
  const WindowRef other = desk.addWideWindow(u"Party \U0001F389\U0001F389 - Browser");
  desk.user.pressesCancel();
  EXPECT_EQ(activate(other), Verdict::Pass);
  EXPECT_EQ(activate(party), Verdict::HoldBack);
}

TEST_F(WideGateTest, CaseIsFoldedBeyondAscii) {
  addWideLock(LockSpec("?????"), LockKind::Window, u"ΣΟΦΊΑ", u"");
  const WindowRef w = desk.addWideWindow(u"σοφία");
  desk.user.pressesCancel();
  EXPECT_EQ(activate(w), Verdict::HoldBack);
}

TEST_F(WideGateTest, AWideTableOutOfStepIsNotTrustedAndTheAnsiRecordsDecide) {
  // A manager that keeps only the ANSI table (or a read between the
  // manager's two writes): the counts disagree.
  desk.programPath = kNotepad;
  addProgramLock(u"*\\notepad.exe");
  addLock({"Payroll"});  // no wide record: the wide count stays at 1
  const WindowRef notes = desk.addWindow("Untitled - Notepad");
  const WindowRef payroll = desk.addWindow("Payroll");
  desk.user.pressesCancel();
  EXPECT_EQ(activate(notes), Verdict::Pass);  // the ANSI record 0 names no such title
  EXPECT_EQ(activate(payroll), Verdict::HoldBack);
}

TEST_F(WideGateTest, AWideRecordThatIsNotItsAnsiRecordsOwnIsNotTrusted) {
  // Record 0 rewritten by a writer of the ANSI table alone (an older
  // manager, a record left from an earlier session): the counts still agree,
  // but the wide record is another lock's. The ANSI record decides.
  addWideLock(LockSpec("Payroll"), LockKind::Window, u"Payroll", u"");
  std::strcpy(record(0).title(), "Budget");
  const WindowRef payroll = desk.addWindow("Payroll");
  const WindowRef budget = desk.addWindow("Budget");
  desk.user.pressesCancel();
  EXPECT_EQ(activate(payroll), Verdict::Pass);
  EXPECT_TRUE(desk.challenges.empty());
  EXPECT_EQ(activate(budget), Verdict::HoldBack);
  EXPECT_EQ(desk.prompts.size(), 1u);
}

TEST_F(WideGateTest, AWindowOfAnotherProcessIsJudgedByItsOwnProgram) {
  desk.programPath = u"C:\\windows\\explorer.exe";
  addProgramLock(u"*\\notepad.exe");
  const WindowRef theirs = desk.addWindow("Untitled - Notepad", "Notepad");
  desk.window(theirs).otherProcess = true;
  desk.window(theirs).program = kNotepad;
  const WindowRef mine = desk.addWindow("Untitled - Notepad", "Notepad");
  desk.window(mine).otherProcess = true;
  desk.window(mine).program = u"C:\\windows\\regedit.exe";

  EXPECT_EQ(activate(theirs), Verdict::HoldBack);  // refused, never acted on from here
  EXPECT_TRUE(commands(theirs).empty());
  EXPECT_EQ(activate(mine), Verdict::Pass);
}

}  // namespace
}  // namespace gatetest
}  // namespace vk
