#include "manager/shell/options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/shell/startup_places.h"
#include "manager/store/database_file.h"
#include "tests/fakes/fake_dialog_runner.h"
#include "tests/unit/store/store_test_support.h"

namespace vk {
namespace {

using fakes::RunningDialog;

// One place of the Run value as the registry keeps it. The machine's place
// cannot be written by a manager that is not elevated; reading it always works.
class FakeRunValue : public RunValue {
 public:
  bool holds() override { return present; }
  bool write() override {
    ++writes;
    if (!writable) return false;
    present = true;
    return true;
  }
  bool erase() override {
    ++erases;
    if (!present) return true;
    if (!writable) return false;
    present = false;
    return true;
  }

  bool present = false;
  bool writable = true;
  int writes = 0;
  int erases = 0;
};

class OptionsDialogTest : public storetest::StoreTest {
 protected:
  // One run of the dialog, driven by `user`.
  const fakes::DialogRun& run(const fakes::FakeDialogRunner::User& user) {
    runner.users.push_back(user);
    runOptionsDialog(store, startup, runner, kNoWindow);
    return runner.runs.back();
  }

  bool savedFlag() {
    ManagerSettings reread;
    const storetest::Bytes& image = files.files.at(vk2Path());
    decodeDatabase(image.data(), image.size(), reread, table);
    return reread.shutDownAtLogOff;
  }

  // The two places as the real manager combines them.
  void places(bool machinePresent, bool userPresent, bool machineWritable,
              bool userWritable = true) {
    machine = FakeRunValue();
    user = FakeRunValue();
    machine.present = machinePresent;
    machine.writable = machineWritable;
    user.present = userPresent;
    user.writable = userWritable;
  }

