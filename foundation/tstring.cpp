// The program's working string.
#include "foundation/tstring.h"

#include <array>
#include <cstdlib>
#include <string>

#include "foundation/terrormgr.h"
#include "platform/win/winstring.h"

// Edits and searches the program's working text: trimming, keyed values, words and wildcard
// matches, plus the loading of resource texts. Positions count from 0, and -1 stands for not
// found. The find calls meet in findText, whose answer counts from the start given, not from the
// beginning of the text; the keyed values search from 0, where both are the same. splitWords runs
// on nextWord, which leaves the advance to its caller.
TString::~TString() = default;

bool TString::isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool TString::holdsControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

TString& TString::trim(int flags) {
  std::string& s = str();
  if (flags & kTrailing) {
    while (!s.empty() && isWhite(static_cast<unsigned char>(s.back()))) s.pop_back();
  }
  if (flags & kLeading) {
    std::size_t n = 0;
    while (n < s.size() && isWhite(static_cast<unsigned char>(s[n]))) ++n;
    s.erase(0, n);
  }
  return *this;
}

long TString::findText(long start, long count, const char* pattern, long patternLength) const {
  long size = static_cast<long>(length());
  if (start < 0 || start > size) return -1;
  if (count < 0 || count > size - start) count = size - start;
  // An empty pattern is found only in an empty region: in "abc" it gives -1 from 0, but 0 from 3.
  if (patternLength <= 0 || !pattern) return count != 0 ? -1 : (patternLength == 0 ? 0 : -1);
  std::string_view region = view().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  auto at = region.find(std::string_view(pattern, static_cast<std::size_t>(patternLength)));
  // Counted from start: a comma sought in "a,b,c" from 2 gives 1, not 3.
  return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

long TString::find(const VString& pattern, long start) const {
  return findText(start, static_cast<long>(length()) - start, pattern.gets(), static_cast<long>(pattern.length()));
}

long TString::find(char c, long start) const { return findText(start, static_cast<long>(length()) - start, &c, 1); }

TString& TString::replace(long start, long count, const VString& replacement) {
  long size = static_cast<long>(length());
  // A range outside the text changes nothing and is not reported; a count of 0 inserts.
  if (start < 0 || count < 0 || start + count > size) return *this;
  str().replace(static_cast<std::size_t>(start), static_cast<std::size_t>(count), replacement.str());
  return *this;
}

long TString::getLongValue(const VString& key, long& value) const {
  long at = find(key, 0);
  if (at < 0) return -1;
  // atol gives 0 when no number follows. In "w=12;h=7" the key "h=" stands at 5 and yields 7. An
  // absent key leaves value untouched.
  value = std::atol(gets() + at + key.length());
  return at;
}

long TString::getCharValue(const VString& key, char& value) const {
  long at = find(key, 0);
  if (at < 0) return -1;
  std::size_t next = static_cast<std::size_t>(at) + key.length();
  value = next < length() ? str()[next] : '\0';
  return at;
}

namespace {

// The value after a key: [first, end) between the delimiter and its twin.
struct ValueSpan {
  long key = -1;
  std::size_t first = 0, end = 0;
};

// The character after the key, whatever it is, serves as the delimiter. In title="Map" with the
// key title= it is the quote at 6, so the value is [7, 10).
ValueSpan valueAfter(const TString& text, const VString& key) {
  ValueSpan span;
  span.key = text.find(key, 0);
  if (span.key < 0) return span;
  std::size_t delimiterAt = static_cast<std::size_t>(span.key) + key.length();
  if (delimiterAt >= text.length()) {
    span.first = span.end = text.length();
    return span;
  }
  char delimiter = text.str()[delimiterAt];
  span.first = delimiterAt + 1;
  auto close = text.view().find(delimiter, span.first);
  // A missing closing delimiter ends the value at the end of the text.
  span.end = close == std::string_view::npos ? text.length() : close;
  return span;
}

}  // namespace

long TString::getStringValue(const VString& key, VString& value) const {
  ValueSpan span = valueAfter(*this, key);
  if (span.key < 0) {
    value.reset();
    return -1;
  }
  value = view().substr(span.first, span.end - span.first);
  return span.key;
}

// Both delimiters stay. A value that contains the delimiter reads back only up to it.
long TString::setStringValue(const VString& key, const VString& value) {
  ValueSpan span = valueAfter(*this, key);
  if (span.key < 0) return -1;
  if (span.first > length()) return span.key;
  str().replace(span.first, span.end - span.first, value.str());
  return span.key;
}

// Words end at white space only, so punctuation stays in. The caller adds length to position
// before the next call, or gets the same word again.
bool TString::nextWord(long& position, long& length) const {
  long size = static_cast<long>(this->length());
  if (position < 0) position = 0;
  while (position < size && isWhite(static_cast<unsigned char>(str()[static_cast<std::size_t>(position)]))) ++position;
  length = 0;
  while (position + length < size &&
         !isWhite(static_cast<unsigned char>(str()[static_cast<std::size_t>(position + length)])))
    ++length;
  return length > 0;
}

bool TString::prevWord(long& position, long& length) const {
  long size = static_cast<long>(this->length());
  length = 0;
  if (size == 0) return false;
  long at = position >= size ? size - 1 : position;
  auto c = [&](long i) { return static_cast<unsigned char>(str()[static_cast<std::size_t>(i)]); };
  while (at >= 0 && (isWhite(c(at)) || isPunctuation(c(at)))) --at;
  if (at < 0) {
    position = 0;
    return false;
  }
  long end = at;
  while (at >= 0 && !isWhite(c(at))) --at;
  position = at + 1;
  length = end - at;
  // Closing punctuation was skipped above; here the leading marks go, so "say (hello)" read from
  // its end gives position 5 and length 5. The word's last character is no punctuation, so at
  // least that one remains.
  while (length > 0 && isPunctuation(c(position))) {
    ++position;
    --length;
  }
  return length > 0;
}

void TString::splitWords(VOrdCollect& words, bool unique, bool upper, const VOrdCollect* exclusion) const {
  long position = 0, size = 0;
  while (nextWord(position, size)) {
    auto word =
        std::make_unique<VString>(view().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(size)));
    // Done before the lookups, so that both test the word as it will be stored.
    if (upper) vUpperInPlace(word->str());
    // Ahead of the continues, or a skipped word would be read again without end.
    position += size;
    if (unique && words.find(word.get())) continue;
    if (exclusion && exclusion->find(word.get())) continue;
    words.add(word.release());
  }
}

