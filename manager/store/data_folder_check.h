// The manager's look at the database folder's owner and list, once per start
// (common/folder_rights.h). It only says what is wrong: putting it right
// needs an administrator, and the installer does that.
#pragma once

#include "platform/database_files.h"
#include "platform/message_box.h"

namespace vk {

// Reads the owner and list of "<ProgramData>\Vantakey" and, when they let
// someone who is not an administrator take the folder from the other users,
// says so in one message box. Returns the findings said (0: nothing said,
// also when the folder or its list could not be read).
unsigned warnAboutDataFolder(DatabaseFiles& files, MessageBoxes& boxes);

}  // namespace vk
