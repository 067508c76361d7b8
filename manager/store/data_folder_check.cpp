#include "manager/store/data_folder_check.h"

#include <string>

#include "common/folder_rights.h"
#include "manager/store/database_location.h"
#include "platform/dialog_view.h"

namespace vk {

unsigned warnAboutDataFolder(DatabaseFiles& files, MessageBoxes& boxes) {
  const std::string folder = databaseFolder(files);
  if (folder.empty()) return 0;
  FolderSecurity security;
  // Unreadable rights are no finding: the load and the saves say what they
  // meet, and a box about a folder this user may not even look at helps no one.
  if (!files.readFolderSecurity(folder.c_str(), security)) return 0;
  const unsigned findings = assessDataFolder(security) & kFolderTakeoverFindings;
  if (findings == 0) return 0;
  std::string owner;
  if (findings & kFolderOwnerNotTrusted) owner = files.accountName(security.owner);
  if (owner.empty()) owner = sidText({security.owner.data(), security.owner.size()});
  const std::string text = dataFolderWarningText(findings, folder, owner);
  boxes.show(text.c_str(), kDataFolderWarningCaption, kBoxOk | kBoxIconWarning | kBoxToFront);
  return findings;
}

}  // namespace vk
