#include "manager/store/table_steps.h"

#include <utility>
#include <vector>

#include "manager/store/database_file.h"
#include "manager/store/database_sync.h"
#include "manager/store/table_operations.h"
#include "manager/store/wide_records.h"
#include "platform/dialog_view.h"

namespace vk {
namespace {

// Ends a step that changed the table: the file image is taken under the
// mutex, so it shows a state that was whole in memory; the mutex is released
// before the disk is touched, since every window activation on the desktop
// waits for it (writes, the flush and a virus scanner looking at the new
// file can take seconds); only then is a failed save told to the user.
StepResult saveAndRelease(ManagerStore& store, TableLock& lock) {
  std::vector<unsigned char> image = encodeDatabase(store.settings, store.table);
  lock.unlock();
  if (writeDatabaseImage(store.files, image)) {
    noteSavedImage(store, std::move(image));
    return StepResult::Done;
  }
  reportSaveFailure(store.messageBoxes);
  return StepResult::NotSaved;
}

// A change that is saved is applied on top of what another session's manager
// saved meanwhile (database_sync.h). The file is read before the mutex is
// taken; what it held is taken over under it.
struct NewerDatabase {
  explicit NewerDatabase(ManagerStore& store) : found(readNewerDatabase(store, image)) {}
  std::vector<unsigned char> image;
  bool found;
};

// With the mutex held: takes the newer file over. index, when given, names a
// record as the list showed it; it follows that lock to its place in the new
// table. False when that lock is not in the new table.
bool takeOverFirst(ManagerStore& store, const NewerDatabase& newer, std::uint32_t* index) {
  if (!newer.found) return true;
  LockRecord definition = {};
  const bool named = index != nullptr && store.table.isOpen() &&
                     *index < store.table.usableRecordCount();
  if (named) definition = store.table.record(*index).copy();
  if (!takeOverDatabase(store, newer.image) || !named) return true;
  const std::int32_t now = findSameLock(store.table, definition);
  if (now < 0) return false;
  *index = static_cast<std::uint32_t>(now);
  return true;
}

}  // namespace

StepResult newLockStep(ManagerStore& store, MessageBoxes& windowBoxes) {
  std::uint32_t count = 0;
  {
    TableLock lock(store.kernel, store.tableMutex);
    if (!lock.held()) return StepResult::TableBusy;
    count = store.table.isOpen() ? store.table.recordCount() : kManagerLockLimit;
  }
  if (count < kManagerLockLimit) return StepResult::Done;
  windowBoxes.show(kCapacityText, kCapacityCaption, kBoxOk | kBoxIconWarning);
  return StepResult::TableFull;
}

StepResult appendLockStep(ManagerStore& store, const LockRecord& pending) {
  const NewerDatabase newer(store);
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  takeOverFirst(store, newer, nullptr);
  if (!store.table.isOpen() || store.table.recordCount() >= kManagerLockLimit) {
    return StepResult::TableFull;
  }
  if (!addLock(store.table, pending.className, pending.title, pending.digest, pending.action,
               pending.maxTries, true, pending.relockSeconds, pending.wildcard != 0)) {
    return StepResult::TableFull;
  }
  return saveAndRelease(store, lock);
}

StepResult appendLockStep(ManagerStore& store, const LockRecord& pending, const WideRecord& wide) {
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!store.table.isOpen() || store.table.recordCount() >= kManagerLockLimit) {
    return StepResult::TableFull;
  }
  const std::uint32_t index = store.table.recordCount();
  if (!addLock(store.table, pending.className, pending.title, pending.digest, pending.action,
               pending.maxTries, true, pending.relockSeconds, pending.wildcard != 0)) {
    return StepResult::TableFull;
  }
  replaceWideRecord(store.table, index, wide);
  return saveAndRelease(store, lock);
}

StepResult deleteLockStep(ManagerStore& store, std::uint32_t index) {
  const NewerDatabase newer(store);
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!takeOverFirst(store, newer, &index)) return StepResult::NoSuchLock;
  if (!removeLock(store.table, index)) return StepResult::NoSuchLock;
  return saveAndRelease(store, lock);
}

StepResult switchLockStep(ManagerStore& store, std::uint32_t index, bool on) {
  const NewerDatabase newer(store);
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!takeOverFirst(store, newer, &index)) return StepResult::NoSuchLock;
  const bool changed = on ? switchLockOn(store.table, index) : switchLockOff(store.table, index);
  if (!changed) return StepResult::NoSuchLock;
  return saveAndRelease(store, lock);
}

StepResult lockAllNowStep(ManagerStore& store) {
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  endRelockPeriods(store.table);
  return StepResult::Done;
}

StepResult copyLockSettingsStep(ManagerStore& store, std::uint32_t index, LockRecord& working) {
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  return readLockSettings(store.table, index, working) ? StepResult::Done : StepResult::NoSuchLock;
}

StepResult copyLockSettingsStep(ManagerStore& store, std::uint32_t index, LockRecord& working,
                                WideRecord& wide) {
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!readLockSettings(store.table, index, working)) return StepResult::NoSuchLock;
  readWideRecord(store.table, index, wide);
  return StepResult::Done;
}

StepResult replaceLockSettingsStep(ManagerStore& store, std::uint32_t index,
                                   const LockRecord& working, const WideRecord& wide) {
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!replaceLockSettings(store.table, index, working)) return StepResult::NoSuchLock;
  replaceWideRecord(store.table, index, wide);
  return saveAndRelease(store, lock);
}

StepResult replaceLockSettingsStep(ManagerStore& store, std::uint32_t index,
                                   const LockRecord& working) {
  const NewerDatabase newer(store);
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return StepResult::TableBusy;
  if (!takeOverFirst(store, newer, &index)) return StepResult::NoSuchLock;
  if (!replaceLockSettings(store.table, index, working)) return StepResult::NoSuchLock;
  return saveAndRelease(store, lock);
}

}  // namespace vk