std::unique_ptr<VOrdCollect> TString::splitWords(bool unique, bool upper, const VOrdCollect* exclusion) const {
  auto words = std::make_unique<VOrdCollect>();
  splitWords(*words, unique, upper, exclusion);
  return words;
}

// Walks pattern and text side by side. Without a star and without wholeWord the pattern must cover
// all the text from offset on; "*cat*" finds cat anywhere and gives 2 for "a cat".
long TString::matchWildcard(const VString& pattern, long offset, bool caseSensitive, bool wholeWord) const {
  std::string pat = pattern.str();
  std::string txt = str();
  if (!caseSensitive) {
    vUpperInPlace(pat);
    vUpperInPlace(txt);
  }
  // Moves a star behind the ? that follows it, so "a*?b" becomes "a?*b": backtrack looks for the
  // character after the star literally and could not use a ? there.
  for (std::size_t at; (at = pat.find("*?")) != std::string::npos;) pat.replace(at, 2, "?*");
  for (std::size_t at; (at = pat.find("**")) != std::string::npos;) pat.erase(at, 1);
  bool prefixed = false;
  if (wholeWord && (pat.empty() || pat[0] != '*')) {
    // The blank makes the match begin after a space; the star lets that space be anywhere.
    pat.insert(0, "* ");
    prefixed = true;
  }
  const long n = static_cast<long>(txt.size()), plen = static_cast<long>(pat.size());
  if (offset < 0 || offset > n) return -1;
  const long t0 = offset;
  long p = 0, t = t0, starP = -1, resume = 0, segmentStart = t0, result = -1;
  bool resultSet = false, starSeen = false;
  auto at = [&](long i) { return static_cast<unsigned char>(txt[static_cast<std::size_t>(i)]); };
  // After a mismatch behind a star: retry the pattern after the star from
  // the next text position where its first character stands.
  auto backtrack = [&]() {
    if (starP < 0 || resume > n) return false;
    p = starP;
    t = resume;
    while (t < n && txt[static_cast<std::size_t>(t)] != pat[static_cast<std::size_t>(p)]) ++t;
    if (t >= n) return false;
    resume = t + 1;
    segmentStart = t;
    return true;
  };
  bool matched = false;
  for (;;) {
    if (p < plen && pat[static_cast<std::size_t>(p)] == '*') {
      ++p;
      if (starSeen && !resultSet) {
        result = segmentStart - t0;
        resultSet = true;
      }
      starSeen = true;
      if (p == plen) {
        matched = true;
        break;
      }
      // Only the latest star is retried: the parts before it already stand as early as they can,
      // which leaves the most text for the rest.
      starP = p;
      // The loop tries t itself first, so a retry begins one further on.
      resume = t + 1;
      // A word at the very start has no space before it, so the blank is skipped; starP still
      // points at it for the retries.
      if (pat[static_cast<std::size_t>(p)] == ' ' && t == t0 && (n == 0 || at(t) != ' ')) ++p;
      continue;
    }
    if (p >= plen || t >= n) {
      // With wholeWord the pattern may end before the text does, provided a word ends there.
      if (wholeWord && p >= plen && (t >= n || isWhite(at(t)) || isPunctuation(at(t)))) {
        matched = true;
        break;
      }
      if (p >= plen && t >= n) {
        matched = true;
        break;
      }
      if (backtrack()) continue;
      break;
    }
    if (pat[static_cast<std::size_t>(p)] == '?' ||
        pat[static_cast<std::size_t>(p)] == txt[static_cast<std::size_t>(t)]) {
      ++p;
      ++t;
      continue;
    }
    if (backtrack()) continue;
    break;
  }
  if (!matched) return -1;
  if (!resultSet) result = segmentStart - t0;
  if (result < 0) return -1;
  // Steps over the blank put in front: whole-word "cat" in "a cat" matches from the space at 1 and
  // gives 2.
  if (prefixed && result > 0) ++result;
  return result + offset;
}

