// Verifies TString's searching, trimming, keyed values, words and wildcard
// matching, the string ring of resString and mnemonic keys.
#include "foundation/tstring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/winmsgbox.h"

namespace {

// Feeds short texts to TString and compares both the returned position and the resulting text.
// Several calls also write through their arguments: the keyed getters fill in a value, and the
// word functions move a position and length that the next call starts from. The closing tests
// cover resString(), whose buffers are reused from call to call, and the key named by an
// ampersand.
TEST(TString, FindCountsFromTheStartOffset) {
  struct Case {
    std::string text, pattern;
    long start, expected;
  } cases[] = {
      {"abcb", "b", 2, 1},  {"abcb", "b", 0, 1},  {"abcb", "cb", 0, 2},  {"abcb", "x", 0, -1},
      {"abcb", "b", 4, -1}, {"abcb", "b", 9, -1}, {"abcb", "b", -1, -1}, {"aaa", "aaaa", 0, -1},
  };
  // The result counts from start, not from the beginning of the text: in "abcb" the search from 2
  // finds the b at index 3 and returns 1.
  for (const auto& c : cases)
    EXPECT_EQ(TString(c.text).find(VString(c.pattern), c.start), c.expected) << c.text << "/" << c.pattern;
  EXPECT_EQ(TString("abc").findText(0, 3, "", 0), -1);
  EXPECT_EQ(TString("abcabc").findText(1, 3, "c", 1), 1);
  // The 99 is cut to the five characters left from index 1, "bcabc", where "ab" is found at 2.
  EXPECT_EQ(TString("abcabc").findText(1, 99, "ab", 2), 2) << "a count past the end is clamped";
}

TEST(TString, TrimMidReplaceAndUpper) {
  struct Case {
    std::string text;
    int flags;
    std::string expected;
  } cases[] = {
      {"  a b  ", 3, "a b"}, {"  a b  ", 1, "a b  "}, {"  a b  ", 2, "  a b"}, {"", 3, ""}, {" \t\r\n\v\f", 3, ""}};
  // Flag 1 trims the front and 2 the end; 3 combines both.
  for (const auto& c : cases) EXPECT_EQ(TString(c.text).trim(c.flags).str(), c.expected) << '"' << c.text << '"';

  TString s("hello");
  EXPECT_EQ(s.mid(1, 3)->str(), "ell");
  EXPECT_EQ(s.mid(3, 99)->str(), "lo") << "clamped to the text";
  EXPECT_EQ(s.mid(-1, 2)->str(), "");
  EXPECT_EQ(s.mid(2, 0)->str(), "");
  EXPECT_EQ(s.mid(9, 2)->str(), "");
  EXPECT_EQ(TString("abcdef").replace(1, 2, VString("XYZ")).str(), "aXYZdef");
  // Unlike mid(), replace() does not clamp: 2 + 5 runs past the length of 3, so the text stays
  // unchanged.
  EXPECT_EQ(TString("abc").replace(2, 5, VString("X")).str(), "abc") << "past the end: nothing";
  EXPECT_EQ(TString("mixed Case").toUpper().str(), "MIXED CASE");
}

TEST(TString, KeyedValues) {
  TString query("K=x T=#abc# SD=5 P=/a b/");
  VString value("junk");
  // The return value is the position of the key, and the character right after the key serves as
  // the delimiter, here # and below /.
  EXPECT_EQ(query.getStringValue(VString("T="), value), 4);
  EXPECT_EQ(value.str(), "abc");
  EXPECT_EQ(query.getStringValue(VString("P="), value), 17);
  EXPECT_EQ(value.str(), "a b");
  // A missing key also clears the value, so "a b" from the previous call does not linger.
  EXPECT_EQ(query.getStringValue(VString("Q="), value), -1);
  EXPECT_EQ(value.str(), "");
  TString empty("K=x T=## SD=5");
  empty.getStringValue(VString("T="), value);
  EXPECT_EQ(value.str(), "");
  TString open("T=/unclosed");
  open.getStringValue(VString("T="), value);
  // Without a closing delimiter the value runs to the end of the text.
  EXPECT_EQ(value.str(), "unclosed");

  long n = 0;
  EXPECT_EQ(query.getLongValue(VString("SD="), n), 12);
  EXPECT_EQ(n, 5);
  char c = 0;
  EXPECT_EQ(query.getCharValue(VString("K="), c), 0);
  EXPECT_EQ(c, 'x');
  // Only the part between the delimiters is exchanged. The text grows as needed, and the fields
  // behind it move along.
  EXPECT_EQ(query.setStringValue(VString("T="), VString("longer value")), 4);
  EXPECT_EQ(query.str(), "K=x T=#longer value# SD=5 P=/a b/");
  EXPECT_EQ(query.setStringValue(VString("Z="), VString("v")), -1);
}

TEST(TString, WordsForwardBackwardAndSplit) {
  TString text("  one, two...  three");
  long position = 0, length = 0;
  ASSERT_TRUE(text.nextWord(position, length));
  // Going forward, a word keeps its punctuation, as in "one,". Going backward the dots after "two"
  // are left out.
  EXPECT_EQ(text.view().substr(position, length), "one,");
  position = static_cast<long>(text.length()) - 1;
  ASSERT_TRUE(text.prevWord(position, length));
  EXPECT_EQ(text.view().substr(position, length), "three");
  position = 12;  // inside "..."
  ASSERT_TRUE(text.prevWord(position, length));
  EXPECT_EQ(text.view().substr(position, length), "two");
  // Only blanks lie at or before position 1, so there is no word to step back to.
  position = 1;
  EXPECT_FALSE(text.prevWord(position, length));

  VOrdCollect stop;
  VString the("the");
  stop.add(&the);
  // The stop word "the" drops both The and THE, and Cat is listed once although it occurs twice.
  // The words are new strings that the caller must delete; the stop list is left as it is.
  std::unique_ptr<VOrdCollect> words = TString("The cat and THE other Cat").splitWords(true, true, &stop);
  std::vector<std::string> got;
  for (VObject* w : *words) got.push_back(static_cast<VString*>(w)->str());
  EXPECT_EQ(got, (std::vector<std::string>{"CAT", "AND", "OTHER"}));
  words->deleteAll();
}

TEST(TString, MatchWildcard) {
  struct Case {
    std::string pattern, text;
    long offset;
    bool caseSensitive, wholeWord;
    long expected;
  } cases[] = {
      {"ab?d", "abcd", 0, false, false, 0},    {"AB*", "abxyz", 0, false, false, 0},
      {"abc", "xx abc.", 0, false, true, 3},   {"abc", "abc def", 0, false, true, 0},
      {"abc", "abcd", 0, false, false, -1},    {"*abc", "xxabc", 0, false, false, 2},
      {"*ing", "singing", 0, false, false, 4}, {"*a", "aba", 0, false, false, 2},
      {"abc", "ABC", 0, true, false, -1},      {"abc", "abc", 0, true, false, 0},
      {"abc", "xx abcd", 0, false, true, -1},  {"b*", "abc", 1, false, false, 1},
      {"*?c", "abc", 0, false, false, 2},      {"abc", "zz abc", 3, false, false, 3},
      {"x", "", 0, false, false, -1},          {"*", "", 0, false, false, 0},
  };
  // Positions count from the start of the text even with an offset, unlike find(). Without
  // whole-word mode the pattern must cover the text to its end, so "abc" fails on "abcd". After a
  // leading star the result is where the literal part begins in the last fit: "*ing" on "singing"
  // gives 4. In "*?c" the question mark is passed over too, giving 2.
  for (const auto& c : cases) {
    EXPECT_EQ(TString(c.text).matchWildcard(VString(c.pattern), c.offset, c.caseSensitive, c.wholeWord), c.expected)
        << "'" << c.pattern << "' on '" << c.text << "'";
  }
}

TEST(ResString, ARingOfFourBuffersAndAReportedMissingText) {
  const char* first = resString(5070);
  EXPECT_STREQ(first, "Database not found");
  const char* texts[4];
  for (auto& t : texts) t = resString(5060);
  // From here on first reads as the text of 5060. A returned pointer keeps its text through the
  // next three calls only, so longer use needs a copy.
  EXPECT_EQ(texts[3], first) << "the fifth call reuses the first buffer";
  EXPECT_NE(texts[0], first);

  ScriptedMessageBoxes boxes;
  // A missing text still yields a usable string, and the user is told through the error manager's
  // internal error box.
  EXPECT_STREQ(resString(2506), "missing string resource 2506");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Internal error: missing string resource 2506.\nCall Qorv technical support.");
}

TEST(MnemonicKey, TheKeyAfterTheAmpersand) {
  // The result is upper case whatever the label holds: "Sa&ve" gives V. Zero means no key, also
  // when the ampersand is the last character.
  EXPECT_EQ(mnemonicKey(VString("&Help")), 'H');
  EXPECT_EQ(mnemonicKey(VString("Sa&ve")), 'V');
  EXPECT_EQ(mnemonicKey(VString("Help")), 0);
  EXPECT_EQ(mnemonicKey(VString("End&")), 0);
}

}  // namespace
