#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/unicode_text.h"
#include "gate/program_match.h"
#include "gate/wide_match.h"

namespace vk {
namespace {

bool matches(const std::u16string& p, const std::u16string& t, bool ignoreCase) {
  return wideMatches(p.data(), p.size(), t.data(), t.size(), ignoreCase);
}

struct WideCase {
  std::u16string pattern;
  std::u16string text;
  bool ignoreCase;
  bool expected;
};

TEST(WideMatches, CaseTable) {
  const WideCase cases[] = {
      {u"日本語", u"日本語", false, true},
      {u"日本語", u"中文字", false, false},
      {u"???", u"中文字", false, true},  // '?' is a character, not a byte
      {u"??", u"中文字", false, false},
      {u"*語", u"日本語", false, true},
      {u"*\\notepad.exe", u"C:\\windows\\system32\\NOTEPAD.EXE", true, true},
      {u"*\\notepad.exe", u"C:\\windows\\system32\\NOTEPAD.EXE", false, false},
      {u"*\\notepad.exe", u"C:\\windows\\system32\\notepad.exe.bak", true, false},
      {u"c:\\windows\\*\\notepad.exe", u"C:\\Windows\\SysWOW64\\notepad.exe", true, true},
      {u"c:\\windows\\notepad.exe", u"C:\\Windows\\notepad.exe", true, true},
      {u"ΣΟΦΊΑ", u"σοφία", true, true},
      {u"*ΣΟΦΊΑ*", u"Η σοφία", true, true},
      {u"ΛΌΓΟΣ", u"λόγος", true, true},  // final sigma folds with sigma
      {u"ÉCOLE*", u"école - Éditeur", true, true},
      {u"ÉCOLE*", u"école - Éditeur", false, false},
      {u"МОСКВА", u"Москва", true, true},
      {u"?", u"\U0001F600", false, true},  // an emoji is one character, two code units
      {u"??", u"\U0001F600", false, false},
      {u"a?b", u"a\U0001F600b", false, true},
      {u"*\U0001F600*", u"Chat \U0001F600 2", false, true},
      {u"*\U0001F601*", u"Chat \U0001F600 2", false, false},
      {u"", u"", false, true},
      {u"*", u"", false, true},
      {u"?", u"", false, false},
      {u"a*c*e", u"abcde", false, true},
      {u"a*c*e", u"abcdf", false, false},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(matches(c.pattern, c.text, c.ignoreCase), c.expected)
        << std::string(c.pattern.begin(), c.pattern.end()) << " case " << (&c - cases);
  }
}

// The same matcher written the slow, obvious way, on code points: a star
// tries every split. Both must agree on every input.
bool slowMatches(const std::u32string& p, std::size_t pi, const std::u32string& t, std::size_t ti,
                 bool ignoreCase) {
  if (pi == p.size()) return ti == t.size();
  if (p[pi] == U'*') {
    for (std::size_t k = ti; k <= t.size(); ++k) {
      if (slowMatches(p, pi + 1, t, k, ignoreCase)) return true;
    }
    return false;
  }
  if (ti == t.size()) return false;
  const bool same = p[pi] == U'?' || p[pi] == t[ti] ||
                    (ignoreCase && foldCase(p[pi]) == foldCase(t[ti]));
  return same && slowMatches(p, pi + 1, t, ti + 1, ignoreCase);
}

std::u32string codePoints(const std::u16string& s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) out += static_cast<char32_t>(nextCodePoint(s.data(), s.size(), i));
  return out;
}

TEST(WideMatches, AgreesWithTryingEverySplit) {
  std::mt19937 rng(2024);
  // Letters with case partners, an emoji (two code units), the wildcards.
  const std::u16string alphabet[] = {u"a", u"A", u"σ", u"Σ", u"ς", u"é", u"É",
                                     u"\U0001F600", u"*", u"?"};
  for (int n = 0; n < 100000; ++n) {
    std::u16string pattern, text;
    const int pl = static_cast<int>(rng() % 8), tl = static_cast<int>(rng() % 9);
    for (int i = 0; i < pl; ++i) pattern += alphabet[rng() % 10];
    for (int i = 0; i < tl; ++i) text += alphabet[rng() % 9];  // texts may hold a literal '*'
    const bool ignoreCase = (n & 1) != 0;
    ASSERT_EQ(matches(pattern, text, ignoreCase),
              slowMatches(codePoints(pattern), 0, codePoints(text), 0, ignoreCase))
        << "case " << n;
  }
}

TEST(WideEqualsIgnoringCase, FoldsBeyondAscii) {
  const struct {
    std::u16string a, b;
    bool expected;
  } cases[] = {
      {u"Éditeur", u"éDITEUR", true}, {u"ΣΟΦΊΑ", u"σοφία", true}, {u"Жук", u"жУК", true},
      {u"日本語", u"中文字", false},   {u"日本語", u"日本語", true}, {u"abc", u"abcd", false},
      {u"straße", u"STRASSE", false},  // simple folding: ß is not "ss"
      {u"", u"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wideEqualsIgnoringCase(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.expected);
  }
}

WideRecord wideRecord(LockKind kind, const std::u16string& title, const std::u16string& cls,
                      const std::u16string& program) {
  WideRecord r = emptyWideRecord();
  r.kind = static_cast<std::uint16_t>(kind);
  setWideTitle(r, title.data(), title.size());
  setWideClass(r, cls.data(), cls.size());
  setWideProgram(r, program.data(), program.size());
  return r;
}

struct RecordCase {
  LockKind kind;
  std::u16string title, cls, program;
  bool wildcard;
  std::u16string windowTitle, windowClass, windowProgram;
  bool expected;
};

TEST(WideRecordMatches, CaseTable) {
  const std::u16string notepad = u"C:\\windows\\system32\\notepad.exe";
  const std::u16string wow = u"C:\\windows\\syswow64\\notepad.exe";
  const std::u16string mine = u"C:\\windows\\system32\\winemine.exe";
  const RecordCase cases[] = {
      // Program locks: every window of the program, whatever its title.
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"Untitled - Notepad", u"Notepad", notepad, true},
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"Renamed by itself", u"Notepad", notepad, true},
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"", u"Notepad", notepad, true},
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"Untitled - Notepad", u"Notepad", wow, true},
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"Untitled - Notepad", u"Notepad", mine, false},
      {LockKind::Program, u"", u"", u"C:\\WINDOWS\\SYSTEM32\\NOTEPAD.EXE", false, u"x", u"Notepad", notepad, true},
      {LockKind::Program, u"", u"", u"C:\\WINDOWS\\SYSTEM32\\NOTEPAD.EXE", false, u"x", u"Notepad", wow, false},
      // ... the program unknown, or no program named: nothing matches.
      {LockKind::Program, u"", u"", u"*\\notepad.exe", false, u"x", u"Notepad", u"", false},
      {LockKind::Program, u"", u"", u"", false, u"x", u"Notepad", notepad, false},
      // ... title and class as filters.
      {LockKind::Program, u"*Secret*", u"", u"*\\notepad.exe", true, u"Secret plans", u"Notepad", notepad, true},
      {LockKind::Program, u"*Secret*", u"", u"*\\notepad.exe", true, u"Shopping", u"Notepad", notepad, false},
      {LockKind::Program, u"", u"NOTEPAD", u"*\\notepad.exe", false, u"x", u"Notepad", notepad, true},
      {LockKind::Program, u"", u"Edit", u"*\\notepad.exe", false, u"x", u"Notepad", notepad, false},
      // Window locks: the title rules of the ANSI table, on UTF-16.
      {LockKind::Window, u"日本語", u"", u"", false, u"日本語", u"Notepad", notepad, true},
      {LockKind::Window, u"日本語", u"", u"", false, u"中文字", u"Notepad", notepad, false},
      {LockKind::Window, u"\U0001F600 chat", u"", u"", false, u"\U0001F600 CHAT", u"x", notepad, true},
      {LockKind::Window, u"\U0001F600 chat", u"", u"", false, u"\U0001F601 chat", u"x", notepad, false},
      {LockKind::Window, u"ÉCOLE", u"", u"", false, u"école", u"x", notepad, true},
      {LockKind::Window, u"", u"ÉDIT", u"", false, u"anything", u"édit", notepad, true},
      {LockKind::Window, u"", u"", u"", false, u"", u"", notepad, true},
      {LockKind::Window, u"", u"", u"", true, u"abc", u"x", notepad, false},
      {LockKind::Window, u"", u"Frame", u"", false, u"abc", u"", notepad, false},
      {LockKind::Window, u"*ditor", u"", u"", true, u"Éditor", u"x", notepad, true},
      {LockKind::Window, u"*DITOR", u"", u"", true, u"Éditor", u"x", notepad, false},
  };
  for (const RecordCase& c : cases) {
    const WideRecord r = wideRecord(c.kind, c.title, c.cls, c.program);
    const WideWindow w{c.windowTitle.data(), c.windowTitle.size(), c.windowClass.data(),
                       c.windowClass.size(), c.windowProgram.data(), c.windowProgram.size()};
    EXPECT_EQ(wideRecordMatches(r, c.wildcard, w), c.expected) << "case " << (&c - cases);
  }
}

TEST(WideRecordMatches, StoredLengthsBeyondTheirFieldsAreReadWithinThem) {
  // A damaged or half-written record: no NUL, lengths far beyond the fields.
  WideRecord r = wideRecord(LockKind::Program, u"", u"", u"");
  for (char16_t& c : r.program) c = u'x';
  r.programLength = 0xFFFF;
  const std::u16string fits(kMaxProgramLength, u'x');
  const std::u16string longer(kMaxProgramLength + 1, u'x');
  const WideWindow w{u"t", 1, u"c", 1, fits.data(), fits.size()};
  EXPECT_TRUE(wideRecordMatches(r, false, w));
  const WideWindow w2{u"t", 1, u"c", 1, longer.data(), longer.size()};
  EXPECT_FALSE(wideRecordMatches(r, false, w2));
}

}  // namespace
}  // namespace vk
