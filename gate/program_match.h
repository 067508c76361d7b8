// When a window satisfies a lock, going by the lock's wide record: titles and
// classes in UTF-16 with case folding beyond ASCII, and the program the lock
// names. The ANSI rules of title_match.h stay for a table whose wide records
// cannot be trusted (wide_table.h).
#pragma once

#include <cstddef>

#include "common/wide_table.h"

namespace vk {

// A window as the check captured it. program is the full path of the program
// that owns the window; length 0 when it is not known (no program lock then
// matches).
struct WideWindow {
  const char16_t* title;
  std::size_t titleLength;
  const char16_t* className;
  std::size_t classLength;
  const char16_t* program;
  std::size_t programLength;
  // Whether the title / the program hold a surrogate pair: told once per
  // window. Left true, the matcher finds out for itself.
  bool titleHasPairs = true;
  bool programHasPairs = true;
};

// The program rule alone: the record's program is a full path or a '*'/'?'
// pattern, matched against the whole path with letter case ignored. An empty
// program matches nothing.
bool programMatches(const WideRecord& record, const char16_t* program, std::size_t programLength,
                    bool programHasPairs = true);

// The record's rules against the window:
// - kind Window: the title and class rules of title_match.h, on UTF-16: an
//   exact title and the class are equal ignoring case (foldCase), a wildcard
//   title is matched character by character, case-sensitive as it always was.
// - kind Program: the program rule, and then the title and the class only as
//   filters: an empty one holds for every window of the program, whatever its
//   title and however it changes.
// wildcard is the ANSI record's flag, which the wide record does not repeat.
bool wideRecordMatches(const WideRecord& record, bool wildcard, const WideWindow& window);

}  // namespace vk
