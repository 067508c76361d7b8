#include "gate/wide_match.h"

#include <cstdint>

#include "common/unicode_text.h"

namespace vk {
namespace {

// How the matcher steps through a text: by code unit, or by character (a
// surrogate pair as one). The two differ only for '?' against a pair, so the
// cheaper one is used whenever that cannot happen.
struct ByUnit {
  static std::uint32_t next(const char16_t* s, std::size_t, std::size_t& i) { return s[i++]; }
};
struct ByCharacter {
  static std::uint32_t next(const char16_t* s, std::size_t n, std::size_t& i) {
    return nextCodePoint(s, n, i);
  }
};

template <bool IgnoreCase>
inline bool same(std::uint32_t a, std::uint32_t b) {
  return a == b || (IgnoreCase && foldCase(a) == foldCase(b));
}

// First position at or after t where the literal `c` can start a match; tn
// when there is none. Positions in between fail on that character at once, so
// a star may take them all in one step.
template <typename Step, bool IgnoreCase>
inline std::size_t skipTo(std::uint32_t c, const char16_t* text, std::size_t t, std::size_t tn) {
  const std::uint32_t folded = IgnoreCase ? foldCase(c) : c;
  while (t < tn) {
    const std::size_t at = t;
    const std::uint32_t x = Step::next(text, tn, t);
    if (x == c || (IgnoreCase && foldCase(x) == folded)) return at;
  }
  return tn;
}

template <typename Step, bool IgnoreCase>
bool match(const char16_t* pattern, std::size_t pn, const char16_t* text, std::size_t tn) {
  std::size_t p = 0, t = 0;
  // Literal head, up to the first star.
  while (t < tn && (p >= pn || pattern[p] != u'*')) {
    if (p >= pn) return false;
    const std::uint32_t pc = Step::next(pattern, pn, p);
    const std::uint32_t tc = Step::next(text, tn, t);
    if (pc != u'?' && !same<IgnoreCase>(pc, tc)) return false;
  }
  // Only the most recent star is retried; earlier ones keep what they took.
  std::size_t resumePattern = 0, resumeText = 0;
  bool haveStar = false;
  while (t < tn) {
    if (p < pn && pattern[p] == u'*') {
      ++p;
      if (p == pn) return true;
      resumePattern = p;
      if (pattern[p] != u'?' && pattern[p] != u'*') {
        std::size_t q = p;
        t = skipTo<Step, IgnoreCase>(Step::next(pattern, pn, q), text, t, tn);
        if (t == tn) break;  // the literal after the star never occurs
      }
      resumeText = t;
      Step::next(text, tn, resumeText);
      haveStar = true;
      continue;
    }
    if (p < pn) {
      std::size_t p2 = p, t2 = t;
      const std::uint32_t pc = Step::next(pattern, pn, p2);
      const std::uint32_t tc = Step::next(text, tn, t2);
      if (pc == u'?' || same<IgnoreCase>(pc, tc)) {
        p = p2;
        t = t2;
        continue;
      }
    }
    if (!haveStar) return false;
    p = resumePattern;
    t = resumeText;
    if (t >= tn) break;
    if (pattern[p] != u'?' && pattern[p] != u'*') {
      std::size_t q = p;
      t = skipTo<Step, IgnoreCase>(Step::next(pattern, pn, q), text, t, tn);
      if (t == tn) break;
    }
    resumeText = t;
    Step::next(text, tn, resumeText);
  }
  while (p < pn && pattern[p] == u'*') ++p;
  return p == pn;
}

// By code unit: the literal tail after the last star (the whole pattern
// when it has none) can only match the end of the text. Checked first, from
// the end: most patterns that fail, fail there at once (another program's
// file name, a title that differs in its last characters). What is left is
// the pattern up to its last star against the text before the tail.
template <bool IgnoreCase>
bool matchByUnit(const char16_t* pattern, std::size_t pn, const char16_t* text, std::size_t tn) {
  while (pn > 0 && pattern[pn - 1] != u'*') {
    if (tn == 0) return false;
    const char16_t pc = pattern[pn - 1];
    if (pc != u'?' && !same<IgnoreCase>(pc, text[tn - 1])) return false;
    --pn;
    --tn;
  }
  if (pn == 0) return tn == 0;
  return match<ByUnit, IgnoreCase>(pattern, pn, text, tn);
}

bool holds(const char16_t* s, std::size_t n, char16_t c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == c) return true;
  }
  return false;
}

}  // namespace

bool holdsSurrogate(const char16_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDFFF) return true;
  }
  return false;
}

bool wideMatches(const char16_t* pattern, std::size_t pn, const char16_t* text, std::size_t tn,
                 bool ignoreCase) {
  return wideMatches(pattern, pn, text, tn, ignoreCase, holdsSurrogate(text, tn));
}

bool wideMatches(const char16_t* pattern, std::size_t pn, const char16_t* text, std::size_t tn,
                 bool ignoreCase, bool textHasPairs) {
  // A literal pair meets a pair unit by unit, and a star's skip stops only on
  // a pattern's literal, so only '?' against a pair needs characters.
  const bool byCharacter = textHasPairs && holds(pattern, pn, u'?');
  if (byCharacter) {
    return ignoreCase ? match<ByCharacter, true>(pattern, pn, text, tn)
                      : match<ByCharacter, false>(pattern, pn, text, tn);
  }
  return ignoreCase ? matchByUnit<true>(pattern, pn, text, tn) : matchByUnit<false>(pattern, pn, text, tn);
}

bool wideEqualsIgnoringCase(const char16_t* a, std::size_t an, const char16_t* b, std::size_t bn) {
  // Every fold stays in its plane, so equal texts have equal lengths.
  if (an != bn) return false;
  for (std::size_t i = 0; i < an; ++i) {
    if (a[i] != b[i] && foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

}  // namespace vk
