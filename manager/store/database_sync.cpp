#include "manager/store/database_sync.h"

#include <cstring>
#include <utility>

#include "manager/store/database_file.h"
#include "manager/store/database_location.h"
#include "manager/store/wide_records.h"

namespace vk {
namespace {

bool sameText(const char* a, const char* b) {
  const std::size_t n = boundedLength(a);
  return n == boundedLength(b) && std::memcmp(a, b, n) == 0;
}

// The same lock, as far as the window it guards and its password go; the
// other settings (tries, action, period, in force) may have been edited.
bool sameLock(const LockRecord& a, const LockRecord& b) {
  return sameText(a.title, b.title) && sameText(a.className, b.className) &&
         (a.wildcard != 0) == (b.wildcard != 0) && a.digest == b.digest;
}

}  // namespace

bool readNewerDatabase(ManagerStore& store, std::vector<unsigned char>& image) {
  image.clear();
  const std::string path = currentDatabasePath(store.files, kDatabaseFileName);
  if (path.empty()) return false;
  if (store.files.readFile(path.c_str(), image) != FileRead::Read) return false;
  return image != store.knownImage;
}

bool takeOverDatabase(ManagerStore& store, const std::vector<unsigned char>& image) {
  const LockTableView& table = store.table;
  if (!table.isOpen()) return false;

  // Decoded into a private table first: what is shared changes only once
  // the file has proved sound.
  std::vector<unsigned char> scratchMemory(kSectionSize, 0);
  LockTableView scratch;
  scratch.openOver(scratchMemory.data());
  std::vector<unsigned char> scratchWideMemory;
  WideTableView scratchWide;
  attachWideAside(scratch, scratchWide, scratchWideMemory, table);
  ManagerSettings settings;
  const DatabaseReadReport report = decodeDatabase(image.data(), image.size(), settings, scratch);
  if (!report.settingsWhole || isZeroDigest(settings.systemPasswordDigest)) return false;

  std::vector<LockRecord> before;
  const std::uint32_t oldCount = table.usableRecordCount();
  before.reserve(oldCount);
  for (std::uint32_t i = 0; i < oldCount; ++i) before.push_back(table.record(i).copy());
  std::vector<bool> carried(oldCount, false);

  const std::uint32_t newCount = scratch.recordCount();
  for (std::uint32_t j = 0; j < newCount; ++j) {
    LockRecord record = scratch.record(j).copy();
    record.unlockedAt = 0;
    record.promptBusy = 0;
    record.failedTries = 0;
    record.claimTag = 0;
    for (std::uint32_t k = 0; k < oldCount; ++k) {
      if (carried[k] || !sameLock(before[k], record)) continue;
      carried[k] = true;
      record.unlockedAt = before[k].unlockedAt;
      record.promptBusy = before[k].promptBusy;
      record.failedTries = before[k].failedTries;
      record.claimTag = before[k].claimTag;
      break;
    }
    table.record(j).assign(record);
  }
  table.setRecordCount(newCount);
  copyWideRecords(table, scratch);

  store.settings = settings;
  store.knownImage = image;
  ++store.takeOvers;
  return true;
}

SyncResult takeOverSavedChanges(ManagerStore& store) {
  std::vector<unsigned char> image;
  if (!readNewerDatabase(store, image)) return SyncResult::Current;
  TableLock lock(store.kernel, store.tableMutex);
  if (!lock.held()) return SyncResult::TableBusy;
  return takeOverDatabase(store, image) ? SyncResult::TakenOver : SyncResult::Current;
}

void noteSavedImage(ManagerStore& store, std::vector<unsigned char> image) {
  store.knownImage = std::move(image);
}

bool saveStoreOrReport(ManagerStore& store) {
  std::vector<unsigned char> image = encodeDatabase(store.settings, store.table);
  if (writeDatabaseImage(store.files, image)) {
    noteSavedImage(store, std::move(image));
    return true;
  }
  reportSaveFailure(store.messageBoxes);
  return false;
}

std::int32_t findSameLock(const LockTableView& table, const LockRecord& definition) {
  if (!table.isOpen()) return -1;
  const std::uint32_t n = table.usableRecordCount();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (sameLock(table.record(i).copy(), definition)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace vk
