#include <gtest/gtest.h>

#include <cstdint>

#include "common/unicode_text.h"

namespace vk {
namespace {

struct FoldCase {
  std::uint32_t from;
  std::uint32_t to;
};

TEST(FoldCase, CapitalsOfEveryCoveredScriptFoldToTheirSmallLetter) {
  const FoldCase cases[] = {
      {U'A', U'a'},    {U'Z', U'z'},    {U'É', U'é'},    {U'Ø', U'ø'},    {U'Þ', U'þ'},
      {U'Ā', U'ā'},    {U'Ł', U'ł'},    {U'Ň', U'ň'},    {U'Ŋ', U'ŋ'},    {U'Ÿ', U'ÿ'},
      {U'Ž', U'ž'},    {U'ſ', U's'},    {U'Ɓ', U'ɓ'},    {U'Ǆ', U'ǆ'},    {U'ǅ', U'ǆ'},
      {U'Ǎ', U'ǎ'},    {U'Ș', U'ș'},    {U'Ț', U'ț'},    {U'Σ', U'σ'},    {U'ς', U'σ'},
      {U'Ω', U'ω'},    {U'Ά', U'ά'},    {U'Ώ', U'ώ'},    {U'Ё', U'ё'},    {U'Ж', U'ж'},
      {U'Я', U'я'},    {U'Ѣ', U'ѣ'},    {U'Ґ', U'ґ'},    {U'Ӂ', U'ӂ'},    {U'Ա', U'ա'},
      {U'Ֆ', U'ֆ'},    {U'Ạ', U'ạ'},    {U'Ỹ', U'ỹ'},    {U'ẞ', U'ß'},    {U'K', U'k'},
      {U'Å', U'å'},    {U'Ａ', U'ａ'},  {U'µ', U'μ'},    {U'Ⴀ', U'ⴀ'},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(foldCase(c.from), c.to) << std::hex << c.from;
    // A small letter is already folded.
    EXPECT_EQ(foldCase(c.to), c.to) << std::hex << c.to;
  }
}

TEST(FoldCase, LeavesNonLettersAndUncasedScriptsAlone) {
  const std::uint32_t same[] = {U'0',   U'@',   U'[',   U'×',   U'÷',   U'ß',  U'ı',
                                U'日',  U'本',  U'中',  U'字',  U'ا',   U'א',  U'ก',
                                0x1F600, 0xD800, 0xFFFF, U'·',  U'\\',  U'*',  U'?'};
  for (std::uint32_t c : same) EXPECT_EQ(foldCase(c), c) << std::hex << c;
}

TEST(FoldCase, AlternatingRunsFoldOnlyTheirCapitals) {
  // In a run of side-by-side pairs the small letters must not move on by one.
  EXPECT_EQ(foldCase(0x0101), 0x0101u);  // ā
  EXPECT_EQ(foldCase(0x0100), 0x0101u);  // Ā
  EXPECT_EQ(foldCase(0x013A), 0x013Au);  // ĺ (this run starts on an odd code point)
  EXPECT_EQ(foldCase(0x0139), 0x013Au);  // Ĺ
  EXPECT_EQ(foldCase(0x0138), 0x0138u);  // ĸ, between two runs
  EXPECT_EQ(foldCase(0x04CF), 0x04CFu);
  EXPECT_EQ(foldCase(0x04C0), 0x04CFu);
}

TEST(NextCodePoint, PairsAreOneCharacterAndLoneHalvesStandAlone) {
  const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
  std::size_t i = 0;
  const std::size_t n = sizeof text / sizeof text[0];
  EXPECT_EQ(nextCodePoint(text, n, i), static_cast<std::uint32_t>(u'a'));
  EXPECT_EQ(nextCodePoint(text, n, i), 0x1F600u);
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(nextCodePoint(text, n, i), 0xD800u);
  EXPECT_EQ(nextCodePoint(text, n, i), static_cast<std::uint32_t>(u'b'));
  EXPECT_EQ(nextCodePoint(text, n, i), 0xDC00u);
  EXPECT_EQ(i, n);
  // A high half at the very end is not paired with what lies beyond.
  std::size_t j = 0;
  EXPECT_EQ(nextCodePoint(text, 2, j), static_cast<std::uint32_t>(u'a'));
  EXPECT_EQ(nextCodePoint(text, 2, j), 0xD83Du);
  EXPECT_EQ(j, 2u);
}

}  // namespace
}  // namespace vk
