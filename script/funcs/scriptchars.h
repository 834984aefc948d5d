// The characters of script strings: texts are UTF-8, and the string
// functions count, cut and compare whole characters, so that no function
// splits one. A character's code is its Unicode value; codes 128 to 255 are
// the Latin-1 letters, as the program's one-byte texts had them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scriptchars {

// A byte that continues a character.
inline bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

inline std::size_t count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += continues(c) ? 0 : 1;
  return n;
}

// The byte offset of character n (from 0); the text's length past its end.
inline std::size_t offset(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (; at < s.size(); ++at) {
    if (!continues(s[at]) && n-- == 0) return at;
  }
  return s.size();
}

// Characters [from, from + n) of the text.
inline std::string_view slice(std::string_view s, std::size_t from, std::size_t n) {
  std::size_t begin = offset(s, from);
  std::string_view tail = s.substr(begin);
  return tail.substr(0, offset(tail, n));
}

// The first character, empty for an empty text.
inline std::string_view first(std::string_view s) { return slice(s, 0, 1); }

// The code of the character at the start of the text: its Unicode value,
// or the byte itself where the bytes are no valid sequence.
inline unsigned long code(std::string_view s) {
  if (s.empty()) return 0;
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n == 1 || s.size() < n) return b;
  unsigned long value = b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if (!continues(s[i])) return b;
    value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return value;
}

// The character of a one-byte code: ASCII, or the Latin-1 letter.
inline std::string ofCode(unsigned char c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace scriptchars
