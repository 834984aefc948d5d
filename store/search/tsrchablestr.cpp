// Index words, phrases and wildcards.
#include "store/search/tsrchablestr.h"

#include <algorithm>
#include <bit>

namespace {

constexpr bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool isPunct(unsigned char c) { return TString::isPunctuation(c); }

// What each byte is to the word walk, looked up once per byte.
enum : std::uint8_t { kBlank = 1, kPunct = 2, kEndsWord = 4, kChanged = 8 };

bool changedWhenIndexed(char c) { return c == '~' || c == '`' || c == '"'; }

// Made at compile time, so that the walk reads a plain table.
struct ByteClasses {
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      auto byte = static_cast<unsigned char>(c);
      if (isBlank(byte)) of[c] |= kBlank | kEndsWord;
      if (isPunct(byte)) of[c] |= kPunct;
    }
    of[static_cast<unsigned char>('(')] |= kEndsWord;
    of[static_cast<unsigned char>(')')] |= kEndsWord;
    for (char c : {'~', '`', '"'}) of[static_cast<unsigned char>(c)] |= kChanged;
  }
  std::uint8_t of[256] = {};
};

constexpr ByteClasses kClasses;

// From `position`: skips blanks and punctuation; the word runs to the next
// blank, parenthesis or the end, without its trailing punctuation. With
// `changed`, whether the word may hold a character that indexing changes.
bool searchWordAt(std::string_view text, std::size_t& position, std::size_t& length, bool* changed = nullptr) {
  const ByteClasses& classes = kClasses;
  const std::size_t size = text.size();
  auto classOf = [&](std::size_t i) { return classes.of[static_cast<unsigned char>(text[i])]; };
  while (position < size && (classOf(position) & (kBlank | kPunct)) != 0) ++position;
  std::size_t end = position;
  std::uint8_t seen = 0;
  for (; end < size && (classOf(end) & kEndsWord) == 0; ++end) seen |= classOf(end);
  while (end > position && (classOf(end - 1) & kPunct) != 0) --end;
  length = end - position;
  if (changed) *changed = (seen & kChanged) != 0;
  return length > 0;
}

// Without an early exit, so that the compiler checks many bytes at a time.
bool isAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Without a branch per byte, so that the compiler changes many at a time.
void asciiUpperInPlace(std::string& text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    c = static_cast<char>(byte - (static_cast<unsigned char>(byte - 'a') < 26 ? 0x20 : 0));
  }
}

std::string asciiUpper(std::string text) {
  asciiUpperInPlace(text);
  return text;
}

// The end of the `count`-th step word counted from the word at `at`.
long endOfWords(const TString& text, long at, long count) {
  long position = at, length = 0, end = at;
  for (long i = 0; i < count && text.nextWord(position, length); ++i) {
    end = position + length;
    position += length;
  }
  return end;
}

// The start of the word lying `count` words before `at`.
long startBefore(const TString& text, long at, long count) {
  long start = at;
  for (long i = 0; i < count && start > 0; ++i) {
    long position = start - 1, length = 0;
    if (!text.prevWord(position, length)) break;
    start = position;
  }
  return start;
}

}  // namespace

void TStopWordSet::add(std::string_view word) {
  if (contains(word)) return;
  words_.emplace_back(word);
  longest_ = std::max(longest_, word.size());
  if (4 * words_.size() > slots_.size()) {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(64, 8 * words_.size())), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      std::size_t slot = indexWordHash(words_[i]) & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = indexWordHash(word) & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = static_cast<std::uint32_t>(words_.size());
}

