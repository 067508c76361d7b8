// Whether the database folder "<ProgramData>\Vantakey" is in safe hands: who
// owns it, and what its list lets whom do. A folder that existed before the
// installation is whatever its maker made it. ProgramData lets every user
// create folders, so a standard user who makes "Vantakey" first owns it. An
// owner may always rewrite the list (an owner's implicit WRITE_DAC), and with
// it shut every other user's manager out of the locks.
//
// The decision works on the system's binary layouts (SID, ACL) so that it is
// tested natively; the Win32 side reads the folder's owner and list and, in
// the installer's command, puts them right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/access_lists.h"

namespace vk {

// What is wrong, as bits.
enum FolderFinding : unsigned {
  // The owner is not SYSTEM, Administrators or TrustedInstaller (nor the
  // checking administrator's own account): it may rewrite the list.
  kFolderOwnerNotTrusted = 0x01,
  // No list at all (a null DACL): everybody may do anything, the list included.
  kFolderListMissing = 0x02,
  // An entry denies someone something: a user is shut out of the locks.
  kFolderDeniesSomeone = 0x04,
  // Someone who is not trusted may change the list or the owner (WRITE_DAC,
  // WRITE_OWNER, GENERIC_ALL), on the folder or on the files made in it
  // (CREATOR OWNER with full control inherited is one such entry).
  kFolderOthersMayChangeList = 0x08,
  // Users cannot create and replace files in it (read, write, execute,
  // delete, on the folder and inherited by its files): a manager of a user
  // who did not save last cannot save.
  kFolderUsersCannotSave = 0x10,
  // The list is not a well-formed ACL.
  kFolderListUnreadable = 0x20,
};

// What lets someone who is not an administrator take the folder from the
// other users. The manager says these; a list that merely grants users too
// little can only have been made by an administrator, and a manager that
// cannot save says so at its save.
constexpr unsigned kFolderTakeoverFindings = kFolderOwnerNotTrusted | kFolderListMissing |
                                            kFolderDeniesSomeone |
                                            kFolderOthersMayChangeList | kFolderListUnreadable;
// The installer puts right anything found.
constexpr unsigned kFolderRepairFindings = kFolderTakeoverFindings | kFolderUsersCannotSave;

// The folder's security as read from the system.
struct FolderSecurityView {
  SidBytes owner;                        // size 0: no owner set
  bool hasList = false;                  // false: a null DACL
  const unsigned char* list = nullptr;   // the DACL's bytes when hasList
  std::size_t listSize = 0;
};

// TrustedInstaller: S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464.
SidBytes trustedInstallerSid();

// Findings for the folder; 0 when it is as it should be. trustedAccount is
// the account of the process that checks when that account is an
// administrator (size 0 otherwise): a folder an administrator owns, or whose
// list only that administrator may change, is as safe as one owned by the
// Administrators group, since the same person may take any folder anyway.
unsigned assessDataFolder(const FolderSecurityView& folder, SidBytes trustedAccount);

// A folder's owner and list as read from the system (DatabaseFiles::
// readFolderSecurity), with the account that read them.
struct FolderSecurity {
  std::vector<unsigned char> owner;  // the owner's SID; empty when none is set
  bool hasList = false;              // false: a null DACL, which grants everybody everything
  std::vector<unsigned char> list;   // the DACL
  // The account of the process that read it, when it is an administrator
  // (also one whose administrator rights wait for elevation); else empty.
  std::vector<unsigned char> administratorAccount;
};

// assessDataFolder for what was read, trusting the administrator who read it.
unsigned assessDataFolder(const FolderSecurity& folder);

// A SID as text, "S-1-5-21-...": for a message that names an owner whose
// account name is not known. "(none)" for an empty or malformed one.
std::string sidText(SidBytes sid);

// What a manager tells its user about findings (only kFolderTakeoverFindings
// are named), folder the folder's path, owner the owner as the user knows it
// (an account name, or sidText). Empty when nothing is to be said.
std::string dataFolderWarningText(unsigned findings, const std::string& folder,
                                  const std::string& owner);
constexpr const char* kDataFolderWarningCaption = "Vantakey";

}  // namespace vk
