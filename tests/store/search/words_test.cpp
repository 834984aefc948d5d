// Verifies the text operations of the search: index words and stop words,
// the phrase test, whole-text wildcards, checking typed searches and
// evaluating compiled expressions over sets of numbers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/search/tsearchstr.h"
#include "store/search/tsrchablestr.h"

namespace {

// The cast is unchecked, so every element must be a VString or derive from it. The strings are
// copied out, so the result stays valid after the caller's deleteAll.
std::vector<std::string> texts(const VOrdCollect& words) {
  std::vector<std::string> out;
  for (VObject* w : words) out.push_back(static_cast<VString*>(w)->str());
  return out;
}

TEST(IndexWords, WordsKeepInnerPunctuationAndLoseTheOuter) {
  TSrchableStr text("(Hello), world! DON'T e-mail 3.5... (x)y");
  std::vector<std::string> found;
  // nextSearchWord moves position to the start of the word it finds and sets length, so the loop
  // itself has to step past that word before asking again. In "(x)y" the closing parenthesis ends
  // one word and starts the search for the next, giving "x" and "y".
  long position = 0, length = 0;
  while (text.nextSearchWord(position, length)) {
    found.push_back(text.str().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
    position += length;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Hello", "world", "DON'T", "e-mail", "3.5", "x", "y"}));
}

TEST(IndexWords, StopWordsComeFromTheStringTable) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  // The exact count pins the string table: adding or removing a stop word there means changing
  // this number too.
  EXPECT_EQ(stop->size(), 114u);
  for (const char* word : {"A", "THE", "YOURS", "WON'T", "BETWEEN"}) EXPECT_TRUE(stop->contains(word)) << word;
  EXPECT_FALSE(stop->contains("CAT"));
  // A set of many words holds each once, and neither their beginnings nor
  // their continuations.
  TStopWordSet many;
  // The second round adds the same 500 words again, and the size must not move. Since each word
  // ends in its only X, "W12" and "W12XX" are near misses of "W12X" that can never be members
  // themselves.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 500; ++i) many.add("W" + std::to_string(i) + "X");
  }
  EXPECT_EQ(many.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    const std::string word = "W" + std::to_string(i) + "X";
    EXPECT_TRUE(many.contains(word)) << word;
    EXPECT_FALSE(many.contains(word.substr(0, word.size() - 1))) << word;
    EXPECT_FALSE(many.contains(word + "X")) << word;
  }
  TSrchableStr text("the cat and THE Cat");
  // Given no collection, addWords makes one and hands it to the caller. Deleting the collection
  // does not delete its strings, hence the deleteAll before the unique_ptr lets go.
  std::unique_ptr<VOrdCollect> words(text.addWords(nullptr, true, true, stop.get()));
  EXPECT_EQ(texts(*words), std::vector<std::string>{"CAT"});
  words->deleteAll();
}

// The words of a long text, each looked for along the whole list as the
// collection compares them: what the sorted lookup must give word for word.
std::vector<std::string> wordByWord(const std::vector<std::string>& textsIn, VOrdCollect& list,
                                    const TStopWordSet& stop) {
  // The text is upper-cased before it is scanned, because the stop words are held in capitals and
  // the positions must refer to the text the words are cut from. Each find walks the list as it
  // stands, so a word added from one text is also found when a later text repeats it.
  for (const std::string& in : textsIn) {
    TSrchableStr text(in);
    text.toUpper();
    long position = 0, length = 0;
    while (text.nextSearchWord(position, length)) {
      TString word(text.view().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
      position += length;
      if (!list.find(&word) && !stop.contains(word.view())) list.add(new TString(word));
    }
  }
  // The copies must be taken before deleteAll frees the strings; the caller gets its list back
  // empty.
  std::vector<std::string> out = texts(list);
  list.deleteAll();
  return out;
}

TEST(IndexWords, ALongTextOfDistinctWordsGivesEachOnceInTextOrder) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  // Distinct words, each repeated later in another case, with stop words,
  // letters that differ only in case beyond ASCII, and the collection's
  // first word (as the author's login comes first) among them.
  std::string first, second;
  for (int i = 0; i < 2000; ++i) {
    std::string word;
    // Writes i in base 26 with the lowest digit first, padded with 'a' to three letters: 0 gives
    // "aaa", 27 gives "bba" and 1999 gives "xyc". Three digits reach 17575, so all 2000 words
    // differ, and the last letter never passes 'c', so none of them is "sup".
    for (int n = i; word.size() < 3 || n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
    first += word + (i % 7 == 0 ? " the " : ", ");
    if (i % 3 == 0) second += "(" + word + ") ";
  }
  first += "\xc3\xa9t\xc3\xa9 sup \xc3\x89T\xc3\x89";
  second += "\xc3\xa9t\xc3\xa9 zzzz Sup";

  VOrdCollect expected;
  expected.add(new VString("SUP"));
  // The list goes in holding SUP, so the "sup" in both texts must not be added again. It comes
  // back empty, and only the returned copies serve as the reference.
  std::vector<std::string> reference = wordByWord({first, second}, expected, *stop);

  VOrdCollect words;
  words.add(new VString("SUP"));
  // The kept set has to start with what the collection already holds, and the same set goes to
  // both calls so that the second text knows the words of the first.
  TSeenWords seen{"SUP"};
  TSrchableStr(first).addWords(&words, true, true, stop.get(), &seen);
  TSrchableStr(second).addWords(&words, true, true, stop.get(), &seen);
  EXPECT_EQ(texts(words), reference);
  EXPECT_EQ(words.count(), 2000u + 3u) << "the login, the words, the accented word and ZZZZ";
  words.deleteAll();

  // Without a kept set the collection's own words count as seen.
  words.add(new VString("SUP"));
  // The second call gets no set from the first, so it can recognise the repeated words only from
  // the collection itself.
  TSrchableStr(first).addWords(&words, true, true, stop.get());
  TSrchableStr(second).addWords(&words, true, true, stop.get());
  EXPECT_EQ(texts(words), reference);
  words.deleteAll();
}

// A comment's index words as the collection of strings gives them: the
// login whole and seen, each text's words after it, extra and origin whole
// and unseen, each word then as the index stores it.
std::vector<std::string> collectedAsBefore(const char* login, const std::vector<std::string>& textsIn,
                                           const char* extra, const TStopWordSet& stop) {
  VOrdCollect list;
  TSeenWords seen;
  // The login goes into both the list and the set, so that the same word in a text is not added
  // again. The extra word is added after the texts with no lookup, so it may stand in the list
  // twice: "report budget" with "REPORT" gives REPORT, BUDGET, REPORT.
  if (*login) {
    list.add(new VString(login));
    seen.insert(login);
  }
  for (const std::string& text : textsIn) TSrchableStr(text).addWords(&list, true, true, &stop, &seen);
  if (*extra) list.add(new VString(extra));
  std::vector<std::string> out;
  // The conversion runs on the finished list, so words that become equal only through it are not
  // merged here.
  for (const std::string& word : texts(list)) out.push_back(TSrchableStr::indexedWord(word));
  list.deleteAll();
  return out;
}

TEST(IndexWords, ACommentsWordsComeOutAsFromTheCollectionOfStrings) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  std::string many;
  // Gives w0 to w149 twice over: the second pass looks up each word after 150 have gone in, so a
  // word lost while the table grew would show up as a duplicate.
  for (int i = 0; i < 300; ++i) many += "w" + std::to_string(i % 150) + " ";
  struct Case {
    const char* name;
    const char* login;
    std::vector<std::string> texts;
    const char* extra;
  } cases[] = {
      {"login told from a text word without case", "smith", {"Smith wrote to SMITH and smiths"}, ""},
      {"stop words and outer punctuation", "", {"The (cat), the CAT... and a dog!"}, ""},
      {"repeated across texts", "", {"alpha beta", "BETA gamma", "alpha"}, ""},
      {"letters beyond ASCII",
       "\xc3\xa9mile",
       {"\xc3\x89MILE \xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89 stra\xc3\x9f"
        "e"},
       ""},
      {"bytes that are no UTF-8", "", {"\xff\xfe x\xc3 X\xc3 \xc3\x28 \xe2\x82"}, ""},
      {"query delimiters become dashes", "a~b", {"A~B a-b x`y X-Y say\"so SAY-SO"}, ""},
      {"extra and origin are neither seen nor told apart", "", {"report budget"}, "REPORT"},
      {"more words than the first table holds", "", {many}, ""},
      {"no words at all", "", {"", "... --- ()"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = collectedAsBefore(c.login, c.texts, c.extra, *stop);
    TIndexWords words(stop.get());
    // Filled twice: a cleared collection holds nothing of the comment before.
    for (int round = 0; round < 2; ++round) {
      words.clear();
      // The order of login, texts and extra must follow collectedAsBefore, since the vectors are
      // compared element by element. The flag says whether later words are checked against this
      // one: true for the login, false for the extra.
      if (*c.login) words.addWhole(c.login, true);
      for (const std::string& text : c.texts) words.addText(text);
      if (*c.extra) words.addWhole(c.extra, false);
      std::vector<std::string> got(words.words().begin(), words.words().end());
      EXPECT_EQ(got, expected) << c.name << ", round " << round;
    }
  }
}

// A word already in the collection that counts each time it is compared.
int gCompared = 0;
class CountedWord : public VString {
 public:
  using VString::VString;
  // Counts only calls made on the collection's own word; a comparison made on the other object
  // with this one as its argument is not seen.
  bool isEqual(const VObject* other) const override {
    ++gCompared;
    return VString::isEqual(other);
  }
};

// Each new word is told from the collection's words without comparing it
// with each of them: the comparisons grow with the words, not their square.
TEST(IndexWords, NewWordsAreNotLookedForAlongTheWholeCollection) {
  constexpr int kWords = 1000;
  VOrdCollect words;
  std::string text;
  for (int i = 0; i < kWords; ++i) {
    words.add(new CountedWord("OLD" + std::to_string(i)));
    text += "new" + std::to_string(i) + " old" + std::to_string(i) + " ";
  }
  // Reset after the filling, so that only comparisons made by addWords count. The limit is 2000,
  // while walking the 1000 old words for each of the 1000 new ones would take at least a million.
  gCompared = 0;
  TSrchableStr(text).addWords(&words, true, true, nullptr);
  EXPECT_LE(gCompared, 2 * kWords);
  ASSERT_EQ(words.count(), 2u * kWords) << "each NEW word added once, no OLD word again";
  // The old words keep indexes 0 to 999, so index 1000 is the first word added from the text.
  EXPECT_EQ(static_cast<VString*>(words.at(kWords))->str(), "NEW0");
  words.deleteAll();
}

TEST(Phrases, WordsWithinTheDistance) {
  struct Case {
    const char* text;
    std::vector<const char*> words;
    bool ordered;
    // The byte offset at which the phrase starts, or -1 for no match. With a distance of 2,
    // "report on budget" matches because the words are two places apart, and the offset 4 is that
    // of "report", the earlier one; "report on the budget" is three apart and fails.
    long expected;
  } cases[] = {
      {"the report on budget", {"BUDGET", "REPORT"}, false, 4},
      {"the report on the budget", {"BUDGET", "REPORT"}, false, -1},
      {"budget notes for the next annual report", {"BUDGET", "REPORT"}, false, -1},
      {"the report on budget", {"REPORT", "BUDGET"}, true, 4},
      {"the report on budget", {"BUDGET", "REPORT"}, true, -1},
      {"report budget", {"REPORT", "MISSING"}, false, -1},
      {"Annual Budget, Report.", {"BUDGET", "REPORT"}, false, 7},
      {"the budgeting report", {"BUDGET*", "REPORT"}, false, 4},
  };
  for (const auto& c : cases) {
    VOrdCollect words;
    // Owns the words while the collection merely points at them, so deleteAll must not be called
    // here. Holding them by pointer keeps their addresses steady when the vector grows.
    std::vector<std::unique_ptr<VString>> keep;
    for (const char* w : c.words) {
      keep.push_back(std::make_unique<VString>(w));
      words.add(keep.back().get());
    }
    EXPECT_EQ(TSrchableStr::phraseOffset(VString(c.text), words, 2, c.ordered, false, true), c.expected) << c.text;
  }
  VOrdCollect one;
  VString only("X");
  one.add(&only);
  EXPECT_EQ(TSrchableStr::phraseOffset(VString("x x"), one, 2, false, false, true), -1) << "fewer than two words";
}

TEST(Wildcards, WholeTextMatches) {
  struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool expected;
  } cases[] = {
      {"*", "", false, true},          {"*", "anything", false, true},  {"a?c", "abc", false, true},
      {"a?c", "ac", false, false},     {"ABC*", "abcdef", false, true}, {"ABC*", "abcdef", true, false},
      {"*ab", "acab", false, true},    {"*ab", "aab", false, true},     {"*aab", "aaab", false, true},
      {"a*c*e", "abcde", false, true}, {"a*c*e", "abcd", false, false}, {"", "", false, true},
      {"", "x", false, false},
  };
  for (const auto& c : cases) {
    // The cases with a leading star need a second try after a partial match: "*aab" on "aaab"
    // fails from offset 0 at the third letter and fits from offset 1. The match must also use up
    // the whole text, so the empty pattern accepts only the empty text.
    EXPECT_EQ(TWildcardString::matches(VString(c.pattern), VString(c.text), c.caseSensitive), c.expected)
        << c.pattern << " on " << c.text;
  }
}

TEST(SearchText, TypedSearchesAreChecked) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  struct Case {
    const char* text;
    int code;
    // Here -1 means that the position is not checked, not that -1 is expected. Otherwise it is a
    // byte offset into the typed text: in "(x) y" it is 4, the operand that follows the closed
    // group without an operator.
    long position;
  } cases[] = {
      // Single letters such as "a" are stop words themselves: x, y and z stand in.
      {"budget report", 0, -1}, {"(x OR y) AND z", 0, -1}, {"x NOT y", 0, -1},   {"x*", 0, -1},      {"x and y", 0, -1},
      {"", 7507, -1},           {"AND x", 7507, 0},        {"x AND", 7507, -1},  {"x (y)", 7508, 2}, {"(x) y", 7509, 4},
      {"(x", 7505, -1},         {"x)", 7506, 1},           {"()", 7507, 1},      {"*x", 7510, 0},    {"x ~ y", 7503, 2},
      {"x`y", 7503, 1},         {"THE", 7504, 0},          {"say \"x", 7503, 4}, {"a", 7504, 0},
  };
  for (const auto& c : cases) {
    long position = -1, length = -1;
    EXPECT_EQ(TSearchStr(c.text).check(position, length, stop.get()), c.code) << c.text;
    if (c.position >= 0) {
      EXPECT_EQ(position, c.position) << c.text;
    }
  }
}

// Sets by operand: @W(x`1) and friends.
class Evaluator {
 public:
  std::unique_ptr<TSortedIntegerArray> eval(const std::vector<std::string>& call) {
    // Recorded before any check, so calls that end in null are kept as well. The first element is
    // the function name with its "@", and the second picks the set; later arguments do not affect
    // the result.
    calls.push_back(call);
    if (call.size() < 2) return nullptr;
    auto set = std::make_unique<TSortedIntegerArray>();
    static const std::map<std::string, std::vector<int>> sets = {
        {"x", {1, 2, 3}}, {"y", {2}}, {"p", {1}}, {"q", {2, 3}}, {"r", {3, 4}}};
    auto found = sets.find(call[1]);
    if (found == sets.end()) return nullptr;
    for (int v : found->second) set->insert(v);
    return set;
  }
  std::vector<std::vector<std::string>> calls;
};

std::vector<int> valuesOf(const TSortedIntegerArray* set) {
  // Null becomes {-1}, a value none of the sets holds, so a missing result cannot be confused with
  // an empty set.
  return set ? std::vector<int>(set->data(), set->data() + set->count()) : std::vector<int>{-1};
}

TEST(Expressions, SetOperatorsWithPrecedenceAndGroups) {
  struct Case {
    const char* text;
    bool applyNot;
    // "&" binds tighter than "|": q&r is {3}, and with p that gives {1, 3}, while the grouped form
    // cuts {1, 2, 3} with {3, 4} down to {3}. "^" takes y out of x only when applyNot is set. An
    // operand without a set makes the whole "&" null.
    std::vector<int> expected;
  } cases[] = {
      {"@W(x`1)^@W(y`2)", true, {1, 3}},
      {"@W(x`1)^@W(y`2)", false, {1, 2, 3}},
      {"@W(p`1)|@W(q`2)&@W(r`3)", true, {1, 3}},
      {"(@W(p`1)|@W(q`2))&@W(r`3)", true, {3}},
      {"@W(p`1) | (@W(q`2) & @W(r`3)) & @W(x`9)", true, {1, 3}},
      {"@W(x`1)&@W(none`0)", true, {-1}},
  };
  for (const auto& c : cases) {
    Evaluator client;
    TExprString expr(c.text);
    EXPECT_EQ(expr.setSeparator('`'), '`');
    // The expression calls back into client, which is declared first and so outlives it.
    expr.setEvaluator(&client, &Evaluator::eval);
    std::unique_ptr<TSortedIntegerArray> result = expr.evaluate(c.applyNot);
    EXPECT_EQ(valuesOf(result.get()), c.expected) << c.text;
  }
}

TEST(Expressions, ArgumentsKeepQuotedAndNestedSeparators) {
  Evaluator client;
  TExprString expr("@P(N`2`\"a`b\"`@W(x`1)&@W(y`2)) ");
  expr.setSeparator('`');
  expr.setEvaluator(&client, &Evaluator::eval);
  // The result is dropped, as "N" names no set; only the recorded call matters. A single call
  // shows that the nested @W expressions reach @P as plain text instead of being evaluated first.
  expr.evaluate(true);
  ASSERT_EQ(client.calls.size(), 1u);
  EXPECT_EQ(client.calls[0], (std::vector<std::string>{"@P", "N", "2", "\"a`b\"", "@W(x`1)&@W(y`2)"}));
  EXPECT_EQ(expr.setSeparator('('), '`') << "refused";
  // Still getting the backquote here shows that the parenthesis of the call before did not take
  // effect.
  EXPECT_EQ(expr.setSeparator('\0'), '`');
}

}  // namespace
