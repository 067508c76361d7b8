#include "common/folder_rights.h"

#include <cstdio>
#include <initializer_list>

namespace vk {
namespace {

constexpr unsigned char kTrustedInstaller[] = {
    1, 6, 0, 0, 0, 0, 0, 5,              // S-1-5
    80, 0, 0, 0,                         // 80
    0xB5, 0x89, 0xFB, 0x38,              // 956008885
    0x19, 0x84, 0xC2, 0xCB,              // 3418522649
    0x5C, 0x6C, 0x23, 0x6D,              // 1831038044
    0x57, 0x00, 0x77, 0x6E,              // 1853292631
    0xC0, 0x02, 0x64, 0x87};             // 2271478464
constexpr unsigned char kEveryone[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr unsigned char kInteractive[] = {1, 1, 0, 0, 0, 0, 0, 5, 4, 0, 0, 0};
constexpr unsigned char kAuthenticatedUsers[] = {1, 1, 0, 0, 0, 0, 0, 5, 11, 0, 0, 0};

// Access masks of files and folders (winnt.h).
constexpr std::uint32_t kWriteDac = 0x00040000;
constexpr std::uint32_t kWriteOwner = 0x00080000;
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kGenericExecute = 0x20000000u;
constexpr std::uint32_t kGenericAll = 0x10000000u;
constexpr std::uint32_t kFileGenericRead = 0x00120089;
constexpr std::uint32_t kFileGenericWrite = 0x00120116;
constexpr std::uint32_t kFileGenericExecute = 0x001200A0;
constexpr std::uint32_t kFileAllAccess = 0x001F01FF;

// ACE types and flags (winnt.h).
constexpr std::uint8_t kAccessDeniedAce = 0x01;
constexpr std::uint8_t kAccessAllowedObjectAce = 0x05;
constexpr std::uint8_t kAccessDeniedObjectAce = 0x06;
constexpr std::uint8_t kAccessAllowedCallbackAce = 0x09;
constexpr std::uint8_t kAccessDeniedCallbackAce = 0x0A;
constexpr std::uint8_t kAccessAllowedCallbackObjectAce = 0x0B;
constexpr std::uint8_t kAccessDeniedCallbackObjectAce = 0x0C;
constexpr std::uint8_t kInheritOnlyAce = 0x08;
constexpr std::uint32_t kObjectTypePresent = 0x1;
constexpr std::uint32_t kInheritedObjectTypePresent = 0x2;

unsigned u16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t mapGenericFileRights(std::uint32_t mask) {
  std::uint32_t mapped = mask & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
  if (mask & kGenericRead) mapped |= kFileGenericRead;
  if (mask & kGenericWrite) mapped |= kFileGenericWrite;
  if (mask & kGenericExecute) mapped |= kFileGenericExecute;
  if (mask & kGenericAll) mapped |= kFileAllAccess;
  return mapped;
}

bool isOneOf(SidBytes sid, std::initializer_list<SidBytes> list) {
  for (SidBytes s : list) {
    if (sameSid(sid, s)) return true;
  }
  return false;
}

bool trusted(SidBytes sid, SidBytes trustedAccount) {
  return isOneOf(sid, {localSystemSid(), administratorsSid(), trustedInstallerSid()}) ||
         (trustedAccount.size != 0 && sameSid(sid, trustedAccount));
}

// Everyone a user of the machine is, whoever the user is.
bool everyUser(SidBytes sid) {
  return isOneOf(sid, {usersSid(),
                       {kEveryone, sizeof kEveryone},
                       {kAuthenticatedUsers, sizeof kAuthenticatedUsers},
                       {kInteractive, sizeof kInteractive}});
}

// The SID of an ACE of the given type and size; empty when it does not fit.
SidBytes aceSid(const unsigned char* ace, std::size_t aceSize) {
  std::size_t at = 8;
  const std::uint8_t type = ace[0];
  const bool objectAce = type == kAccessAllowedObjectAce || type == kAccessDeniedObjectAce ||
                         type == kAccessAllowedCallbackObjectAce ||
                         type == kAccessDeniedCallbackObjectAce;
  if (objectAce) {
    if (aceSize < at + 4) return {};
    const std::uint32_t objectFlags = u32(ace + at);
    at += 4;
    if (objectFlags & kObjectTypePresent) at += 16;
    if (objectFlags & kInheritedObjectTypePresent) at += 16;
  }
  if (aceSize < at + 8) return {};
  const std::size_t sidSize = 8 + 4 * static_cast<std::size_t>(ace[at + 1]);
  if (aceSize < at + sidSize) return {};
  const SidBytes sid{ace + at, sidSize};
  return validSid(sid) ? sid : SidBytes{};
}

}  // namespace

SidBytes trustedInstallerSid() { return {kTrustedInstaller, sizeof kTrustedInstaller}; }

unsigned assessDataFolder(const FolderSecurityView& folder, SidBytes trustedAccount) {
  unsigned findings = 0;
  if (!validSid(folder.owner) || !trusted(folder.owner, trustedAccount)) {
    findings |= kFolderOwnerNotTrusted;
  }
  if (!folder.hasList) return findings | kFolderListMissing;

  const unsigned char* acl = folder.list;
  if (acl == nullptr || folder.listSize < 8 || (acl[0] != 2 && acl[0] != 4)) {
    return findings | kFolderListUnreadable;
  }
  const std::size_t aclSize = u16(acl + 2);
  const unsigned aceCount = u16(acl + 4);
  if (aclSize < 8 || aclSize > folder.listSize) return findings | kFolderListUnreadable;

  std::uint32_t usersOnFolder = 0;  // what every user holds on the folder itself
  std::uint32_t usersOnFiles = 0;   // and on the files made in it
  std::size_t at = 8;
  for (unsigned i = 0; i < aceCount; ++i) {
    if (aclSize - at < 8) return findings | kFolderListUnreadable;
    const unsigned char* ace = acl + at;
    const std::size_t aceSize = u16(ace + 2);
    if (aceSize < 8 || aceSize > aclSize - at) return findings | kFolderListUnreadable;
    at += aceSize;

    const std::uint8_t type = ace[0];
    const std::uint8_t flags = ace[1];
    const std::uint32_t rights = mapGenericFileRights(u32(ace + 4));
    const bool denies = type == kAccessDeniedAce || type == kAccessDeniedObjectAce ||
                        type == kAccessDeniedCallbackAce ||
                        type == kAccessDeniedCallbackObjectAce;
    const bool allows = type == kAccessAllowedAceType || type == kAccessAllowedObjectAce ||
                        type == kAccessAllowedCallbackAce ||
                        type == kAccessAllowedCallbackObjectAce;
    if (!denies && !allows) continue;  // nothing that grants or denies file access
    const SidBytes sid = aceSid(ace, aceSize);
    if (sid.size == 0) return findings | kFolderListUnreadable;

    if (denies) {
      if (rights != 0) findings |= kFolderDeniesSomeone;
      continue;
    }
    // Conditional and object entries still count as granting the list: a
    // condition this check cannot weigh is not taken as safe.
    if ((rights & (kWriteDac | kWriteOwner)) != 0 && !trusted(sid, trustedAccount)) {
      findings |= kFolderOthersMayChangeList;
    }
    // Only plain entries count towards what every user may do: a condition
    // or an object type may keep them from applying.
    if (type == kAccessAllowedAceType && everyUser(sid)) {
      if ((flags & kInheritOnlyAce) == 0) usersOnFolder |= rights;
      if ((flags & kObjectInheritAce) != 0) usersOnFiles |= rights;
    }
  }
  if ((usersOnFolder & kFolderModifyRights) != kFolderModifyRights ||
      (usersOnFiles & kFolderModifyRights) != kFolderModifyRights) {
    findings |= kFolderUsersCannotSave;
  }
  return findings;
}

unsigned assessDataFolder(const FolderSecurity& folder) {
  FolderSecurityView view;
  view.owner = {folder.owner.data(), folder.owner.size()};
  view.hasList = folder.hasList;
  view.list = folder.list.data();
  view.listSize = folder.list.size();
  return assessDataFolder(
      view, {folder.administratorAccount.data(), folder.administratorAccount.size()});
}

std::string sidText(SidBytes sid) {
  if (!validSid(sid)) return "(none)";
  std::uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | sid.data[i];
  char part[32];
  std::string text = "S-1-";
  if (authority < (1ull << 32)) {
    std::snprintf(part, sizeof part, "%llu", static_cast<unsigned long long>(authority));
  } else {
    std::snprintf(part, sizeof part, "0x%012llX", static_cast<unsigned long long>(authority));
  }
  text += part;
  for (std::size_t i = 0; i < sid.data[1]; ++i) {
    std::snprintf(part, sizeof part, "-%lu",
                  static_cast<unsigned long>(u32(sid.data + 8 + 4 * i)));
    text += part;
  }
  return text;
}

std::string dataFolderWarningText(unsigned findings, const std::string& folder,
                                  const std::string& owner) {
  findings &= kFolderTakeoverFindings;
  if (findings == 0) return std::string();
  std::string text = "The folder " + folder +
                     ", where Vantakey keeps the locks of every user, is not protected as it "
                     "should be:\n";
  if (findings & kFolderOwnerNotTrusted) {
    text += "\n- it belongs to " + owner +
            ", not to the administrators, and its owner may change who can use it";
  }
  if (findings & kFolderListMissing) text += "\n- it has no access list, so anybody may change it";
  if (findings & kFolderListUnreadable) text += "\n- its access list cannot be read";
  if (findings & kFolderDeniesSomeone) text += "\n- its access list shuts someone out";
  if (findings & kFolderOthersMayChangeList) {
    text += "\n- its access list lets someone who is not an administrator change it";
  }
  text +=
      "\n\nWhoever controls this folder can shut the other users out of their locks. Run the "
      "Vantakey setup again as an administrator to put it right.";
  return text;
}

}  // namespace vk
