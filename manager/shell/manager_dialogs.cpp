#include "manager/shell/manager_dialogs.h"

#include <cstring>

#include "manager/store/wide_records.h"

namespace vk {

bool ManagerDialogs::runEditLockDialogWide(LockRecord& working, WideRecord& wide, const LockTableView& table,
                                           WindowRef owner) {
  const LockRecord before = working;
  if (!runEditLockDialog(working, owner)) return false;
  const bool textsChanged = std::memcmp(before.title, working.title, sizeof before.title) != 0 ||
                            std::memcmp(before.className, working.className, sizeof before.className) != 0;
  if (textsChanged) {
    // The ANSI texts are all such a dialog knows; the kind and the program stay.
    WideRecord made = widenedRecord(working.title, working.className,
                                    table.wide() != nullptr ? table.wide()->codePage() : nullptr);
    made.kind = wide.kind;
    setWideProgram(made, wide.program, programLengthOf(wide));
    wide = made;
  }
  return true;
}

}  // namespace vk
