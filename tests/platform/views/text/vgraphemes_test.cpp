// Verifies stepping over UTF-8 by the characters the text layout shows:
// accents stay with their letter, emoji sequences, flags and Hangul jamo
// are one step, CR LF is one, and bytes that are no UTF-8 are one each,
// forwards and backwards, also where a character is longer than the
// stretch of text first looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/views/text/vgraphemes.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The characters of a text in order; the text is all of them together.
struct Case {
  const char* name;
  std::vector<std::string> characters;
};

TEST(Graphemes, StepForwardsAndBackwardsByWholeCharacters) {
  const std::string acute = "\xCC\x81", dotBelow = "\xCC\xA3";
  const std::string thumb = "\xF0\x9F\x91\x8D", medium = "\xF0\x9F\x8F\xBD", zwj = "\xE2\x80\x8D";
  const std::string man = "\xF0\x9F\x91\xA8", woman = "\xF0\x9F\x91\xA9", girl = "\xF0\x9F\x91\xA7";
  const std::string flagDe = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", flagFr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  const std::string hangul = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";  // HIEUH, A, NIEUN as jamo
  const Case cases[] = {
      {"ASCII", {"a", "b", " ", "c"}},
      {"a letter and its accent", {"e" + acute, "x"}},
      {"a letter with two marks after another", {"n", "a" + acute + dotBelow, "b"}},
      {"a precomposed letter beside a composed one", {"\xC3\xA9", "e" + acute}},
      {"CR LF is one, a lone CR or LF one each", {"a", "\r\n", "\r", "b", "\n", "c"}},
      {"LF then CR are two", {"\n", "\r"}},
      {"a tab stays apart from a mark after it", {"\t", acute}},
      {"an emoji with its skin tone", {thumb + medium, "!"}},
      {"a family joined by ZWJ", {"x", man + zwj + woman + zwj + girl, "y"}},
      {"a heart with its emoji selector", {"\xE2\x9D\xA4\xEF\xB8\x8F", "a"}},
      {"flags pair their indicators", {flagDe, flagFr, "\xF0\x9F\x87\xA9"}},
      {"Hangul jamo make one syllable", {hangul, "\xED\x95\x9C"}},
      {"bytes that are no UTF-8", {"\xC3", "x", "\xFF", "\xE2", "\x82", "\xC0", "\xAF"}},
      {"a letter with more marks than the first stretch looked at", {"a" + repeat(acute, 40), "b"}},
      {"a row of flags longer than that stretch",
       {"z", flagDe, flagFr, flagDe, flagFr, flagDe, flagFr, flagDe, flagFr, flagDe}},
      {"Cyrillic and Greek", {"\xD0\x96", "\xCE\xA9", "\xD0\xB9"}},
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<std::size_t> stops{0};
    for (const std::string& ch : c.characters) stops.push_back((text += ch).size());
    std::vector<std::size_t> forwards{0};
    for (std::size_t at = 0; at < text.size() && forwards.size() <= text.size();)
      forwards.push_back(at = vNextGrapheme(text, at));
    EXPECT_EQ(forwards, stops) << c.name;
    std::vector<std::size_t> backwards{text.size()};
    for (std::size_t at = text.size(); at > 0 && backwards.size() <= text.size();)
      backwards.insert(backwards.begin(), at = vPrevGrapheme(text, at));
    EXPECT_EQ(backwards, stops) << c.name;
  }
}

TEST(Graphemes, TheEndsOfTheText) {
  EXPECT_EQ(vNextGrapheme("", 0), 0u);
  EXPECT_EQ(vPrevGrapheme("", 0), 0u);
  EXPECT_EQ(vNextGrapheme("ab", 5), 2u);
  EXPECT_EQ(vPrevGrapheme("ab", 5), 1u);
}

}  // namespace
