// String services over the compiled string table.
#include "platform/win/winstring.h"

#include <algorithm>
#include <cstdio>

#include "platform/views/core/vstring.h"
#include "resources/strings.h"

// Bounds, looks up, formats and compares text in the manner of the Windows string calls. Both
// LoadString and wvsprintf build their result first and then pass it through cutUtf8, so a size
// limit counts bytes yet never splits a character. Case handling is left to the view library's
// string functions, and VkKeyScan stands apart as a plain mapping from characters to key codes.
std::string_view cutUtf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte dropped. Cutting the two bytes C3 A9 to one finds the continuation
  // byte A9 there and steps back to an empty result.
  std::size_t end = bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool LoadString(unsigned id, std::string& text, std::size_t size) {
  const KStringEntry* first = kStringTable;
  const KStringEntry* last = kStringTable + kStringTableSize;
  // The binary search relies on the table being sorted by id; it lands on the first id not below
  // the wanted one, which must still be compared.
  const KStringEntry* at =
      std::lower_bound(first, last, id, [](const KStringEntry& e, unsigned v) { return e.id < v; });
  if (at == last || at->id != id) {
    text.clear();
    return false;
  }
  text = cutUtf8(at->text, size ? size - 1 : 0);
  return true;
}

std::string wvsprintf(std::size_t size, std::string_view format, const std::vector<WsArg>& args) {
  std::string out;
  std::size_t next = 0;
  // Takes the next argument, or null once they run out. An argument of the wrong kind is used up
  // all the same and formats as 0 or empty.
  auto arg = [&]() -> const WsArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    // Remembers the '%' so that an unfinished or unknown sequence can be copied out unchanged.
    std::size_t start = i++;
    bool left = false, zero = false;
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
      if (format[i] == '-') left = true;
      else zero = true;
    }
    std::size_t width = 0, precision = std::string::npos;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
      width = width * 10 + static_cast<std::size_t>(format[i] - '0');
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
        precision = precision * 10 + static_cast<std::size_t>(format[i] - '0');
    }
    // The last size letter decides. 'l' changes nothing, since numbers are held as long; 'h'
    // narrows to 16 bits, so 40000 prints as -25536 with %hd.
    bool shortSize = false;
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) shortSize = format[i++] == 'h';
    if (i >= format.size()) {
      out += format.substr(start);
      break;
    }
    std::string field;
    char conversion = format[i];
    const WsArg* a = nullptr;
    switch (conversion) {
      case '%':
        field = "%";
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        a = arg();
        long v = a && !a->isText() ? a->number() : 0;
        if (shortSize)
          v = conversion == 'd' || conversion == 'i' ? static_cast<short>(v) : static_cast<unsigned short>(v);
        char digits[32];
        // Signed output prints the whole long, while the unsigned and hexadecimal forms first
        // narrow to unsigned int: -1 gives ffffffff with %x.
        if (conversion == 'd' || conversion == 'i') std::snprintf(digits, sizeof digits, "%ld", v);
        else if (conversion == 'u')
          std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(static_cast<unsigned>(v)));
        else std::snprintf(digits, sizeof digits, conversion == 'x' ? "%x" : "%X", static_cast<unsigned>(v));
        field = digits;
        // Precision is a minimum count of digits and leaves out the sign: %.3d of -5 gives -005.
        if (precision != std::string::npos) {
          bool negative = !field.empty() && field[0] == '-';
          std::string body = negative ? field.substr(1) : field;
          if (body.size() < precision) body.insert(0, precision - body.size(), '0');
          field = (negative ? "-" : "") + body;
        }
        break;
      }
      case 'c': {
        a = arg();
        field = static_cast<char>(a && !a->isText() ? a->number() : 0);
        break;
      }
      case 's': {
        a = arg();
        std::string_view text = a && a->isText() ? a->text() : std::string_view();
        // For text, precision is a maximum in bytes, again without splitting a character.
        field = precision != std::string::npos ? cutUtf8(text, precision) : text;
        break;
      }
      default:
        // Not a conversion: the characters stand for themselves.
        out += format.substr(start, i - start + 1);
        // Continues the loop over the format, skipping the padding and append below.
        continue;
    }
    // Width never shortens a field. Zeros go after a minus sign, so %05d of -42 gives -0042; '-'
    // overrides '0' and pads with spaces on the right.
    if (field.size() < width) {
      std::size_t pad = width - field.size();
      if (left) field.append(pad, ' ');
      else if (zero && conversion != 's' && conversion != 'c') field.insert(field[0] == '-' ? 1 : 0, pad, '0');
      else field.insert(0, pad, ' ');
    }
    out += field;
  }
  return std::string(cutUtf8(out, size ? size - 1 : 0));
}

int lstrcmpi(std::string_view a, std::string_view b) { return vCompareNoCase(a, b); }

std::string& AnsiUpper(std::string& text) {
  vUpperInPlace(text);
  return text;
}

std::string& AnsiLower(std::string& text) {
  vLowerInPlace(text);
  return text;
}

// Only capital letters carry the shift bit here: 'a' gives 0x41 and 'A' gives 0x141. Characters
// outside the cases, such as '!', give 0xFFFF, so test for that before splitting the bytes.
unsigned short VkKeyScan(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned short>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned short>(0x100 | c);
  if (c >= '0' && c <= '9') return c;
  switch (c) {
    case ' ':
      return 0x20;
    case '\t':
      return 0x09;
    case '\r':
      return 0x0D;
    case '-':
      return 0xBD;
    case '=':
      return 0xBB;
    case ',':
      return 0xBC;
    case '.':
      return 0xBE;
    case '/':
      return 0xBF;
    case ';':
      return 0xBA;
    case '\'':
      return 0xDE;
    case '[':
      return 0xDB;
    case ']':
      return 0xDD;
    case '\\':
      return 0xDC;
    case '`':
      return 0xC0;
    default:
      return 0xFFFF;
  }
}
