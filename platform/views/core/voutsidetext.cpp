// Outside text made into comment text.
#include "platform/views/core/voutsidetext.h"

#include "platform/views/core/vstring.h"

// Decodes UTF-8 one code point at a time, rewriting every line break, Unicode ones included, as CR
// LF and dropping control characters except tab. The first malformed sequence rejects the whole
// text.
std::optional<std::string> vOutsideText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t at = 0; at < bytes.size();) {
    VCodePoint c = vDecodeUtf8(bytes, at);
    if (!c.valid) return std::nullopt;
    std::string_view character = bytes.substr(at, c.length);
    at += c.length;
    // Takes CR LF as one break; otherwise it would come out as two.
    if (c.value == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
    if (c.value == '\r' || c.value == '\n' || c.value == 0x85 || c.value == 0x2028 || c.value == 0x2029) {
      text += "\r\n";
    } else if (c.value == '\t' || !(c.value < 0x20 || (c.value >= 0x7F && c.value < 0xA0))) {
      text += character;
    }
  }
  return text;
}

bool vIsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }
