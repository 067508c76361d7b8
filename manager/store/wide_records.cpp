#include "manager/store/wide_records.h"

#include <cstring>

namespace vk {

void resetWideTable(const WideTableView& wide) {
  if (!wide.isOpen()) return;
  wide.setRecordCount(0);
  wide.stamp();
}

void attachWideAside(LockTableView& aside, WideTableView& asideWide, std::vector<unsigned char>& memory,
                     const LockTableView& live) {
  if (live.wide() == nullptr || !live.wide()->isOpen()) return;
  memory.assign(kWideSectionSize, 0);
  if (!asideWide.openOver(memory.data())) return;
  asideWide.setCodePage(live.wide()->codePage());
  resetWideTable(asideWide);
  aside.attachWide(&asideWide);
}

void copyWideRecords(const LockTableView& live, const LockTableView& loaded) {
  const WideTableView* to = live.wide();
  const WideTableView* from = loaded.wide();
  if (to == nullptr || from == nullptr || !to->isOpen() || !from->isOpen()) return;
  const std::uint32_t n = loaded.usableRecordCount();
  for (std::uint32_t i = 0; i < n; ++i) *to->record(i) = *from->record(i);
  to->setRecordCount(n);
  to->stamp();
}

WideRecord widenedRecord(const char* title, const char* className, TextCodePage* codePage) {
  WideRecord r = emptyWideRecord();
  r.kind = static_cast<std::uint16_t>(LockKind::Window);
  const std::size_t tn = boundedLength(title, kTitleCapacity);
  const std::size_t cn = boundedLength(className, kTitleCapacity);
  if (codePage != nullptr) {
    const WideString t = codePage->fromAnsi(title, tn);
    const WideString c = codePage->fromAnsi(className, cn);
    setWideTitle(r, t.data(), t.size());
    setWideClass(r, c.data(), c.size());
  } else {
    // No code page known: ASCII is the same in every one of them.
    char16_t t[kWideTextCapacity];
    char16_t c[kWideTextCapacity];
    for (std::size_t i = 0; i < tn; ++i) t[i] = static_cast<unsigned char>(title[i]) < 0x80 ? title[i] : u'?';
    for (std::size_t i = 0; i < cn; ++i) {
      c[i] = static_cast<unsigned char>(className[i]) < 0x80 ? className[i] : u'?';
    }
    setWideTitle(r, t, tn);
    setWideClass(r, c, cn);
  }
  return r;
}

namespace {

void widenRecord(const LockTableView& table, const WideTableView& wide, std::uint32_t i) {
  const RecordRef a = table.record(i);
  WideRecord r = widenedRecord(a.title(), a.className(), wide.codePage());
  anchorTo(r, a);
  *wide.record(i) = r;
}

bool usable(const LockTableView& table) {
  return table.isOpen() && table.wide() != nullptr && table.wide()->isOpen();
}

}  // namespace

void widenAppendedRecord(const LockTableView& table, std::uint32_t index) {
  if (!usable(table) || index >= kSectionRecordCapacity) return;
  widenRecord(table, *table.wide(), index);
}

void removeWideRecord(const LockTableView& table, std::uint32_t index, std::uint32_t countBefore) {
  if (!usable(table) || index >= countBefore || countBefore > kSectionRecordCapacity) return;
  const WideTableView& wide = *table.wide();
  if (!wide.agreesWith(countBefore)) return;  // keepWideInStep makes it anew
  const std::uint32_t last = countBefore - 1;
  if (index != last) {
    std::memmove(wide.record(index), wide.record(index + 1),
                 static_cast<std::size_t>(last - index) * kWideRecordSize);
  }
  wide.setRecordCount(last);
}

void keepWideInStep(const LockTableView& table) {
  if (!usable(table)) return;
  const WideTableView& wide = *table.wide();
  const std::uint32_t count = table.usableRecordCount();
  // Records the wide table holds for their ANSI records stay; the others
  // (beyond its count, unmarked, or whose ANSI record changed without them)
  // are made from their ANSI texts.
  const bool marked = wide.agreesWith(wide.recordCount());
  const std::uint32_t held = marked ? wide.recordCount() : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i >= held || !anchoredTo(*wide.record(i), table.record(i))) widenRecord(table, wide, i);
  }
  if (!wide.agreesWith(count)) {
    wide.stamp();
    wide.setRecordCount(count);
  }
}

bool readWideRecord(const LockTableView& table, std::uint32_t index, WideRecord& out) {
  if (!table.isOpen() || index >= table.usableRecordCount()) return false;
  const RecordRef a = table.record(index);
  if (!usable(table) || !table.wide()->agreesWith(table.usableRecordCount()) ||
      !anchoredTo(*table.wide()->record(index), a)) {
    TextCodePage* codePage = table.wide() != nullptr ? table.wide()->codePage() : nullptr;
    out = widenedRecord(a.title(), a.className(), codePage);
    return false;
  }
  out = *table.wide()->record(index);
  return true;
}

bool replaceWideRecord(const LockTableView& table, std::uint32_t index, const WideRecord& record) {
  if (!usable(table) || index >= table.usableRecordCount()) return false;
  keepWideInStep(table);
  WideRecord copy = record;
  // Lengths and NULs as a reader expects them, whatever the caller left.
  setWideTitle(copy, record.title, titleLengthOf(record));
  setWideClass(copy, record.className, classLengthOf(record));
  setWideProgram(copy, record.program, programLengthOf(record));
  anchorTo(copy, table.record(index));
  *table.wide()->record(index) = copy;
  return true;
}

std::vector<WideRecord> wideRecordsOf(const LockTableView& table) {
  std::vector<WideRecord> records;
  if (!usable(table)) return records;
  const std::uint32_t count = table.usableRecordCount();
  keepWideInStep(table);
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) records.push_back(*table.wide()->record(i));
  return records;
}

}  // namespace vk
