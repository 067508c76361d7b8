// Matching on UTF-16 text: titles, class names and program paths in any
// language. '*' and '?' count characters (a surrogate pair is one), not
// bytes or code units. Nothing allocates; safe inside a hook.
#pragma once

#include <cstddef>

namespace vk {

// '*' matches any run of characters (empty included), '?' exactly one, every
// other character itself; with ignoreCase both sides are compared through
// foldCase. No escapes. Cost at most |pattern| x |text|.
bool wideMatches(const char16_t* pattern, std::size_t patternLength, const char16_t* text,
                 std::size_t textLength, bool ignoreCase);

// The same, told whether the text holds a surrogate (measured once per
// window rather than once per lock).
bool wideMatches(const char16_t* pattern, std::size_t patternLength, const char16_t* text,
                 std::size_t textLength, bool ignoreCase, bool textHasPairs);
bool holdsSurrogate(const char16_t* text, std::size_t length);

// Equal character for character after foldCase (É = é, Σ = σ = ς).
bool wideEqualsIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b,
                            std::size_t bLength);

}  // namespace vk
