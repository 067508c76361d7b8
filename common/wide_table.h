// The wide lock table: a second named section beside "vantakey" that holds
// what the ANSI records cannot: the title and class as UTF-16, the program a
// lock names, and the lock's kind. Record i here belongs to record i of the
// ANSI table; both are written by the manager in the same step under the same
// mutex "Vantak". The ANSI records keep their layout to the byte, so an older
// hook library reads them as before; this library reads both.
//
// Section "vantakey.w", 155248 bytes, zero-filled at creation:
//   offset 0   u32 magic        kWideTableMagic once the manager has written it
//   offset 4   u32 layout       kWideTableLayout
//   offset 8   u32 recordCount  equals the ANSI recordCount when the two agree
//   offset 12  u32 reserved     0
//   offset 16  WideRecord[99]   1568 bytes each, record i at 16 + 1568 * i
// WideRecord:
//   0    u16 kind             LockKind
//   2    u16 titleLength      UTF-16 code units, <= 255
//   4    u16 classLength      <= 255
//   6    u16 programLength    <= 259
//   8    u8[16] anchor        copied from ANSI record i: title bytes 0-7,
//                             digest bytes 0-3, relockSeconds
//   24   char16_t[256] title  NUL after titleLength
//   536  char16_t[256] className
//   1048 char16_t[260] program  full path or a '*'/'?' pattern
//
// A reader uses the wide records only while magic and layout are right and
// the two record counts agree, and a wide record only while its anchor is
// what ANSI record i holds; otherwise (a writer of the ANSI table alone, an
// older manager, a read between the manager's two writes, a record left from
// an earlier session) it goes by the ANSI record as an older library would.
// So a stale wide record can never let a window pass that its ANSI record
// holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/lock_table.h"
#include "platform/kernel_objects.h"
#include "platform/text_code_page.h"

