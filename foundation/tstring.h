// TString: the program's working string, with searching, trimming, word
// splitting, keyed values and wildcard matching; resString fetches every
// user-visible text by number and mnemonicKey reads a label's '&' key.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

class TString : public VString {
  V_CLASS(TString);

  TString() = default;
  TString(const char* text) : VString(text) {}
  TString(std::string_view text) : VString(text) {}
  TString(const VString& text) : VString(text) {}
  ~TString() override;

  enum TrimFlags { kLeading = 1, kTrailing = 2, kBoth = 3 };

  // Removes white space at the ends the flags name.
  TString& trim(int flags);
  // First occurrence at or after `start`, as an offset from `start`; -1.
  long find(const VString& pattern, long start = 0) const;
  long find(char c, long start = 0) const;
  // Searches the `count` characters from `start` (both clamped to the
  // text); the offset from `start`, or -1.
  long findText(long start, long count, const char* pattern, long patternLength) const;
  // Replaces `count` characters at `start`; nothing when they run past the
  // end.
  TString& replace(long start, long count, const VString& replacement);
  // Keyed values: the key found from the beginning; the offset of the key,
  // or -1.
  long getLongValue(const VString& key, long& value) const;
  long getCharValue(const VString& key, char& value) const;
  // The value between the delimiter right after the key and the next same
  // delimiter (or the end); emptied when the key is absent.
  long getStringValue(const VString& key, VString& value) const;
  long setStringValue(const VString& key, const VString& value);
  // From `position`: skips white space, then counts the word's characters.
  bool nextWord(long& position, long& length) const;
  // Backwards from `position`: skips white space and punctuation, takes the
  // word before it without its leading punctuation.
  bool prevWord(long& position, long& length) const;
  // Appends the words, as new VString objects, to the collection; `unique`
  // drops repeats, `upper` upper-cases, and words equal to one of
  // `exclusion` are dropped. The collection's owner owns the words.
  void splitWords(VOrdCollect& words, bool unique, bool upper, const VOrdCollect* exclusion) const;
  // The words in a new collection.
  std::unique_ptr<VOrdCollect> splitWords(bool unique, bool upper, const VOrdCollect* exclusion) const;
  // Wildcard search ('*' any run, '?' one character) from `offset`; the
  // position where the match (or the matched word) begins, or -1.
  long matchWildcard(const VString& pattern, long offset, bool caseSensitive, bool wholeWord) const;
  // `count` characters from `start`, clamped to the text.
  std::unique_ptr<TString> mid(long start, long count) const;
  TString& toUpper();

  static bool isWhite(unsigned char c);
  static constexpr bool isPunctuation(unsigned char c) {
    return c > ' ' && c < 0x7F && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  }
  // A control character (below a blank, or DEL) anywhere in the text: names
  // that hold one are refused, for they end lines and statements.
  static bool holdsControl(std::string_view text);
};

// The string-table text of an id, held in a ring of four buffers: the fifth
// call reuses the first, so callers copy texts they keep. A missing id gives
// "missing string resource %d", reported once to the error manager.
const char* resString(std::uint16_t id);

// The virtual-key code of the character after the first '&' of a label, or
// 0 when there is none.
std::uint16_t mnemonicKey(const VString& label);