std::unique_ptr<TStopWordSet> TStopWordSet::fromStringTable() {
  auto set = std::make_unique<TStopWordSet>();
  for (std::uint16_t id = 101; id <= 109; ++id) {
    TString text(resString(id));
    long position = 0, length = 0;
    while (text.nextWord(position, length)) {
      std::string word(text.view().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
      vUpperInPlace(word);
      set->add(word);
      position += length;
    }
  }
  return set;
}

TSrchableStr::~TSrchableStr() = default;

bool TSrchableStr::nextSearchWord(long& position, long& length) const {
  if (position < 0) position = 0;
  std::size_t at = static_cast<std::size_t>(position), size = 0;
  bool found = searchWordAt(view(), at, size);
  position = static_cast<long>(at);
  length = static_cast<long>(size);
  return found;
}

VOrdCollect* TSrchableStr::addWords(VOrdCollect* collection, bool unique, bool upper, const TStopWordSet* stopWords,
                                    TSeenWords* seen) {
  VOrdCollect* words = collection ? collection : new VOrdCollect;
  TSeenWords own;
  if (unique && !seen) {
    for (VObject* item : *words) {
      if (item && item->isKindOf(VString::classRecord())) own.insert(static_cast<const VString*>(item)->str());
    }
    seen = &own;
  }
  if (upper) toUpper();
  long position = 0, length = 0;
  while (nextSearchWord(position, length)) {
    std::string_view text = view().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    position += length;
    // A stop word never enters `seen`: one lookup of the set decides.
    if (stopWords && stopWords->contains(text)) continue;
    if (unique && !seen->emplace(text).second) continue;
    words->add(new TString(text));
  }
  return words;
}

long TSrchableStr::phraseOffset(const VString& text, const VOrdCollect& words, int distance, bool ordered,
                                bool prepared, bool wholeWord) {
  if (distance <= 0 || words.count() < 2) return -1;
  TString body(text);
  std::vector<TString> terms;
  for (VObject* word : words) {
    const std::string& w = static_cast<const VString*>(word)->str();
    terms.emplace_back(prepared ? w : asciiUpper(w));
  }
  if (!prepared) body.toUpper();
  const long span = static_cast<long>(distance) * static_cast<long>(terms.size() - 1);
  long from = 0;
  for (;;) {
    long p = body.matchWildcard(terms[0], from, true, wholeWord);
    if (p < 0) return -1;
    long lo = p, hi = p;
    long windowEnd = endOfWords(body, p, span + 1);
    long windowStart = ordered ? p : startBefore(body, p, span);
    bool failed = false;
    for (std::size_t i = 1; i < terms.size() && !failed; ++i) {
      long o = body.matchWildcard(terms[i], windowStart, true, wholeWord);
      if (o < 0 || o > windowEnd) {
        failed = true;
      } else if (ordered) {
        windowStart = o;
      } else {
        lo = std::min(lo, o);
        hi = std::max(hi, o);
      }
    }
    if (!failed && !ordered && hi > endOfWords(body, lo, span + 1)) failed = true;
    if (!failed) return ordered ? p : lo;
    from = p + 2;
    if (from > static_cast<long>(body.length())) return -1;
  }
}

std::string TSrchableStr::indexedWord(std::string word) {
  for (char& c : word) {
    if (changedWhenIndexed(c)) c = '-';
  }
  return word;
}

V_REGISTER(TSrchableStr, "TSrchableStr", vCreate<TSrchableStr>, &TString::classRecord());

void TIndexWords::clear() {
  used_ = 0;
  words_.clear();
  hashes_.clear();
  // Only the slots taken: the table stays as large as a long comment made it.
  for (std::size_t slot : taken_) seen_[slot] = std::string_view();
  taken_.clear();
}

std::string& TIndexWords::keep(std::string_view text) {
  if (used_ == copies_.size()) copies_.push_back(std::make_unique<std::string>());
  std::string& copy = *copies_[used_++];
  copy.assign(text);
  return copy;
}

bool TIndexWords::firstTime(std::string_view key, std::uint64_t hash) {
  // Kept at most half full, so that a probe soon meets an empty slot.
  if (2 * (taken_.size() + 1) > seen_.size()) {
    std::vector<std::string_view> old(std::max<std::size_t>(64, 2 * seen_.size()));
    old.swap(seen_);
    taken_.clear();
    for (std::string_view entry : old) {
      if (entry.data()) firstTime(entry, indexWordHash(entry));
    }
  }
  const std::size_t mask = seen_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (!seen_[slot].data()) {
      seen_[slot] = key;
      taken_.push_back(slot);
      return true;
    }
    if (seen_[slot] == key) return false;
  }
}

void TIndexWords::take(std::string_view word, std::uint64_t hash, bool mayChange) {
  if (!mayChange || std::none_of(word.begin(), word.end(), changedWhenIndexed)) {
    words_.push_back(word);
    hashes_.push_back(hash);
    return;
  }
  std::string& changed = keep(word);
  for (char& c : changed) {
    if (changedWhenIndexed(c)) c = '-';
  }
  words_.push_back(changed);
  hashes_.push_back(indexWordHash(changed));
}

void TIndexWords::addWhole(std::string_view word, bool tell) {
  if (word.empty()) return;
  std::string_view kept = keep(word);
  if (tell) {
    // Two words are the same without case exactly when their upper-cased
    // forms are the same bytes.
    std::string& key = keep(word);
    vUpperInPlace(key);
    firstTime(key, indexWordHash(key));
  }
  take(kept, indexWordHash(kept), true);
}

void TIndexWords::addText(std::string_view text) {
  std::string& upper = keep(text);
  // The same as vUpperInPlace for a text of ASCII alone, without decoding.
  const bool ascii = isAscii(upper);
  if (ascii) asciiUpperInPlace(upper);
  else vUpperInPlace(upper);
  const std::string_view all(upper);
  std::size_t position = 0, length = 0;
  bool mayChange = false;
  while (searchWordAt(all, position, length, &mayChange)) {
    std::string_view word = all.substr(position, length);
    position += length;
    // A stop word never counts as seen: one lookup of the set decides.
    if (stopWords_ && stopWords_->contains(word)) continue;
    std::string_view key = word;
    if (!ascii && !isAscii(word)) {
      // Upper-cased already; a letter whose upper case has an upper case
      // of its own would still be told apart as before.
      std::string again(word);
      vUpperInPlace(again);
      if (again != word) key = keep(again);
    }
    const std::uint64_t hash = indexWordHash(word);
    if (firstTime(key, key.data() == word.data() ? hash : indexWordHash(key))) take(word, hash, mayChange);
  }
}

TWildcardString::~TWildcardString() = default;

bool TWildcardString::matches(const VString& pattern, const VString& text, bool caseSensitive) {
  std::string pat = caseSensitive ? pattern.str() : asciiUpper(pattern.str());
  std::string txt = caseSensitive ? text.str() : asciiUpper(text.str());
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string::npos, starT = 0;
  // The classic match with backtracking to the last star, so that "*aab"
  // finds "aaab".
  while (t < txt.size()) {
    if (p < pat.size() && pat[p] == '*') {
      starP = ++p;
      starT = t;
    } else if (p < pat.size() && (pat[p] == '?' || pat[p] == txt[t])) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

V_REGISTER(TWildcardString, "TWildcardString", vCreate<TWildcardString>, &VString::classRecord());
