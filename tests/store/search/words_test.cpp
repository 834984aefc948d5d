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

std::vector<std::string> texts(const VOrdCollect& words) {
  std::vector<std::string> out;
  for (VObject* w : words) out.push_back(static_cast<VString*>(w)->str());
  return out;
}

TEST(IndexWords, WordsKeepInnerPunctuationAndLoseTheOuter) {
  TSrchableStr text("(Hello), world! DON'T e-mail 3.5... (x)y");
  std::vector<std::string> found;
  long position = 0, length = 0;
  while (text.nextSearchWord(position, length)) {
    found.push_back(text.str().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
    position += length;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Hello", "world", "DON'T", "e-mail", "3.5", "x", "y"}));
}

TEST(IndexWords, StopWordsComeFromTheStringTable) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  EXPECT_EQ(stop->size(), 114u);
  for (const char* word : {"A", "THE", "YOURS", "WON'T", "BETWEEN"}) EXPECT_TRUE(stop->contains(word)) << word;
  EXPECT_FALSE(stop->contains("CAT"));
  TSrchableStr text("the cat and THE Cat");
  std::unique_ptr<VOrdCollect> words(text.addWords(nullptr, true, true, stop.get()));
  EXPECT_EQ(texts(*words), std::vector<std::string>{"CAT"});
  words->deleteAll();
}

TEST(Phrases, WordsWithinTheDistance) {
  struct Case {
    const char* text;
    std::vector<const char*> words;
    bool ordered;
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
      {"*", "", false, true},         {"*", "anything", false, true}, {"a?c", "abc", false, true},
      {"a?c", "ac", false, false},    {"ABC*", "abcdef", false, true}, {"ABC*", "abcdef", true, false},
      {"*ab", "acab", false, true},   {"*ab", "aab", false, true},     {"*aab", "aaab", false, true},
      {"a*c*e", "abcde", false, true}, {"a*c*e", "abcd", false, false}, {"", "", false, true},
      {"", "x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TWildcardString::matches(VString(c.pattern), VString(c.text), c.caseSensitive), c.expected)
        << c.pattern << " on " << c.text;
  }
}

TEST(SearchText, TypedSearchesAreChecked) {
  std::unique_ptr<TStopWordSet> stop = TStopWordSet::fromStringTable();
  struct Case {
    const char* text;
    int code;
    long position;
  } cases[] = {
      // Single letters such as "a" are stop words themselves: x, y and z stand in.
      {"budget report", 0, -1}, {"(x OR y) AND z", 0, -1}, {"x NOT y", 0, -1}, {"x*", 0, -1}, {"x and y", 0, -1},
      {"", 7507, -1},           {"AND x", 7507, 0},        {"x AND", 7507, -1}, {"x (y)", 7508, 2},
      {"(x) y", 7509, 4},       {"(x", 7505, -1},          {"x)", 7506, 1},    {"()", 7507, 1},
      {"*x", 7510, 0},          {"x ~ y", 7503, 2},        {"x`y", 7503, 1},   {"THE", 7504, 0},
      {"say \"x", 7503, 4},
      {"a", 7504, 0},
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
  return set ? std::vector<int>(set->data(), set->data() + set->count()) : std::vector<int>{-1};
}

TEST(Expressions, SetOperatorsWithPrecedenceAndGroups) {
  struct Case {
    const char* text;
    bool applyNot;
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
  expr.evaluate(true);
  ASSERT_EQ(client.calls.size(), 1u);
  EXPECT_EQ(client.calls[0], (std::vector<std::string>{"@P", "N", "2", "\"a`b\"", "@W(x`1)&@W(y`2)"}));
  EXPECT_EQ(expr.setSeparator('('), '`') << "refused";
  EXPECT_EQ(expr.setSeparator('\0'), '`');
}

}  // namespace
