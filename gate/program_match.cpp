#include "gate/program_match.h"

#include "gate/wide_match.h"

namespace vk {
namespace {

bool classHolds(const WideRecord& r, const WideWindow& w) {
  const std::size_t n = classLengthOf(r);
  if (n == 0) return true;
  return w.classLength != 0 && wideEqualsIgnoringCase(r.className, n, w.className, w.classLength);
}

// The title rule of a window lock (title_match.h), on UTF-16.
bool titleHolds(const WideRecord& r, bool wildcard, const WideWindow& w) {
  const std::size_t n = titleLengthOf(r);
  if (w.titleLength == 0) return n == 0;
  if (n == 0) return !wildcard;
  if (wildcard) return wideMatches(r.title, n, w.title, w.titleLength, false, w.titleHasPairs);
  return wideEqualsIgnoringCase(r.title, n, w.title, w.titleLength);
}

}  // namespace

bool programMatches(const WideRecord& r, const char16_t* program, std::size_t programLength,
                    bool programHasPairs) {
  const std::size_t n = programLengthOf(r);
  if (n == 0 || programLength == 0) return false;
  return wideMatches(r.program, n, program, programLength, true, programHasPairs);
}

bool wideRecordMatches(const WideRecord& r, bool wildcard, const WideWindow& w) {
  if (r.kind == static_cast<std::uint16_t>(LockKind::Program)) {
    if (!programMatches(r, w.program, w.programLength, w.programHasPairs) || !classHolds(r, w)) {
      return false;
    }
    return titleLengthOf(r) == 0 || titleHolds(r, wildcard, w);
  }
  // Cheap tests first: this runs for every enabled lock on every activation.
  if (w.classLength == 0) {
    if (classLengthOf(r) != 0) return false;
  } else if (!classHolds(r, w)) {
    return false;
  }
  return titleHolds(r, wildcard, w);
}

}  // namespace vk
