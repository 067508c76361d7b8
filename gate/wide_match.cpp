#include "gate/wide_match.h"

#include <cstdint>

#include "common/unicode_text.h"

namespace vk {
namespace {

inline bool same(std::uint32_t a, std::uint32_t b, bool ignoreCase) {
  return a == b || (ignoreCase && foldCase(a) == foldCase(b));
}

inline std::size_t afterOne(const char16_t* s, std::size_t n, std::size_t i) {
  nextCodePoint(s, n, i);
  return i;
}

// First position at or after t where the literal `c` can start a match; tn
// when there is none. Positions in between fail on that character at once, so
// a star may take them all in one step.
inline std::size_t skipTo(std::uint32_t c, const char16_t* text, std::size_t t, std::size_t tn,
                          bool ignoreCase) {
  const std::uint32_t folded = ignoreCase ? foldCase(c) : c;
  while (t < tn) {
    std::size_t at = t;
    const std::uint32_t x = nextCodePoint(text, tn, t);
    if (x == c || (ignoreCase && foldCase(x) == folded)) return at;
  }
  return tn;
}

}  // namespace

bool wideMatches(const char16_t* pattern, std::size_t pn, const char16_t* text, std::size_t tn,
                 bool ignoreCase) {
  std::size_t p = 0, t = 0;
  // Literal head, up to the first star.
  while (t < tn && (p >= pn || pattern[p] != u'*')) {
    if (p >= pn) return false;
    const std::uint32_t pc = nextCodePoint(pattern, pn, p);
    const std::uint32_t tc = nextCodePoint(text, tn, t);
    if (pc != u'?' && !same(pc, tc, ignoreCase)) return false;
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
        t = skipTo(nextCodePoint(pattern, pn, q), text, t, tn, ignoreCase);
        if (t == tn) break;  // the literal after the star never occurs
      }
      resumeText = afterOne(text, tn, t);
      haveStar = true;
      continue;
    }
    if (p < pn) {
      std::size_t p2 = p, t2 = t;
      const std::uint32_t pc = nextCodePoint(pattern, pn, p2);
      const std::uint32_t tc = nextCodePoint(text, tn, t2);
      if (pc == u'?' || same(pc, tc, ignoreCase)) {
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
      t = skipTo(nextCodePoint(pattern, pn, q), text, t, tn, ignoreCase);
      if (t == tn) break;
    }
    resumeText = afterOne(text, tn, t);
  }
  while (p < pn && pattern[p] == u'*') ++p;
  return p == pn && t >= tn;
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
