// UTF-16 text as the locks keep it beside the ANSI table (wide_table.h) and in
// the file's extension block: titles, class names and program paths in any
// language. Plain data and pure functions; nothing here allocates, so the
// hook library uses it on its common path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {

using WideString = std::u16string;

// Simple case folding, to the lower-case form, for the letters people meet in
// window titles and paths: ASCII, Latin-1, Latin Extended-A/B and Additional,
// Greek (final sigma included), Cyrillic, Armenian, Georgian capitals, the
// Kelvin and Angstrom signs and the full-width Latin letters. Written as data
// (case_fold.cpp) rather than taken from a locale, so the hook library and the
// native tests fold alike and no locale can make two calls disagree. Any other
// code point is its own fold.
std::uint32_t foldCaseBeyondAscii(std::uint32_t codePoint);
inline std::uint32_t foldCase(std::uint32_t c) {
  if (c < 0x80) return c - 'A' < 26u ? c + 32 : c;
  return foldCaseBeyondAscii(c);
}

// The code point at s[i] (a surrogate pair counts as one character, a lone
// surrogate as itself); i moves past it. i < n is the caller's promise.
inline std::uint32_t nextCodePoint(const char16_t* s, std::size_t n, std::size_t& i) {
  const std::uint32_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < n) {
    const std::uint32_t d = s[i];
    if (d >= 0xDC00 && d <= 0xDFFF) {
      ++i;
      return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
    }
  }
  return c;
}

// Length of a fixed wide field that may lack its NUL.
inline std::size_t boundedWideLength(const char16_t* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return n;
}

}  // namespace vk