  FakeRunValue machine;
  FakeRunValue user;
  StartupPlaces startup{machine, user};
  fakes::FakeDialogRunner runner;
};

TEST_F(OptionsDialogTest, OpensDialog154WithTheBoxesShowingTheCurrentSettings) {
  struct Case {
    bool machinePresent;
    bool userPresent;
    bool machineWritable;
    bool flag;
    bool startChecked;
  };
  const Case cases[] = {{false, false, true, false, false},
                        {true, false, true, false, true},
                        {false, false, true, true, false},
                        {true, false, true, true, true},
                        // Not elevated: the installer's value still shows.
                        {true, false, false, true, true},
                        {false, true, false, false, true},
                        {true, true, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machinePresent << c.userPresent << c.machineWritable
                                    << c.flag);
    places(c.machinePresent, c.userPresent, c.machineWritable);
    settings.shutDownAtLogOff = c.flag;
    const fakes::DialogRun& r = run([&](RunningDialog& d) {
      EXPECT_EQ(c.startChecked, d.isChecked(kIdStartWithWindowsCheck));
      EXPECT_EQ(c.flag, d.isChecked(kIdShutDownAtLogOffCheck));
    });
    EXPECT_EQ(kOptionsDialogId, r.resourceId);
  }
}

// OK always rewrites or removes the value according to the first box, sets
// the flag from the second, and saves. A manager that is not elevated cannot
// write the machine's value and keeps the user's instead.
TEST_F(OptionsDialogTest, OkAppliesBothBoxesAndSaves) {
  struct Case {
    const char* name;
    bool machinePresent;
    bool userPresent;
    bool machineWritable;
    bool userWritable;
    bool checkStart;
    bool checkLogOff;
    bool machineAfter;
    bool userAfter;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"set, elevated", false, false, true, true, true, false, true, false, nullptr},
      {"rewritten although present", true, false, true, true, true, true, true, false, nullptr},
      {"elevated: the user's value gives way", false, true, true, true, true, false, true, false,
       nullptr},
      {"not elevated: the user's value", false, false, false, true, true, true, false, true,
       nullptr},
      {"not elevated, the installer's value is enough", true, false, false, true, true, false,
       true, false, nullptr},
      {"removed, elevated", true, true, true, true, false, true, false, false, nullptr},
      {"removed, not elevated", false, true, false, true, false, false, false, false, nullptr},
      {"nothing to remove, nothing said", false, false, false, true, false, false, false, false,
       nullptr},
      {"cannot be written anywhere: the user is told", false, false, false, false, true, true,
       false, false, kStartupEntryFailedText},
      {"the installer's value cannot be removed: the user is told", true, true, false, true,
       false, true, true, false, kStartupEntryStaysText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    places(c.machinePresent, c.userPresent, c.machineWritable, c.userWritable);
    settings.shutDownAtLogOff = !c.checkLogOff;
    files.replaceCalls = 0;
    const fakes::DialogRun& r = run([&](RunningDialog& d) {
      d.setChecked(kIdStartWithWindowsCheck, c.checkStart);
      d.setChecked(kIdShutDownAtLogOffCheck, c.checkLogOff);
      EXPECT_TRUE(d.press(kIdOk));
    });
    EXPECT_EQ(kOptionsConfirmed, r.result);
    EXPECT_EQ(c.machineAfter, machine.present);
    EXPECT_EQ(c.userAfter, user.present);
    EXPECT_EQ(c.checkLogOff, settings.shutDownAtLogOff);
    EXPECT_EQ(1, files.replaceCalls);
    EXPECT_EQ(c.checkLogOff, savedFlag());
    EXPECT_TRUE(boxes.shown.empty());  // no owner-less box: the save worked
    if (c.told != nullptr) {
      ASSERT_EQ(1u, r.boxes.size());
      EXPECT_EQ(c.told, r.boxes[0].text);
      EXPECT_EQ("Options", r.boxes[0].caption);
      EXPECT_EQ(kBoxOk | kBoxIconWarning, r.boxes[0].style);
    } else {
      EXPECT_TRUE(r.boxes.empty());
    }
  }
}

TEST_F(OptionsDialogTest, OkWithOnlyTheLogOffBoxChangedStillWritesTheValueAndSaves) {
  machine.present = true;
  run([&](RunningDialog& d) {
    d.setChecked(kIdShutDownAtLogOffCheck, true);
    d.press(kIdOk);
  });
  EXPECT_EQ(1, machine.writes);
  EXPECT_TRUE(savedFlag());
}

TEST_F(OptionsDialogTest, CancelAfterChangingBothBoxesChangesNothing) {
  machine.present = true;
  settings.shutDownAtLogOff = false;
  const fakes::DialogRun& r = run([&](RunningDialog& d) {
    d.setChecked(kIdStartWithWindowsCheck, false);
    d.setChecked(kIdShutDownAtLogOffCheck, true);
    EXPECT_TRUE(d.press(kIdCancel));
  });
  EXPECT_EQ(kOptionsCancelled, r.result);
  EXPECT_TRUE(machine.present);
  EXPECT_EQ(0, machine.writes + machine.erases + user.writes + user.erases);
  EXPECT_FALSE(settings.shutDownAtLogOff);
  EXPECT_EQ(0, files.replaceCalls);
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(OptionsDialogTest, AFailedSaveIsReportedAndTheFlagStaysSetInMemory) {
  files.createFails = true;
  const fakes::DialogRun& r = run([&](RunningDialog& d) {
    d.setChecked(kIdShutDownAtLogOffCheck, true);
    d.press(kIdOk);
  });
  EXPECT_EQ(kOptionsConfirmed, r.result);
  EXPECT_TRUE(settings.shutDownAtLogOff);
  ASSERT_EQ(1u, boxes.shown.size());
  EXPECT_EQ(kSaveFailedText, boxes.shown[0].text);
}

TEST_F(OptionsDialogTest, OtherCommandsAreLeftToTheSystem) {
  run([&](RunningDialog& d) {
    EXPECT_FALSE(d.press(kIdStartWithWindowsCheck));
    EXPECT_FALSE(d.ended());
  });
  EXPECT_EQ(0, machine.writes + machine.erases + user.writes + user.erases);
  EXPECT_EQ(0, files.replaceCalls);
}

}  // namespace
}  // namespace vk
