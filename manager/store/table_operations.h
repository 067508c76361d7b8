// The manager's changes to the shared lock table. None of these takes the
// table mutex: the calling step holds it (see table_steps.h). Records sit at
// odd offsets in the section, so every access goes through RecordRef.
#pragma once

#include <cstdint>

#include "common/lock_table.h"

namespace vk {

// Start values of the header, written through the manager's raw view of the
// section before the database is loaded and before any hook exists. False
// (nothing written) when the section is not mapped.
bool resetTableHeader(unsigned char* rawBase);

// The header's start values that are the manager's alone (the reserved
// fields), for a table that may be live: the hook hosts outlive a manager, so
// the table a starting manager finds may hold the locks in force and the
// 64-bit host's hook handles. Neither is touched. False when not mapped.
bool prepareTableHeader(unsigned char* rawBase);

// Puts the locks of `loaded` (built aside, in process memory) in place in the
// live table, in one step under the table mutex the caller holds, so a
// library copy sees the table as it was or as it is now, never empty or half
// loaded. Each record takes the loaded settings; its run-time fields
// (unlockedAt, promptBusy, failedTries and the claim's tag) stay as they are when the live record
// at that place is the same lock (title, class and wildcard flag), which is
// what a manager that adopts the table of one that was killed finds, and are
// 0 otherwise. Then recordCount. False (nothing written) when either table is
// not there.
bool installLoadedTable(const LockTableView& live, const LockTableView& loaded);

// With a wide table attached to the view (wide_table.h) every operation here
// makes the same change to it: a record appended by addLock gets its ANSI
// texts widened, which replaceWideRecord (wide_records.h) then may replace.
//
// Appends a record built from the arguments, with unlockedAt, promptBusy and
// failedTries 0, and only then raises recordCount so no reader sees a half
// record. Texts longer than 255 bytes are cut. Does not apply the manager's
// limit of 60 (callers do); refuses only when the section itself is full or
// not mapped, so nothing is ever written past it.
bool addLock(const LockTableView& table, const char* className, const char* title,
             const PasswordDigest& digest, std::uint16_t action, std::uint16_t maxTries,
             bool enabled, std::int32_t relockSeconds, bool wildcard);

// Deletes record index; later records move down one place. The freed slot
// keeps its bytes. False (nothing changed) for an index not in use.
bool removeLock(const LockTableView& table, std::uint32_t index);

// Lock: in force again, and a window opened a moment ago asks again.
bool switchLockOn(const LockTableView& table, std::uint32_t index);
// Unlock: out of force; unlockedAt is left as the hook library set it.
bool switchLockOff(const LockTableView& table, std::uint32_t index);

// Lock All Now: unlockedAt 0 in every record in use, so every window opened
// by its password asks again at its next activation. Nothing else changes.
// False (nothing written) when the section is not mapped.
bool endRelockPeriods(const LockTableView& table);

// The eight settings the manager owns (title, className, digest, action,
// maxTries, enabled, relockSeconds, wildcard), copied between a record of the
// table and a working LockRecord. The run-time fields are never touched.
bool readLockSettings(const LockTableView& table, std::uint32_t index, LockRecord& working);
bool replaceLockSettings(const LockTableView& table, std::uint32_t index,
                         const LockRecord& working);

}  // namespace vk