std::unique_ptr<TString> TString::mid(long start, long count) const {
  long size = static_cast<long>(length());
  if (count <= 0 || start < 0 || start >= size) return std::make_unique<TString>();
  if (count > size - start) count = size - start;
  return std::make_unique<TString>(view().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

TString& TString::toUpper() {
  vUpperInPlace(str());
  return *this;
}

V_REGISTER(TString, "TString", vCreate<TString>, &VString::classRecord());

const char* resString(std::uint16_t id) {
  static std::array<std::string, 4> ring;
  static std::size_t last = 0;
  static bool reporting = false;
  // A returned pointer holds its text until the fourth call after it, which reuses the slot.
  last = (last + 1) % ring.size();
  std::string& slot = ring[last];
  if (!LoadString(id, slot, 256)) {
    slot = wsprintf(256, "missing string resource %d", static_cast<int>(id));
    // The report itself needs a text: a second missing id is not reported,
    // so the two cannot call each other without end.
    if (!reporting && gErrorMgr) {
      reporting = true;
      // A copy, since resString calls made during the report may reuse the slot.
      std::string text = slot;
      gErrorMgr->error(7520, VString(text));
      reporting = false;
    }
  }
  return slot.c_str();
}

std::uint16_t mnemonicKey(const VString& label) {
  TString copy(label);
  long at = copy.find('&', 0);
  if (at < 0 || static_cast<std::size_t>(at) + 1 >= copy.length()) return 0;
  // The low byte is the virtual key and the high byte the shift state, so "&a" and "&A" give the
  // same key.
  return VkKeyScan(static_cast<unsigned char>(copy.str()[static_cast<std::size_t>(at) + 1])) & 0xFF;
}
