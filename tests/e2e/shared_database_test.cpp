// Every session's manager loads and saves the one "vk2.dat". A save written
// by another process (another session's manager) is neither lost at this
// manager's next save nor missing from the table its hooks enforce.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "product.h"

namespace vk {
namespace {

using e2e::FileLock;

constexpr int kCmdUnlock = 5;
constexpr int kCmdPreferences = 40026;

class SharedDatabaseTest : public e2e::ManagerSession {
 protected:
  static FileLock lock(const char* title) {
    FileLock l;
    l.title = title;
    l.digest = digestOf(title);
    return l;
  }

  // As another manager saves: a whole new file moved over the old one.
  void saveAsAnotherManager(const std::vector<FileLock>& locks) {
    const std::string temporary = databasePath_ + ".other.tmp";
    ASSERT_TRUE(e2e::writeWholeFile(temporary, e2e::databaseImage(e2e::kSystemPassword, locks)));
    ASSERT_TRUE(::MoveFileExA(temporary.c_str(), databasePath_.c_str(), MOVEFILE_REPLACE_EXISTING));
  }

  std::vector<std::pair<std::string, bool>> savedLocks() {
    std::vector<unsigned char> file;
    std::vector<FileLock> locks;
    std::vector<std::pair<std::string, bool>> titles;
    if (!e2e::readWholeFile(databasePath_, file) || !e2e::readLocks(file, locks)) return titles;
    for (const FileLock& l : locks) titles.emplace_back(l.title, l.enabled);
    return titles;
  }

  std::vector<std::string> tableTitles() {
    std::vector<std::string> titles;
    const std::uint32_t n = recordCount();
    for (std::uint32_t i = 0; i < n; ++i) titles.emplace_back(record(i).title);
    return titles;
  }

  int listRows() { return static_cast<int>(::SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
};

TEST_F(SharedDatabaseTest, AnotherManagersSaveIsEnforcedAndKeptAtTheNextSave) {
  ASSERT_NO_FATAL_FAILURE(writeDatabase({lock("vk shared one"), lock("vk shared two")}));
  ASSERT_NO_FATAL_FAILURE(startManager());
  ASSERT_NO_FATAL_FAILURE(passGate());
  ASSERT_TRUE(e2e::waitUntil([&] { return listRows() == 2; }, e2e::kSettleMs));

  // Another session deletes "one" and adds "three": within a tick of the
  // tray timer this manager's hooks guard "three" and no longer "one".
  ASSERT_NO_FATAL_FAILURE(saveAsAnotherManager({lock("vk shared two"), lock("vk shared three")}));
  const std::vector<std::string> taken = {"vk shared two", "vk shared three"};
  EXPECT_TRUE(e2e::waitUntil([&] { return tableTitles() == taken; }, e2e::kSettleMs))
      << "the other session's save is not enforced";
  EXPECT_TRUE(e2e::waitUntil([&] { return listRows() == 2; }, e2e::kSettleMs));

  // A change here is made on top of it: "two" switched off, "three" kept.
  ASSERT_TRUE(e2e::selectRows(manager_.handle(), list_, {0}));
  command(kCmdUnlock);
  const std::vector<std::pair<std::string, bool>> saved = {{"vk shared two", false},
                                                           {"vk shared three", true}};
  EXPECT_TRUE(e2e::waitUntil([&] { return savedLocks() == saved; }, e2e::kSettleMs))
      << "the other session's lock was saved over";

  // Saved again by the other session, and at once a change of the settings
  // here (Options, OK), maybe before the tray timer could look: it lands on
  // top of the new file, whose locks stay as the other session left them.
  ASSERT_NO_FATAL_FAILURE(saveAsAnotherManager(
      {lock("vk shared two"), lock("vk shared three"), lock("vk shared four")}));
  command(kCmdPreferences);
  HWND options = e2e::waitForShown(manager_.id(), e2e::kDialogClass, "Options");
  ASSERT_NE(options, nullptr);
  e2e::pressButton(options, IDOK);
  ASSERT_TRUE(e2e::gone(options));
  const std::vector<std::pair<std::string, bool>> theirs = {
      {"vk shared two", true}, {"vk shared three", true}, {"vk shared four", true}};
  EXPECT_TRUE(e2e::waitUntil([&] { return savedLocks() == theirs; }, e2e::kSettleMs))
      << "the other session's second save was lost";
  EXPECT_TRUE(e2e::waitUntil([&] { return recordCount() == 3; }, e2e::kSettleMs));
}

}  // namespace
}  // namespace vk
