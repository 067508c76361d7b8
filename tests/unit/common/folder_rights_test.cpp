#include "common/folder_rights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/common/sid_test_support.h"

namespace vk {
namespace {

// Lists are built here from their parts, independently of the product's own.
using sidtest::Bytes;
using sidtest::sid;
using sidtest::view;

const Bytes kSystem = sid(5, {18});
const Bytes kAdmins = sid(5, {32, 544});
const Bytes kUsers = sid(5, {32, 545});
const Bytes kEveryone = sid(1, {0});
const Bytes kAuthenticated = sid(5, {11});
const Bytes kCreatorOwner = sid(3, {0});
const Bytes kTrustedInstaller =
    sid(5, {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u});
const Bytes kStandardUser = sid(5, {21, 1111111111u, 2222222222u, 3333333333u, 1001});
const Bytes kAdminUser = sid(5, {21, 1111111111u, 2222222222u, 3333333333u, 500});

// Masks and flags as the system writes them.
constexpr std::uint32_t FA = 0x001F01FF;      // full control
constexpr std::uint32_t MODIFY = 0x001301BF;  // read, write, execute, delete
constexpr std::uint32_t RX = 0x001200A9;      // read and execute
constexpr std::uint32_t GA = 0x10000000;      // GENERIC_ALL
constexpr int OICI = 0x03, OI = 0x01, CI = 0x02, IO = 0x08;
constexpr int ALLOW = 0x00, DENY = 0x01, ALLOW_CALLBACK = 0x09;

struct Entry {
  int type;
  int flags;
  std::uint32_t mask;
  Bytes sid;
};

Bytes acl(const std::vector<Entry>& entries) {
  Bytes out(8, 0);
  for (const Entry& e : entries) {
    const std::size_t size = 8 + e.sid.size();
    out.push_back(static_cast<unsigned char>(e.type));
    out.push_back(static_cast<unsigned char>(e.flags));
    out.push_back(static_cast<unsigned char>(size));
    out.push_back(static_cast<unsigned char>(size >> 8));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(e.mask >> (8 * i)));
    out.insert(out.end(), e.sid.begin(), e.sid.end());
  }
  out[0] = 2;
  out[2] = static_cast<unsigned char>(out.size());
  out[3] = static_cast<unsigned char>(out.size() >> 8);
  out[4] = static_cast<unsigned char>(entries.size());
  return out;
}

// The list the installer and the manager give the folder.
const std::vector<Entry> kOurList = {
    {ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}, {ALLOW, OICI, MODIFY, kUsers}};

unsigned assess(const Bytes& owner, const std::vector<Entry>& entries,
                const Bytes& trustedAccount = {}) {
  const Bytes list = acl(entries);
  FolderSecurityView folder;
  folder.owner = view(owner);
  folder.hasList = true;
  folder.list = list.data();
  folder.listSize = list.size();
  return assessDataFolder(folder, view(trustedAccount));
}

TEST(DataFolderRights, TheListThisProductGivesTheFolderIsFoundSoundUnderEveryTrustedOwner) {
  for (const Bytes& owner : {kAdmins, kSystem, kTrustedInstaller}) {
    EXPECT_EQ(0u, assess(owner, kOurList)) << sidText(view(owner));
  }
  // Built by the product itself, rather than by this test.
  unsigned char built[kAccessListCapacity];
  const std::size_t size = buildDataFolderDacl(built, sizeof built);
  FolderSecurityView folder{view(kAdmins), true, built, size};
  EXPECT_EQ(0u, assessDataFolder(folder, {}));
}

struct Case {
  const char* what;
  Bytes owner;
  std::vector<Entry> list;
  Bytes trustedAccount;
  unsigned expected;
};

TEST(DataFolderRights, FindsWhatLetsSomeoneTakeTheFolderOrShutUsersOut) {
  const std::vector<Case> cases = {
      {"made by a standard user in Explorer before the installation: ProgramData's inherited list",
       kStandardUser,
       {{ALLOW, OICI, FA, kSystem},
        {ALLOW, OICI, FA, kAdmins},
        {ALLOW, OICI | IO, FA, kCreatorOwner},
        {ALLOW, OICI, RX, kUsers},
        {ALLOW, CI, 0x00000116, kUsers}},
       {},
       kFolderOwnerNotTrusted | kFolderOthersMayChangeList | kFolderUsersCannotSave},
      {"our list, but owned by a standard user", kStandardUser, kOurList, {}, kFolderOwnerNotTrusted},
      {"a standard user who kept only themselves", kAdmins,
       {{ALLOW, OICI, FA, kStandardUser}}, {},
       kFolderOthersMayChangeList | kFolderUsersCannotSave},
      {"everybody shut out but the maker", kAdmins,
       {{DENY, OICI, FA, kUsers}, {ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins},
        {ALLOW, OICI, MODIFY, kUsers}},
       {}, kFolderDeniesSomeone},
      {"GENERIC_ALL for Authenticated Users", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, GA, kAuthenticated}}, {},
       kFolderOthersMayChangeList},
      {"WRITE_DAC only on the files, through inheritance", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}, {ALLOW, OICI, MODIFY, kUsers},
        {ALLOW, OI | IO, 0x00040000, kEveryone}},
       {}, kFolderOthersMayChangeList},
      {"a conditional grant of full control still counts", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}, {ALLOW, OICI, MODIFY, kUsers},
        {ALLOW_CALLBACK, OICI, FA, kStandardUser}},
       {}, kFolderOthersMayChangeList},
      {"only SYSTEM and Administrators: nothing to take, but users cannot save", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}}, {}, kFolderUsersCannotSave},
      {"users may change the folder but not the files made in it", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}, {ALLOW, CI, MODIFY, kUsers}}, {},
       kFolderUsersCannotSave},
      {"modify for Everyone instead of Users is enough", kAdmins,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins}, {ALLOW, OICI, MODIFY, kEveryone}},
       {}, 0},
      {"owned by the administrator who checks, who also holds full control", kAdminUser,
       {{ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdminUser}, {ALLOW, OICI, MODIFY, kUsers}},
       kAdminUser, 0},
      {"owned by an account that is not the checking administrator", kAdminUser, kOurList,
       kStandardUser, kFolderOwnerNotTrusted},
      {"a deny entry that denies nothing shuts nobody out", kAdmins,
       {{DENY, OICI, 0, kUsers}, {ALLOW, OICI, FA, kSystem}, {ALLOW, OICI, FA, kAdmins},
        {ALLOW, OICI, MODIFY, kUsers}},
       {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, assess(c.owner, c.list, c.trustedAccount)) << c.what;
  }
}