namespace vk {

constexpr const char* kWideSectionName = "vantakey.w";
constexpr std::uint32_t kWideTableMagic = 0x3157'4B56u;  // "VKW1"
constexpr std::uint32_t kWideTableLayout = 1;

constexpr std::size_t kWideOffMagic = 0;
constexpr std::size_t kWideOffLayout = 4;
constexpr std::size_t kWideOffRecordCount = 8;
constexpr std::size_t kWideHeaderSize = 16;

constexpr std::size_t kWideTextCapacity = 256;      // code units, NUL included
constexpr std::size_t kWideProgramCapacity = 260;   // code units, NUL included
constexpr std::size_t kMaxWideTextLength = kWideTextCapacity - 1;
constexpr std::size_t kMaxProgramLength = kWideProgramCapacity - 1;

enum class LockKind : std::uint16_t {
  Window = 0,   // title and class, as the ANSI record has always said
  Program = 1,  // every window of a program; title and class filter further when set
};

// One wide record, in ordinary memory (the manager's working copy, tests) and,
// at the same layout, in the section (aligned there: 16 + 1552 * i).
struct WideRecord {
  std::uint16_t kind;
  std::uint16_t titleLength;
  std::uint16_t classLength;
  std::uint16_t programLength;
  unsigned char anchor[16];
  char16_t title[kWideTextCapacity];
  char16_t className[kWideTextCapacity];
  char16_t program[kWideProgramCapacity];
};

static_assert(offsetof(WideRecord, anchor) == 8, "layout");
static_assert(offsetof(WideRecord, title) == 24, "layout");
static_assert(offsetof(WideRecord, className) == 536, "layout");
static_assert(offsetof(WideRecord, program) == 1048, "layout");
constexpr std::size_t kWideRecordSize = 1568;
static_assert(sizeof(WideRecord) == kWideRecordSize, "a wide record is 1568 bytes");
constexpr std::uint32_t kWideSectionSize =
    static_cast<std::uint32_t>(kWideHeaderSize + kSectionRecordCapacity * kWideRecordSize);
static_assert(kWideSectionSize == 155248, "the wide section holds 99 records");

// The anchor of an ANSI record: the bytes a wide record must have copied to
// belong to it. Any writer of a lock sets them (a title, a digest, a period).
inline void anchorOf(const RecordRef& ansi, unsigned char (&anchor)[16]) {
  std::memcpy(anchor, ansi.bytes() + offsetof(LockRecord, title), 8);
  std::memcpy(anchor + 8, ansi.bytes() + offsetof(LockRecord, digest), 4);
  std::memcpy(anchor + 12, ansi.bytes() + offsetof(LockRecord, relockSeconds), 4);
}
inline void anchorTo(WideRecord& wide, const RecordRef& ansi) { anchorOf(ansi, wide.anchor); }
// Two 8-byte compares: cheap enough for every record of every check.
inline bool anchoredTo(const WideRecord& wide, const RecordRef& ansi) {
  unsigned char a[16];
  anchorOf(ansi, a);
  return std::memcmp(a, wide.anchor, sizeof a) == 0;
}

// A record with every text empty, kind Window.
inline WideRecord emptyWideRecord() {
  WideRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// Sets one of the record's texts (cut to its field) and its length; the rest
// of the field is cleared so no text of an earlier record stays behind.
void setWideText(char16_t* field, std::uint16_t& length, std::size_t capacity, const char16_t* text,
                 std::size_t textLength);
inline void setWideTitle(WideRecord& r, const char16_t* t, std::size_t n) {
  setWideText(r.title, r.titleLength, kWideTextCapacity, t, n);
}
inline void setWideClass(WideRecord& r, const char16_t* t, std::size_t n) {
  setWideText(r.className, r.classLength, kWideTextCapacity, t, n);
}
inline void setWideProgram(WideRecord& r, const char16_t* t, std::size_t n) {
  setWideText(r.program, r.programLength, kWideProgramCapacity, t, n);
}

// The stored lengths, never beyond their fields whatever the memory says.
inline std::size_t titleLengthOf(const WideRecord& r) {
  return r.titleLength < kWideTextCapacity ? r.titleLength : kMaxWideTextLength;
}
inline std::size_t classLengthOf(const WideRecord& r) {
  return r.classLength < kWideTextCapacity ? r.classLength : kMaxWideTextLength;
}
inline std::size_t programLengthOf(const WideRecord& r) {
  return r.programLength < kWideProgramCapacity ? r.programLength : kMaxProgramLength;
}

// One process's mapping of the wide table.
class WideTableView {
 public:
  WideTableView() = default;
  WideTableView(const WideTableView&) = delete;
  WideTableView& operator=(const WideTableView&) = delete;
  ~WideTableView() { close(); }

  bool open(KernelObjects& kernel, const char* sectionName = kWideSectionName);
  // A wide table in process memory (kWideSectionSize bytes, owned by the
  // caller) that nobody else reads, for content built aside.
  bool openOver(unsigned char* memory) {
    close();
    base_ = memory;
    return base_ != nullptr;
  }
  void close();
  bool isOpen() const { return base_ != nullptr; }

  // The manager marks the section as written by a manager that keeps it.
  void stamp() const;
  std::uint32_t recordCount() const { return loadAt<std::uint32_t>(base_ + kWideOffRecordCount); }
  void setRecordCount(std::uint32_t n) const { storeAt(base_ + kWideOffRecordCount, n); }
  // The wide records may be trusted for a table of ansiCount records.
  bool agreesWith(std::uint32_t ansiCount) const {
    return base_ != nullptr && loadAt<std::uint32_t>(base_ + kWideOffMagic) == kWideTableMagic &&
           loadAt<std::uint32_t>(base_ + kWideOffLayout) == kWideTableLayout &&
           recordCount() == ansiCount;
  }

  // The manager's: how a record is made when only its ANSI text is known.
  void setCodePage(TextCodePage* codePage) { codePage_ = codePage; }
  TextCodePage* codePage() const { return codePage_; }

  // Records sit at 16 + 1568 * i: aligned for their 16-bit fields.
  WideRecord* record(std::uint32_t i) const {
    return reinterpret_cast<WideRecord*>(base_ + kWideHeaderSize + kWideRecordSize * i);
  }

 private:
  KernelObjects* kernel_ = nullptr;
  KernelHandle section_ = nullptr;
  unsigned char* base_ = nullptr;
  TextCodePage* codePage_ = nullptr;
};

}  // namespace vk
