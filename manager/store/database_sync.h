// Every session's manager loads and saves the one "vk2.dat". A manager that
// saved its own image over the file would drop whatever another session's
// manager saved since (a new lock, a new system password), and it would go on
// enforcing its old table. So before it applies a change, and at every tick of
// its tray timer, a manager looks at the file; when it holds other bytes than
// this manager last loaded or saved, that state is taken over, table and
// settings, and the change is applied on top of it.
//
// A step that saves: readNewerDatabase (no mutex: the disk may be slow), then,
// under TableMutex, takeOverDatabase, the change, encodeDatabase; after the
// mutex, writeDatabaseImage and noteSavedImage.
#pragma once

#include <cstdint>
#include <vector>

#include "common/lock_table.h"
#include "manager/store/manager_store.h"

namespace vk {

// True, with image filled, when "vk2.dat" in its current place reads whole
// and differs from store.knownImage. A file that is missing or cannot be
// read now (held by a backup program for a moment) gives false: there is
// nothing to take over, and the next look tries again.
bool readNewerDatabase(ManagerStore& store, std::vector<unsigned char>& image);

// With TableMutex held: makes image the state of this manager. A file
// whose settings are not whole, or that has no system password, is not taken
// (it can only be a damaged one, and would open the first-run path or lock
// the user out); false then, and nothing changes. Otherwise the settings are
// replaced, the table's records are rewritten in the file's order, and
// store.knownImage becomes image. A lock that was already in the table (same
// title, class, wildcard flag and password) keeps its run-time fields: a
// window opened a minute ago stays open for its re-lock period, and a prompt
// that is up keeps its claim (the hook library finds a claimed record by its
// tag wherever it moved).
bool takeOverDatabase(ManagerStore& store, const std::vector<unsigned char>& image);

enum class SyncResult {
  Current,    // the file holds what this manager last loaded or saved
  TakenOver,  // another manager's save is now this manager's state
  TableBusy,  // newer, but TableMutex was not had in time; try again later
};

// readNewerDatabase and takeOverDatabase together, for callers that hold no
// mutex: the tray timer, and settings changes before they are applied.
SyncResult takeOverSavedChanges(ManagerStore& store);

// After a successful write of image: it is now what this manager saved.
void noteSavedImage(ManagerStore& store, std::vector<unsigned char> image);

// Encodes the state, writes it and notes it; on failure shows the save
// failure message. For callers holding no mutex.
bool saveStoreOrReport(ManagerStore& store);

// The index of the first record with the same title, class, wildcard flag and
// password as definition, or -1. A record that moved when another manager's
// save was taken over is found again by it.
std::int32_t findSameLock(const LockTableView& table, const LockRecord& definition);

}  // namespace vk
