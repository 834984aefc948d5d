// VString: the class library's string, a binary-safe byte string (explicit
// length, embedded NULs allowed) that is always NUL-terminated for C calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/views/core/vobject.h"

class VString : public VObject {
  V_CLASS(VString);

  VString() = default;
  VString(const char* text) : text_(text ? text : "") {}
  VString(const char* data, std::size_t length) : text_(data, length) {}
  VString(std::string_view text) : text_(text) {}
  VString(const VString&) = default;
  VString& operator=(const VString&) = default;
  VString& operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
  }
  VString& operator=(std::string_view text) {
    text_ = text;
    return *this;
  }
  ~VString() override;

  // The NUL-terminated text.
  const char* gets() const { return text_.c_str(); }
  std::size_t length() const { return text_.size(); }
  bool isEmpty() const { return text_.empty(); }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  std::string& str() { return text_; }

  VString& operator+=(std::string_view more) {
    text_ += more;
    return *this;
  }
  VString& operator+=(char c) {
    text_ += c;
    return *this;
  }

  // Case-insensitive, like the rest of the program's string comparisons.
  bool isEqual(const VObject* other) const override;
  int compare(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;
  void reset() override { text_.clear(); }

 private:
  std::string text_;
};

// One UTF-8 sequence at `at` (before the text's end): its code point and
// length, or the byte itself with length 1 when the bytes there are no
// valid sequence (overlong forms and surrogates included).
struct VCodePoint {
  char32_t value;
  std::size_t length;
  bool valid;
};
VCodePoint vDecodeUtf8(std::string_view text, std::size_t at);

// Case-insensitive comparison of two UTF-8 texts: -1, 0 or 1. ASCII folds
// exactly; other letters by their Unicode upper case.
int vCompareNoCase(std::string_view a, std::string_view b);
// Upper-cases a UTF-8 text in place. A letter whose upper case would take
// another number of bytes stays as it is, so offsets into the text hold;
// bytes that are no valid UTF-8 stay as they are.
void vUpperInPlace(std::string& text);
// Lower-cases in the same way.
void vLowerInPlace(std::string& text);
