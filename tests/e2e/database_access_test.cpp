// A "vk2.dat" that exists but cannot be read is not a missing one: the real
// manager, started while another process holds the file open without
// sharing, asks for no new system password, says why it stops, and leaves the
// file exactly as it was.
#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/folder_rights.h"
#include "platform/win32/handle.h"
#include "platform/win32/object_security.h"
#include "product.h"

namespace vk {
namespace {

using e2e::ManagerSession;

constexpr const char* kLoadFailedCaption = "Vantakey Error";
constexpr const char* kLoadFailedText = "Vantakey could not read its information database.";
// The manager's exit code for a database it could not read.
constexpr DWORD kExitDatabaseUnreadable = 2;
constexpr const char* kSaveFailedText =
    "Vantakey could not access its information database because write access to the file was denied.";
constexpr int kCmdDeleteLock = 3;

class DatabaseAccessTest : public ManagerSession {};

// The folder's access list as the system reports it: true when an entry
// denies someone something.
bool listDeniesSomeone(const std::string& folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool denies = false;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (::GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_DENIED_ACE_TYPE) denies = true;
  }
  ::LocalFree(descriptor);
  return denies;
}

bool setFolderList(const std::string& folder, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::vector<char> path(folder.begin(), folder.end());
  path.push_back('\0');
  const DWORD error = ::SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
  return error == ERROR_SUCCESS;
}

// "S-1-..." of this process's user.
std::string currentUserSid() {
  unsigned char user[kMaxSidBytes];
  unsigned char logon[kMaxSidBytes];
  SidBytes userSid;
  SidBytes logonSid;
  if (!win32::processTokenSids(user, userSid, logon, logonSid)) return {};
  return sidText(userSid);
}

// A database folder whose list shuts someone out, as a user who made it
// before the installation could leave it: the manager starts as usual and
// says so once. Wine keeps no lists of its own; a list that denies this
// account comes back from it as such an entry, through the folder's mode.
TEST_F(DatabaseAccessTest, ADataFolderWhoseListShutsSomeoneOutIsSaidOnceAtTheStart) {
  e2e::FileLock lock;
  lock.title = "vk folder rights window";
  ASSERT_NO_FATAL_FAILURE(writeDatabase({lock}));
  const std::string folder = databasePath_.substr(0, databasePath_.rfind('\\'));
  const std::string user = currentUserSid();
  ASSERT_FALSE(user.empty());
  struct Restore {
    std::string folder;
    ~Restore() {
      // The list the installer gives the folder; no later test may meet a denying one.
      EXPECT_TRUE(setFolderList(folder, "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"));
      EXPECT_FALSE(listDeniesSomeone(folder)) << "the folder still shuts someone out";
    }
  } restore{folder};
  ASSERT_TRUE(setFolderList(folder, "D:(D;OICI;FA;;;" + user + ")(A;OICI;FA;;;WD)"));
  ASSERT_TRUE(listDeniesSomeone(folder)) << "the folder's list as read back denies nobody";

  manager_ = e2e::spawn(e2e::siblingPath("vkmanager.exe"), {});
  ASSERT_TRUE(manager_.started());
  const std::string text =
      "The folder " + folder +
      ", where Vantakey keeps the locks of every user, is not protected as it should be:\n"
      "\n- its access list shuts someone out\n"
      "\nWhoever controls this folder can shut the other users out of their locks. Run the Vantakey setup again "
      "as an administrator to put it right.";
  HWND box = e2e::waitForShown(manager_.id(), e2e::kDialogClass, "Vantakey", "its access list shuts someone out");
  ASSERT_NE(box, nullptr) << "no word of the folder's list; windows: " << e2e::describeWindowsOf(manager_.id());
  e2e::screenshot(box, "data_folder_warning");
  EXPECT_NE(e2e::staticTexts(box).find(text), std::string::npos) << e2e::staticTexts(box);
  // Said with protection already running.
  EXPECT_EQ(e2e::trayWindowCount(), 1);
  EXPECT_TRUE(e2e::waitUntil([&] { return table_.cbtHook() != 0; }, e2e::kSettleMs)) << "no hooks while it is said";

  e2e::pressButton(box, IDOK);
  ASSERT_TRUE(e2e::gone(box));
  // Once: the manager goes on to its message loop and says nothing more.
  ASSERT_NE(e2e::waitForWindow(manager_.id(), e2e::kFrameClass, e2e::kManagerCaption, e2e::kSettleMs), nullptr);
  EXPECT_EQ(e2e::waitForShown(manager_.id(), e2e::kDialogClass, nullptr, nullptr, 3000), nullptr)
      << "a second message";
}

TEST_F(DatabaseAccessTest, AFileHeldOpenByAnotherProcessIsNeitherSetUpAnewNorOverwritten) {
  e2e::FileLock lock;
  lock.title = "vk held database window";
  lock.digest = digestOf("held");
  ASSERT_NO_FATAL_FAILURE(writeDatabase({lock}));
  std::vector<unsigned char> before;
  ASSERT_TRUE(e2e::readWholeFile(databasePath_, before));

  // No sharing at all: the manager can neither read nor replace it.
  win32::UniqueFile held(::CreateFileA(databasePath_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid()) << "could not hold " << databasePath_;

  manager_ = e2e::spawn(e2e::siblingPath("vkmanager.exe"), {});
  ASSERT_TRUE(manager_.started());
  HWND box = e2e::waitForShown(manager_.id(), e2e::kDialogClass, kLoadFailedCaption, kLoadFailedText);
  ASSERT_NE(box, nullptr) << "no message about the unreadable database; windows: "
                          << e2e::describeWindowsOf(manager_.id());
  e2e::screenshot(box, "database_held_open");
  // MB_SETFOREGROUND; MB_TOPMOST's WS_EX_TOPMOST Wine 8 does not give the box.
  EXPECT_TRUE(e2e::waitUntil([&] { return ::GetForegroundWindow() == box; }, e2e::kSettleMs))
      << "the message opens behind other windows";
  EXPECT_EQ(e2e::findWindow(manager_.id(), e2e::kDialogClass, e2e::kWelcomeCaption), nullptr)
      << "the first-run wizard asks for a new system password";
  EXPECT_EQ(e2e::trayWindowCount(), 0);
  EXPECT_EQ(table_.cbtHook(), 0u) << "hooks installed over a database that was not read";

  e2e::pressButton(box, IDOK);
  DWORD exitCode = 0;
  ASSERT_TRUE(manager_.wait(e2e::kAppearMs, &exitCode)) << "the manager went on after the message";
  EXPECT_EQ(exitCode, kExitDatabaseUnreadable);

  held.reset();
  std::vector<unsigned char> after;
  ASSERT_TRUE(e2e::readWholeFile(databasePath_, after));
  EXPECT_EQ(after, before) << "the database changed";
  EXPECT_EQ(::GetFileAttributesA((databasePath_ + "." + std::to_string(manager_.id()) + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a temporary file was left behind";
}

// While the message of a failed save is up (it has no owner window), no
// window of the manager takes input, so the failed command cannot run a
// second time on a list that no longer matches the table.
TEST_F(DatabaseAccessTest, AFailedSaveDisablesTheManagerWhileItsMessageIsUp) {
  std::vector<e2e::FileLock> locks(3);
  const char* titles[] = {"vk save first", "vk save second", "vk save third"};
  for (int i = 0; i < 3; ++i) locks[static_cast<std::size_t>(i)].title = titles[i];
  ASSERT_NO_FATAL_FAILURE(writeDatabase(locks));
  ASSERT_NO_FATAL_FAILURE(startManager());
  ASSERT_NO_FATAL_FAILURE(passGate());
  ASSERT_TRUE(e2e::waitUntil([&] { return ::SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0) == 3; }, e2e::kSettleMs));

  // A directory where the save writes its new file: every save fails.
  const std::string blocker = databasePath_ + "." + std::to_string(manager_.id()) + ".tmp";
  ASSERT_TRUE(::CreateDirectoryA(blocker.c_str(), nullptr));
  struct Cleanup {
    std::string path;
    ~Cleanup() { ::RemoveDirectoryA(path.c_str()); }
  } cleanup{blocker};

  ASSERT_TRUE(e2e::selectRows(manager_.handle(), list_, {0}));
  command(kCmdDeleteLock);
  HWND box = e2e::waitForShown(manager_.id(), e2e::kDialogClass, "Error", kSaveFailedText);
  ASSERT_NE(box, nullptr) << "no message about the failed save";
  e2e::screenshot(box, "database_save_failed", frame_);
  EXPECT_FALSE(::IsWindowEnabled(frame_)) << "the manager window takes a second Delete while the box is up";
  EXPECT_EQ(recordCount(), 2u) << "the lock is deleted in the table";

  e2e::pressButton(box, IDOK);
  ASSERT_TRUE(e2e::gone(box));
  EXPECT_TRUE(e2e::waitUntil([&] { return ::IsWindowEnabled(frame_) != FALSE; }, e2e::kSettleMs));
  EXPECT_TRUE(e2e::waitUntil([&] { return ::SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0) == 2; }, e2e::kSettleMs));
  EXPECT_EQ(recordCount(), 2u);
  ::RemoveDirectoryA(blocker.c_str());
}

}  // namespace
}  // namespace vk
