// Verifies string loading from the compiled table, wsprintf formatting into
// bounded buffers, case-insensitive comparison and upper-casing of UTF-8.
#include "platform/win/winstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds literal inputs to the Windows-style string functions and compares the exact bytes that
// come back; the tests share no state. Sizes given to LoadString and wsprintf include a
// terminating zero, so the text is at most one byte shorter than the size. Comparison and case
// changes work on UTF-8 and must also cope with bytes that are not valid in it.
TEST(LoadString, TextsComeFromTheTableAndMissingIdsAreDetectable) {
  std::string text;
  EXPECT_TRUE(LoadString(2503, text));
  EXPECT_EQ(text, "Could not open file `%s`.");
  EXPECT_TRUE(LoadString(7501, text));
  EXPECT_EQ(text, " ");
  EXPECT_TRUE(LoadString(5071, text));
  EXPECT_EQ(text, "No existing database was found.\nDo you want to create a new database?");
  // The text still holds the previous string at this point, so the empty result shows that a
  // missing id clears it.
  EXPECT_FALSE(LoadString(2506, text));
  EXPECT_EQ(text, "");
  // Ten bytes less the terminating zero leave nine, which is exactly the length of the first two
  // words.
  EXPECT_TRUE(LoadString(2503, text, 10));
  EXPECT_EQ(text, "Could not");
}

TEST(Wsprintf, FormatsByTheWindowsRules) {
  struct Case {
    const char* name;
    std::string result, expected;
  } cases[] = {
      {"text", wsprintf(257, "Could not open `%s`.", "x.txt"), "Could not open `x.txt`."},
      {"number", wsprintf(257, "Error number: %d.  ", 2548), "Error number: 2548.  "},
      {"long and negative", wsprintf(257, "S%ld", -7L), "S-7"},
      {"widths", wsprintf(257, "[%5d|%-4d|%05d|%3s]", 42, 7, -12, "ab"), "[   42|7   |-0012| ab]"},
      {"hex and chars", wsprintf(257, "%x %X %c%c", 255, 255, '~', '`'), "ff FF ~`"},
      {"percent", wsprintf(257, "100%%"), "100%"},
      {"missing arguments", wsprintf(257, "%s/%d"), "/0"},
      {"no %s leaves the text", wsprintf(257, "plain text", "ignored"), "plain text"},
      {"precision", wsprintf(257, "%.3s|%.4d", "abcdef", 7), "abc|0007"},
      {"bounded", wsprintf(6, "%s", "abcdefgh"), "abcde"},
      {"never splits UTF-8", wsprintf(5, "%s", "ab\xC3\xA9z"), "ab\xC3\xA9"},
      {"cut inside a character", wsprintf(4, "%s", "ab\xC3\xA9z"), "ab"},
      {"unknown conversion", wsprintf(257, "%q %d", 5), "%q 5"},
  };
  // With a size of 5 the four bytes of ab and the accented letter fit; with 4 only three would, so
  // the whole letter is dropped. A missing argument prints as nothing or 0, and an unknown
  // conversion is copied without using up an argument, which is why %d still gets the 5.
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(CaseRules, AsciiExactlyAndOtherLettersByUnicode) {
  struct Case {
    // Some literals are split in two because a hex escape runs on through letters such as e, which
    // would otherwise become part of the byte.
    std::string a, b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"b", "A", 1},
      {"", "", 0},
      {"a", "", 1},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  // été / ÉTÉ
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       0},                                          // ß has no one-letter capital
      {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\x90", 0},  // да / ДА
      {"\xFF", "\xFE", 1},                          // invalid bytes by value
  };
  for (const auto& c : cases) EXPECT_EQ(lstrcmpi(c.a, c.b), c.expected) << c.a << " vs " << c.b;

  std::string text = "Hello w\xC3\xB6rld \xC4\xB1 \xFF";
  EXPECT_EQ(AnsiUpper(text), "HELLO W\xC3\x96RLD \xC4\xB1 \xFF") << "dotless i keeps its length";
  std::string mixed = "HeLLO W\xC3\x96rld \xE1\xBA\x9E \xFF";
  // Capital sharp s takes three bytes and the small one two, so it too is left unchanged.
  EXPECT_EQ(AnsiLower(mixed), "hello w\xC3\xB6rld \xE1\xBA\x9E \xFF") << "capital sharp s keeps its length";
}

// The mask keeps the key code in the low byte and drops the shift state above it, so both cases of
// a letter give the same key.
TEST(VkKeyScan, LettersDigitsAndMarks) {
  EXPECT_EQ(VkKeyScan('h') & 0xFF, 'H');
  EXPECT_EQ(VkKeyScan('H') & 0xFF, 'H');
  EXPECT_EQ(VkKeyScan('7') & 0xFF, '7');
  EXPECT_EQ(VkKeyScan(',') & 0xFF, 0xBC);
}

}  // namespace
