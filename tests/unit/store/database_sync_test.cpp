// Two sessions' managers share one "vk2.dat": whatever one saves must be
// neither lost at the other's next save nor missing from what the other
// enforces. The second manager here has its own table (its session's section)
// and settings, and the same files.
#include <gtest/gtest.h>

#include <cstdio>

#include "gate/lock_claim.h"
#include "manager/store/database_file.h"
#include "manager/store/database_sync.h"
#include "manager/store/table_steps.h"
#include "store_test_support.h"

namespace vk {
namespace {

using storetest::Bytes;
using storetest::StoreTest;

class DatabaseSyncTest : public StoreTest {
 protected:
  DatabaseSyncTest() {
    otherTable.open(kernel, "other session");
    resetTableHeader(kernel.section("other session"));
    settings.systemPasswordDigest = digestOf("first");
    otherSettings.systemPasswordDigest = digestOf("first");
  }

  // Both managers start from the same saved file, as two logons do.
  void startBoth(const std::vector<const char*>& titles) {
    for (const char* t : titles) addSample(t);
    ASSERT_TRUE(saveStoreOrReport(store));
    ASSERT_EQ(LoadResult::Loaded,
              loadDatabase(files, otherSettings, otherTable, nullptr, &other.knownImage));
  }

  LockRecord pendingLock(const char* title) {
    LockRecord r = {};
    std::snprintf(r.title, sizeof r.title, "%s", title);
    std::snprintf(r.className, sizeof r.className, "Class");
    r.digest = digestOf(title);
    r.action = CloseWindow;
    r.maxTries = 3;
    r.relockSeconds = 300;
    return r;
  }

  std::vector<std::string> titlesOf(const LockTableView& t) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < t.recordCount(); ++i) {
      const char* s = t.record(i).title();
      out.emplace_back(s, boundedLength(s));
    }
    return out;
  }

  // What a third manager would load from the file now.
  std::vector<std::string> savedTitles(ManagerSettings* loadedSettings = nullptr) {
    fakes::MemoryKernel k;
    LockTableView t;
    t.open(k);
    resetTableHeader(k.section());
    ManagerSettings s;
    EXPECT_EQ(LoadResult::Loaded, loadDatabase(files, s, t));
    if (loadedSettings != nullptr) *loadedSettings = s;
    return titlesOf(t);
  }

  LockTableView otherTable;
  ManagerSettings otherSettings;
  fakes::RecordingMessageBoxes otherBoxes;
  ManagerStore other{kernel, mutex, otherTable, otherSettings, files, otherBoxes};
};

TEST_F(DatabaseSyncTest, ALockAddedInOneSessionSurvivesTheOthersNextChange) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  ASSERT_EQ(StepResult::Done, appendLockStep(other, pendingLock("Beta")));
  ASSERT_EQ(StepResult::Done, appendLockStep(store, pendingLock("Gamma")));

  const std::vector<std::string> expected = {"Alpha", "Beta", "Gamma"};
  EXPECT_EQ(expected, titlesOf(table)) << "the other session's lock is not enforced here";
  EXPECT_EQ(expected, savedTitles()) << "the other session's lock was saved over";
  EXPECT_EQ(1u, store.takeOvers);
}

TEST_F(DatabaseSyncTest, ANewSystemPasswordIsTakenOverAtTheTickAndKeptAtShutdown) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  otherSettings.systemPasswordDigest = digestOf("second");
  setSecretQuestion(otherSettings, "Pet?");
  otherSettings.shutDownAtLogOff = true;
  ASSERT_TRUE(saveStoreOrReport(other));

  EXPECT_EQ(SyncResult::TakenOver, takeOverSavedChanges(store));
  EXPECT_EQ(digestOf("second"), settings.systemPasswordDigest);
  EXPECT_STREQ("Pet?", settings.secretQuestion);
  EXPECT_TRUE(settings.shutDownAtLogOff);
  EXPECT_EQ(SyncResult::Current, takeOverSavedChanges(store)) << "taken over twice";

  // This manager's exit save writes the new password, not its old one.
  ASSERT_TRUE(saveStoreOrReport(store));
  ManagerSettings saved;
  savedTitles(&saved);
  EXPECT_EQ(digestOf("second"), saved.systemPasswordDigest);
}

TEST_F(DatabaseSyncTest, ItsOwnSaveIsNotTakenForAnotherManagers) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  ASSERT_EQ(StepResult::Done, appendLockStep(store, pendingLock("Beta")));
  EXPECT_EQ(SyncResult::Current, takeOverSavedChanges(store));
  EXPECT_EQ(0u, store.takeOvers);
}

