// The manager's side of the wide table (common/wide_table.h): every change
// of the ANSI table is made to the wide one in the same step, under the same
// mutex, so record i of one always belongs to record i of the other. All of
// these do nothing when the ANSI view has no wide table attached.
#pragma once

#include <cstdint>
#include <vector>

#include "common/lock_table.h"
#include "common/wide_table.h"

namespace vk {

// Start-up, beside resetTableHeader: no records, and the mark that says the
// manager keeps this table. Nothing happens when it is not mapped.
void resetWideTable(const WideTableView& wide);

// A table built aside (in process memory, see LockTableView::openOver) gets a
// wide table aside too, in `memory`, when the live table has one: the locks
// decoded into it keep their wide data until they are put in place.
void attachWideAside(LockTableView& aside, WideTableView& asideWide, std::vector<unsigned char>& memory,
                     const LockTableView& live);
// After the records of `loaded` were put in place in `live` (same count, same
// order), its wide records go beside them, under the same mutex. Nothing
// when either has no wide table.
void copyWideRecords(const LockTableView& live, const LockTableView& loaded);

// The wide record of a lock known only by its ANSI texts (a file without its
// extension block, an older database): title and class widened with the code
// page, kind Window, no program.
WideRecord widenedRecord(const char* title, const char* className, TextCodePage* codePage);

// Record i of the ANSI table was just written by addLock: its wide record is
// made from it. Called before the ANSI count is raised.
void widenAppendedRecord(const LockTableView& table, std::uint32_t index);
// Record index was removed from the ANSI table (countBefore records before).
void removeWideRecord(const LockTableView& table, std::uint32_t index, std::uint32_t countBefore);
// The wide table's count and mark follow the ANSI table's count. A wide table
// that was not in step (never written in this session) is first made from
// the ANSI records.
void keepWideInStep(const LockTableView& table);

// Edit Lock and the wizard: the wide record of a lock in use. False when the
// index is not in use or there is no wide table; then `out` is made from the
// ANSI record, so a caller always has something to show.
bool readWideRecord(const LockTableView& table, std::uint32_t index, WideRecord& out);
// Replaces the wide record of a lock in use; false when it is not in use.
bool replaceWideRecord(const LockTableView& table, std::uint32_t index, const WideRecord& record);

// The wide records in table order, for the file's extension block; empty when
// there is no wide table.
std::vector<WideRecord> wideRecordsOf(const LockTableView& table);

}  // namespace vk