TEST(DataFolderRights, ANullListOrAMissingOwnerIsFound) {
  FolderSecurityView noList{view(kAdmins), false, nullptr, 0};
  EXPECT_EQ(unsigned{kFolderListMissing}, assessDataFolder(noList, {}));
  const Bytes list = acl(kOurList);
  FolderSecurityView noOwner{{}, true, list.data(), list.size()};
  EXPECT_EQ(unsigned{kFolderOwnerNotTrusted}, assessDataFolder(noOwner, {}));
}

TEST(DataFolderRights, AMalformedListIsUnreadableAndNeverReadPastItsEnd) {
  const Bytes good = acl(kOurList);
  std::vector<std::pair<const char*, Bytes>> bad;
  Bytes b = good;
  b[0] = 7;
  bad.push_back({"unknown revision", b});
  b = good;
  b[2] = static_cast<unsigned char>(good.size() + 4);
  bad.push_back({"AclSize beyond the bytes", b});
  b = good;
  b[4] = 4;
  bad.push_back({"more entries than the list holds", b});
  b = good;
  b[8 + 2] = 200;
  bad.push_back({"an entry larger than the list", b});
  b = good;
  b[8 + 8 + 1] = 15;  // the first SID claims 15 sub-authorities
  bad.push_back({"a SID larger than its entry", b});
  bad.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + 5)});
  for (const auto& [what, bytes] : bad) {
    // A copy exactly as long as the bytes, so that a sanitizer sees any read past it.
    std::vector<unsigned char> exact(bytes);
    FolderSecurityView folder{view(kAdmins), true, exact.data(), exact.size()};
    EXPECT_EQ(unsigned{kFolderListUnreadable}, assessDataFolder(folder, {})) << what;
  }
}

TEST(DataFolderRights, SidTextFollowsTheSystemsNotation) {
  EXPECT_EQ("S-1-5-32-544", sidText(view(kAdmins)));
  EXPECT_EQ("S-1-5-21-1111111111-2222222222-3333333333-1001", sidText(view(kStandardUser)));
  EXPECT_EQ("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
            sidText(trustedInstallerSid()));
  EXPECT_EQ("S-1-0x010000000000-7", sidText(view(sid(0x010000000000ull, {7}))));
  EXPECT_EQ("(none)", sidText({}));
}

TEST(DataFolderRights, TheWarningNamesTheFolderTheOwnerAndEachTakeoverFindingOnly) {
  EXPECT_EQ("", dataFolderWarningText(0, "C:\\ProgramData\\Vantakey", "PC\\eve"));
  // Too little for users is the installer's to mend; a manager says nothing of it.
  EXPECT_EQ("", dataFolderWarningText(kFolderUsersCannotSave, "C:\\ProgramData\\Vantakey", "x"));

  const std::string text =
      dataFolderWarningText(kFolderOwnerNotTrusted | kFolderDeniesSomeone | kFolderUsersCannotSave,
                            "C:\\ProgramData\\Vantakey", "PC\\eve");
  EXPECT_EQ(
      "The folder C:\\ProgramData\\Vantakey, where Vantakey keeps the locks of every user, is not "
      "protected as it should be:\n"
      "\n- it belongs to PC\\eve, not to the administrators, and its owner may change who can use "
      "it"
      "\n- its access list shuts someone out"
      "\n\nWhoever controls this folder can shut the other users out of their locks. Run the "
      "Vantakey setup again as an administrator to put it right.",
      text);
  EXPECT_NE(std::string::npos,
            dataFolderWarningText(kFolderListMissing, "F", "o").find("no access list"));
  EXPECT_NE(std::string::npos,
            dataFolderWarningText(kFolderOthersMayChangeList, "F", "o").find("change it"));
  EXPECT_NE(std::string::npos,
            dataFolderWarningText(kFolderListUnreadable, "F", "o").find("cannot be read"));
}

}  // namespace
}  // namespace vk