// The list showed "Beta" at row 1; the other session deleted "Alpha" before
// this Delete: the step deletes "Beta", which is now record 0, not whatever
// sits at index 1.
TEST_F(DatabaseSyncTest, AnIndexFollowsItsLockIntoTheTakenOverTable) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha", "Beta", "Gamma"}));
  ASSERT_EQ(StepResult::Done, deleteLockStep(other, 0));
  ASSERT_EQ(StepResult::Done, deleteLockStep(store, 1));
  const std::vector<std::string> expected = {"Gamma"};
  EXPECT_EQ(expected, titlesOf(table));
  EXPECT_EQ(expected, savedTitles());
}

TEST_F(DatabaseSyncTest, ALockDeletedInTheOtherSessionIsNoLongerSwitched) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha", "Beta"}));
  ASSERT_EQ(StepResult::Done, deleteLockStep(other, 1));
  EXPECT_EQ(StepResult::NoSuchLock, switchLockStep(store, 1, false));
  const std::vector<std::string> expected = {"Alpha"};
  EXPECT_EQ(expected, savedTitles());
}

TEST_F(DatabaseSyncTest, AnOpenWindowAndAPromptKeepTheirStateWhenTheirLockMoves) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha", "Beta"}));
  // Here, "Beta" (record 1) was opened a moment ago and "Alpha" is prompting.
  table.record(1).setUnlockedAt(1000);
  table.record(1).setFailedTries(2);
  table.record(0).setPromptBusy(1);
  table.record(0).setClaimTag(77);
  // The other session deletes nothing but puts a new lock first: it deletes
  // both and adds them back after a third.
  ASSERT_EQ(StepResult::Done, deleteLockStep(other, 0));
  ASSERT_EQ(StepResult::Done, deleteLockStep(other, 0));
  for (const char* t : {"Zeta", "Beta", "Alpha"}) {
    ASSERT_EQ(StepResult::Done, appendLockStep(other, pendingLock(t)));
  }
  ASSERT_EQ(SyncResult::TakenOver, takeOverSavedChanges(store));

  const std::vector<std::string> expected = {"Zeta", "Beta", "Alpha"};
  ASSERT_EQ(expected, titlesOf(table));
  EXPECT_EQ(0, table.record(0).unlockedAt());
  EXPECT_EQ(0, table.record(0).promptBusy());
  EXPECT_EQ(1000, table.record(1).unlockedAt());
  EXPECT_EQ(2, table.record(1).failedTries());
  EXPECT_EQ(1, table.record(2).promptBusy());
  EXPECT_EQ(77, table.record(2).claimTag());
  // The prompt that claimed record 0 finds its claim, now further up.
  EXPECT_EQ(2, findClaimedRecord(table, 0, 77));
}

TEST_F(DatabaseSyncTest, ALockWhosePasswordChangedStartsAfresh) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  table.record(0).setUnlockedAt(1000);
  otherTable.record(0).setDigest(digestOf("new"));
  ASSERT_TRUE(saveStoreOrReport(other));
  ASSERT_EQ(SyncResult::TakenOver, takeOverSavedChanges(store));
  EXPECT_EQ(digestOf("new"), table.record(0).digest());
  EXPECT_EQ(0, table.record(0).unlockedAt()) << "the old password keeps the window open";
}

// A file that cannot be another manager's whole save is never taken: it would
// drop the system password (or every setting) of this session.
TEST_F(DatabaseSyncTest, ADamagedOrPasswordlessFileIsNotTakenOver) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  const Bytes good = files.files[vk2Path()];
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"cut inside the settings", Bytes(good.begin(), good.begin() + 30)},
      {"no system password",
       storetest::Image().settings(PasswordDigest{}, "NONE", PasswordDigest{}, "", "", 0, 0).b},
  };
  for (const Case& c : cases) {
    files.files[vk2Path()] = c.image;
    EXPECT_EQ(SyncResult::Current, takeOverSavedChanges(store)) << c.name;
    EXPECT_EQ(digestOf("first"), settings.systemPasswordDigest) << c.name;
    EXPECT_EQ(1u, table.recordCount()) << c.name;
  }
}

TEST_F(DatabaseSyncTest, AStuckTableDefersTheTakeOver) {
  ASSERT_NO_FATAL_FAILURE(startBoth({"Alpha"}));
  ASSERT_EQ(StepResult::Done, appendLockStep(other, pendingLock("Beta")));
  kernel.setWaitResult(WaitResult::TimedOut);
  EXPECT_EQ(SyncResult::TableBusy, takeOverSavedChanges(store));
  EXPECT_EQ(1u, table.recordCount());
  kernel.setWaitResult(WaitResult::Acquired);
  EXPECT_EQ(SyncResult::TakenOver, takeOverSavedChanges(store));
  EXPECT_EQ(2u, table.recordCount());
}

}  // namespace
}  // namespace vk
