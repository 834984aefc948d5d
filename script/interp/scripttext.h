// The characters of a program text: blanks, line ends and letters (bytes of
// 0x80 and above are none of them), and the small scans every part of the
// interpreter makes.
#pragma once

#include <cstddef>
#include <string_view>

namespace scripttext {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A blank or a control character other than NUL.
inline bool isFiller(char c) {
  auto u = static_cast<unsigned char>(c);
  return u != 0 && (u <= 0x20 || u == 0x7F);
}

// Every blank, line ends included.
inline void skipBlanks(const char*& p) {
  while (isBlank(*p)) ++p;
}
// Blanks within the line.
inline void skipSpaces(const char*& p) {
  while (isBlank(*p) && *p != '\r' && *p != '\n') ++p;
}

// True when the text begins with the word, letter case ignored.
inline bool startsWithNoCase(const char* p, std::string_view word) {
  for (char w : word) {
    char c = *p++;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 'a' + 'A');
    if (c != w) return false;
  }
  return true;
}

// The text from the position as reports show it.
inline std::string_view rest(const char* p) { return p ? std::string_view(p) : std::string_view(); }

}  // namespace scripttext
