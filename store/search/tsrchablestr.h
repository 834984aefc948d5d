// Index words, the phrase test and whole-text wildcard matching: the text
// operations under the word index, the search and the topic filters.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/tstring.h"
#include "platform/views/core/vcollect.h"

// A hash of a word for the tables of words that indexing looks up for
// every word it reads: a few multiplications per eight bytes, where the
// library's string hash costs several times that on short words.
inline std::uint64_t indexWordHash(std::string_view word) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ word.size();
  const char* at = word.data();
  std::size_t left = word.size();
  auto mix = [&hash](std::uint64_t value) {
    hash = (hash ^ value) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  };
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    mix(value);
  }
  if (left > 0) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < left; ++i) value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    mix(value);
  }
  return hash ^ (hash >> 29);
}

// The words never indexed and refused in searches, upper case.
class TStopWordSet {
 public:
  // The blank-separated words of the string-table texts 101 to 109.
  static std::unique_ptr<TStopWordSet> fromStringTable();
  void add(std::string_view word);
  // `word` upper-cased by the caller.
  bool contains(std::string_view word) const {
    if (word.size() > longest_ || slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = indexWordHash(word) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == 0) return false;
      if (words_[slots_[slot] - 1] == word) return true;
    }
  }
  std::size_t size() const { return words_.size(); }

 private:
  // Looked up by a view into the text, without a string made for it, in
  // a table at most a quarter full.
  std::vector<std::string> words_;
  std::vector<std::uint32_t> slots_;  // a word's place in words_ plus 1; 0 is empty
  std::size_t longest_ = 0;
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

// The words that one comment gives its index, each once, in text order and
// as the index stores them (indexedWord): a word taken whole (the author's
// login, the extra and origin parts) or the words of a text, upper-cased,
// stop words left out, each left out when a word before it is the same with
// letters compared without case. The words are views into the collection's
// own copies of the texts, so a long comment costs no object per word;
// clear() keeps the copies' memory for the next comment.
class TIndexWords {
 public:
  explicit TIndexWords(const TStopWordSet* stopWords = nullptr) : stopWords_(stopWords) {}
  TIndexWords(const TIndexWords&) = delete;
  TIndexWords& operator=(const TIndexWords&) = delete;

  void clear();
  // The word as it stands; with `tell`, a later text word the same without
  // case is left out (the login), otherwise it is not looked at (extra, origin).
  void addWhole(std::string_view word, bool tell);
  void addText(std::string_view text);
  std::span<const std::string_view> words() const { return words_; }
  // Each word's indexWordHash, in the order of words().
  std::span<const std::uint64_t> hashes() const { return hashes_; }
  std::size_t count() const { return words_.size(); }

 private:
  // A copy kept until clear(); its bytes never move.
  std::string& keep(std::string_view text);
  // Adds the word's key unless it is there already; false when it was.
  bool firstTime(std::string_view key, std::uint64_t hash);
  // `mayChange` clear: the word holds no character that indexing changes.
  void take(std::string_view word, std::uint64_t hash, bool mayChange);

  const TStopWordSet* stopWords_;
  std::vector<std::unique_ptr<std::string>> copies_;
  std::size_t used_ = 0;  // copies in use since clear()
  std::vector<std::string_view> words_;
  std::vector<std::uint64_t> hashes_;
  // The upper-cased words seen, hashed with open addressing; empty slots
  // have no data.
  std::vector<std::string_view> seen_;
  std::vector<std::size_t> taken_;  // the slots in use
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
