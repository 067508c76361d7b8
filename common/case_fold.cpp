#include <cstddef>
#include <cstdint>

#include "common/unicode_text.h"

namespace vk {
namespace {

// One run of the folding data: every code point from `first` to `last` (with
// `alternate`, only those of the same parity as `first`, the capitals of
// upper/lower pairs that sit side by side) folds to itself + delta. Sorted by
// `first`, runs never overlap. Taken from the simple case folding of the
// Unicode character database for the blocks named in unicode_text.h.
struct FoldRun {
  std::uint32_t first;
  std::uint32_t last;
  std::int32_t delta;
  bool alternate;
};

constexpr FoldRun kRuns[] = {
    {0x0041, 0x005A, 32, false},     // A-Z
    {0x00B5, 0x00B5, 775, false},    // micro sign -> Greek mu
    {0x00C0, 0x00D6, 32, false},     // À-Ö
    {0x00D8, 0x00DE, 32, false},     // Ø-Þ
    {0x0100, 0x012E, 1, true},       // Latin Extended-A pairs
    {0x0132, 0x0136, 1, true},
    {0x0139, 0x0147, 1, true},
    {0x014A, 0x0176, 1, true},
    {0x0178, 0x0178, -121, false},   // Ÿ -> ÿ
    {0x0179, 0x017D, 1, true},
    {0x017F, 0x017F, -268, false},   // long s -> s
    {0x0181, 0x0181, 210, false},
    {0x0182, 0x0184, 1, true},
    {0x0186, 0x0186, 206, false},
    {0x0187, 0x0187, 1, false},
    {0x0189, 0x018A, 205, false},
    {0x018B, 0x018B, 1, false},
    {0x018E, 0x018E, 79, false},
    {0x018F, 0x018F, 202, false},
    {0x0190, 0x0190, 203, false},
    {0x0191, 0x0191, 1, false},
    {0x0193, 0x0193, 205, false},
    {0x0194, 0x0194, 207, false},
    {0x0196, 0x0196, 211, false},
    {0x0197, 0x0197, 209, false},
    {0x0198, 0x0198, 1, false},
    {0x019C, 0x019C, 211, false},
    {0x019D, 0x019D, 213, false},
    {0x019F, 0x019F, 214, false},
    {0x01A0, 0x01A4, 1, true},
    {0x01A6, 0x01A6, 218, false},
    {0x01A7, 0x01A7, 1, false},
    {0x01A9, 0x01A9, 218, false},
    {0x01AC, 0x01AC, 1, false},
    {0x01AE, 0x01AE, 218, false},
    {0x01AF, 0x01AF, 1, false},
    {0x01B1, 0x01B2, 217, false},
    {0x01B3, 0x01B5, 1, true},
    {0x01B7, 0x01B7, 219, false},
    {0x01B8, 0x01B8, 1, false},
    {0x01BC, 0x01BC, 1, false},
    {0x01C4, 0x01C4, 2, false},      // Ǆ -> ǆ
    {0x01C5, 0x01C5, 1, false},      // ǅ -> ǆ
    {0x01C7, 0x01C7, 2, false},
    {0x01C8, 0x01C8, 1, false},
    {0x01CA, 0x01CA, 2, false},
    {0x01CB, 0x01DB, 1, true},
    {0x01DE, 0x01EE, 1, true},
    {0x01F1, 0x01F1, 2, false},
    {0x01F2, 0x01F4, 1, true},
    {0x01F6, 0x01F6, -97, false},
    {0x01F7, 0x01F7, -56, false},
    {0x01F8, 0x021E, 1, true},
    {0x0220, 0x0220, -130, false},
    {0x0222, 0x0232, 1, true},
    {0x023A, 0x023A, 10795, false},
    {0x023B, 0x023B, 1, false},
    {0x023D, 0x023D, -163, false},
    {0x023E, 0x023E, 10792, false},
    {0x0241, 0x0241, 1, false},
    {0x0243, 0x0243, -195, false},
    {0x0244, 0x0244, 69, false},
    {0x0245, 0x0245, 71, false},
    {0x0246, 0x024E, 1, true},
    {0x0370, 0x0372, 1, true},       // Greek
    {0x0376, 0x0376, 1, false},
    {0x037F, 0x037F, 116, false},
    {0x0386, 0x0386, 38, false},
    {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false},
    {0x038E, 0x038F, 63, false},
    {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},
    {0x03C2, 0x03C2, 1, false},      // final sigma -> sigma
    {0x03CF, 0x03CF, 8, false},
    {0x03D0, 0x03D0, -30, false},
    {0x03D1, 0x03D1, -25, false},
    {0x03D5, 0x03D5, -15, false},
    {0x03D6, 0x03D6, -22, false},
    {0x03D8, 0x03EE, 1, true},
    {0x03F0, 0x03F0, -54, false},
    {0x03F1, 0x03F1, -48, false},
    {0x03F4, 0x03F4, -60, false},
    {0x03F5, 0x03F5, -64, false},
    {0x03F7, 0x03F7, 1, false},
    {0x03F9, 0x03F9, -7, false},
    {0x03FA, 0x03FA, 1, false},
    {0x03FD, 0x03FF, -130, false},
    {0x0400, 0x040F, 80, false},     // Cyrillic
    {0x0410, 0x042F, 32, false},
    {0x0460, 0x0480, 1, true},
    {0x048A, 0x04BE, 1, true},
    {0x04C0, 0x04C0, 15, false},
    {0x04C1, 0x04CD, 1, true},
    {0x04D0, 0x052E, 1, true},
    {0x0531, 0x0556, 48, false},     // Armenian
    {0x10A0, 0x10C5, 7264, false},   // Georgian capitals -> Nuskhuri
    {0x10C7, 0x10C7, 7264, false},
    {0x10CD, 0x10CD, 7264, false},
    {0x1E00, 0x1E94, 1, true},       // Latin Extended Additional
    {0x1E9B, 0x1E9B, -58, false},
    {0x1E9E, 0x1E9E, -7615, false},  // capital sharp s -> ß
    {0x1EA0, 0x1EFE, 1, true},
    {0x1F08, 0x1F0F, -8, false},     // Greek Extended capitals
    {0x1F18, 0x1F1D, -8, false},
    {0x1F28, 0x1F2F, -8, false},
    {0x1F38, 0x1F3F, -8, false},
    {0x1F48, 0x1F4D, -8, false},
    {0x1F59, 0x1F5F, -8, true},
    {0x1F68, 0x1F6F, -8, false},
    {0x2126, 0x2126, -7517, false},  // Ohm sign -> omega
    {0x212A, 0x212A, -8383, false},  // Kelvin sign -> k
    {0x212B, 0x212B, -8262, false},  // Angstrom sign -> å
    {0x2160, 0x216F, 16, false},     // Roman numerals
    {0x24B6, 0x24CF, 26, false},     // circled letters
    {0x2C00, 0x2C2F, 48, false},     // Glagolitic
    {0xFF21, 0xFF3A, 32, false},     // full-width A-Z
};

}  // namespace

std::uint32_t foldCaseBeyondAscii(std::uint32_t c) {
  if (c < 0x80) return foldCase(c);
  std::size_t lo = 0, hi = sizeof kRuns / sizeof kRuns[0];
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kRuns[mid].last < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == sizeof kRuns / sizeof kRuns[0]) return c;
  const FoldRun& run = kRuns[lo];
  if (c < run.first) return c;
  if (run.alternate && ((c - run.first) & 1u) != 0) return c;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + run.delta);
}

}  // namespace vk
