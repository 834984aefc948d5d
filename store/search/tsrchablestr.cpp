// Index words, phrases and wildcards.
#include "store/search/tsrchablestr.h"

#include <algorithm>

namespace {

bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isPunct(unsigned char c) { return TString::isPunctuation(c); }

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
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
  const long size = static_cast<long>(this->length());
  auto at = [&](long i) { return static_cast<unsigned char>(str()[static_cast<std::size_t>(i)]); };
  if (position < 0) position = 0;
  while (position < size && (isBlank(at(position)) || isPunct(at(position)))) ++position;
  long end = position;
  while (end < size && !isBlank(at(end)) && at(end) != '(' && at(end) != ')') ++end;
  while (end > position && isPunct(at(end - 1))) --end;
  length = end - position;
  return length > 0;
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
    if (c == '~' || c == '`' || c == '"') c = '-';
  }
  return word;
}

V_REGISTER(TSrchableStr, "TSrchableStr", vCreate<TSrchableStr>, &TString::classRecord());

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
