// Index words, the phrase test and whole-text wildcard matching: the text
// operations under the word index, the search and the topic filters.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/tstring.h"
#include "platform/views/core/vcollect.h"

// The words never indexed and refused in searches, upper case.
class TStopWordSet {
 public:
  // The blank-separated words of the string-table texts 101 to 109.
  static std::unique_ptr<TStopWordSet> fromStringTable();
  void add(std::string_view word) { words_.emplace(word); }
  // `word` upper-cased by the caller.
  bool contains(std::string_view word) const { return words_.count(std::string(word)) != 0; }
  std::size_t size() const { return words_.size(); }

 private:
  std::unordered_set<std::string> words_;
};

// Words told apart as a collection of strings tells them apart (letters
// compared without case), in a sorted set, so that a long text's words are
// not each looked for along the whole list.
struct TNoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return vCompareNoCase(a, b) < 0; }
};
using TSeenWords = std::set<std::string, TNoCaseLess>;

class TSrchableStr : public TString {
  V_CLASS(TSrchableStr);

  TSrchableStr() = default;
  TSrchableStr(std::string_view text) : TString(text) {}
  ~TSrchableStr() override;

  // From `position`: skips blanks and punctuation; the word runs to the next
  // blank, parenthesis or the end, without its trailing punctuation.
  bool nextSearchWord(long& position, long& length) const;
  // Appends the text's words as new TString objects (the caller's); `upper`
  // upper-cases the text itself first. `unique` leaves out a word already in
  // the collection; a caller adding several texts to one collection passes
  // `seen`, which then holds every word of the collection, and keeps it.
  VOrdCollect* addWords(VOrdCollect* collection, bool unique, bool upper, const TStopWordSet* stopWords,
                        TSeenWords* seen = nullptr);
  // Where the words (wildcards allowed) stand within `distance` words of
  // each other in the text — in list order when `ordered` — or -1.
  static long phraseOffset(const VString& text, const VOrdCollect& words, int distance, bool ordered, bool prepared,
                           bool wholeWord);
  // The word as the index stores it: the characters that delimit a compiled
  // query's fields, arguments and quoted texts become '-'.
  static std::string indexedWord(std::string word);
};

class TWildcardString : public VString {
  V_CLASS(TWildcardString);

  TWildcardString() = default;
  TWildcardString(std::string_view text) : VString(text) {}
  ~TWildcardString() override;

  // True when the whole text matches the pattern ('*' any run, '?' one
  // character); without `caseSensitive` ASCII letters compare in upper case.
  static bool matches(const VString& pattern, const VString& text, bool caseSensitive);
};
