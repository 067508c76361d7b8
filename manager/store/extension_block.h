// The extension block of "vk2.dat": what a lock entry cannot hold (its title
// and class as UTF-16, the program it names, its kind), written after the
// last lock entry, where an older reader stops reading. A file without the
// block loads as it always did; a block that is damaged in any way is
// ignored whole, and costs nothing but itself.
//
// Layout (little-endian, no padding):
//   u32 marker     kExtensionMarker ("VKXB")
//   u16 version    kExtensionVersion; a reader skips a block of a later version
//   u32 length     bytes of the body that follows
//   u32 checksum   FNV-1a (32 bits) of the body
//   body:
//     u16 entryCount               one entry per lock entry, in file order
//     entry * entryCount:
//       u16 entryLength            bytes of the entry after this field
//       u16 kind                   LockKind
//       u16 n + n UTF-16 units     title
//       u16 n + n UTF-16 units     className
//       u16 n + n UTF-16 units     program
//       (a later version may append fields; entryLength skips them)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/wide_table.h"

namespace vk {

constexpr std::uint32_t kExtensionMarker = 0x4258'4B56u;  // "VKXB"
constexpr std::uint16_t kExtensionVersion = 1;

// Appends the block for `count` records to a file image.
void appendExtensionBlock(std::vector<unsigned char>& image, const WideRecord* records,
                          std::uint32_t count);

enum class ExtensionRead {
  Absent,   // the file ends where the lock entries end: an older file
  Read,     // `records` holds one record per lock entry
  Ignored,  // damaged, of a later version, or not for these entries: ignored whole
};

// Reads the block at data[0..size) (the bytes after the last lock entry).
// lockCount is the number of lock entries the file holds; a block for
// another number is ignored. Texts longer than their fields are cut.
ExtensionRead readExtensionBlock(const unsigned char* data, std::size_t size,
                                 std::uint32_t lockCount, std::vector<WideRecord>& records);

}  // namespace vk
