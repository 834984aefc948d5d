// The Windows string services the program calls directly: string loading
// from the compiled table, wsprintf-style formatting into bounded buffers,
// case-insensitive comparison, upper-casing and the key of a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The table's text of an id, cut to `size` - 1 bytes (never inside a UTF-8
// sequence); empty and false when the table has no such id.
bool LoadString(unsigned id, std::string& text, std::size_t size = 256);

// One argument of wsprintf: a number, a character code or a text.
class WsArg {
 public:
  WsArg(int v) : number_(v) {}
  WsArg(long v) : number_(v) {}
  WsArg(unsigned v) : number_(v) {}
  WsArg(unsigned long v) : number_(static_cast<long>(v)) {}
  WsArg(const char* v) : text_(v ? v : ""), isText_(true) {}
  WsArg(std::string_view v) : text_(v), isText_(true) {}
  WsArg(const std::string& v) : text_(v), isText_(true) {}

  long number() const { return number_; }
  std::string_view text() const { return text_; }
  bool isText() const { return isText_; }

 private:
  long number_ = 0;
  std::string_view text_;
  bool isText_ = false;
};

// Formats by the wsprintf rules (%d %i %u %x %X %c %s %%, with '-', '0',
// width, precision and the 'l' and 'h' size letters) into at most
// `size` - 1 bytes. Missing arguments format as 0 or empty.
std::string wvsprintf(std::size_t size, std::string_view format, const std::vector<WsArg>& args);

template <typename... Args>
std::string wsprintf(std::size_t size, std::string_view format, const Args&... args) {
  return wvsprintf(size, format, std::vector<WsArg>{WsArg(args)...});
}

// -1, 0 or 1, ignoring case (Unicode-aware).
int lstrcmpi(std::string_view a, std::string_view b);
// Upper-cases in place; returns the text.
std::string& AnsiUpper(std::string& text);
// Lower-cases in place; returns the text.
std::string& AnsiLower(std::string& text);
// The virtual-key code of a character in the low byte; the shift state in
// the high byte (1 = shift).
unsigned short VkKeyScan(unsigned char c);

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string_view cutUtf8(std::string_view text, std::size_t bytes);
