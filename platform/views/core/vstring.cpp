// VString: binary-safe byte strings.
#include "platform/views/core/vstring.h"

#include "platform/views/core/varchiver.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

// Holds byte strings, archives them, and compares or changes their case as UTF-8. Equality rests
// on compare, which rests on vCompareNoCase; that function and the in-place case changes share the
// decoder and the per-character case functions. The decoder turns a bad byte into a step of length
// 1, so a walk over arbitrary bytes still reaches the end.
VString::~VString() = default;

bool VString::isEqual(const VObject* other) const { return compare(other) == 0; }

int VString::compare(const VObject* other) const {
  // Null or an object of another class counts as different and gives 1, whichever side it would
  // sort on.
  if (!other || !other->isKindOf(VString::classRecord())) return 1;
  return vCompareNoCase(text_, static_cast<const VString*>(other)->text_);
}

bool VString::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(VString::classRecord())) return false;
  text_ = static_cast<const VString*>(other)->text_;
  return true;
}

void VString::getFrom(VArchiver& archive) { text_ = archive.getString(); }
void VString::putTo(VArchiver& archive) const { archive.putString(text_); }

VCodePoint vDecodeUtf8(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(at);
  if (b0 < 0x80) return {b0, 1, true};
  // The lead byte gives the length. 0x80 to 0xC1 give 0: they are continuation bytes, or leads
  // that could only begin an overlong form.
  std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (n == 0 || b0 > 0xF4 || at + n > s.size()) return {b0, 1, false};
  // Keeps the payload bits of the lead. For E2 82 AC, n is 3 and the mask 0x0F, leaving 2; the
  // loop then makes 0x82 and 0x20AC.
  char32_t value = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {b0, 1, false};
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Smallest value that needs each length, indexed by n. E0 80 80 decodes to 0, below 0x800, and
  // is refused as overlong.
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {b0, 1, false};
  return {value, n, true};
}

namespace {

std::size_t encodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void encode(char32_t c, char* out) {
  std::size_t n = encodedLength(c);
  if (n == 1) {
    out[0] = static_cast<char>(c);
    return;
  }
  static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills from the last byte backwards, six bits at a time, so that what remains in c fits beside
  // the lead mark.
  for (std::size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<char>(lead[n] | c);
}

locale_t unicodeLocale() {
  // Made once and kept, independent of the locale the process has set. If the system lacks it this
  // stays null, and upper and lower then change ASCII letters only.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char32_t upper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  locale_t locale = unicodeLocale();
  if (!locale) return c;
  auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
  return encodedLength(up) == encodedLength(c) ? up : c;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  locale_t locale = unicodeLocale();
  if (!locale) return c;
  auto down = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
  return encodedLength(down) == encodedLength(c) ? down : c;
}

// Maps every valid character through the case function in place.
void mapInPlace(std::string& text, char32_t (*map)(char32_t)) {
  for (std::size_t i = 0; i < text.size();) {
    VCodePoint c = vDecodeUtf8(text, i);
    if (c.valid) {
      char32_t mapped = map(c.value);
      if (mapped != c.value) encode(mapped, &text[i]);
    }
    i += c.length;
  }
}

}  // namespace

int vCompareNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  // ASCII, most of what is compared, byte by byte without decoding.
  for (; i < a.size() && i < b.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Everything before this index was ASCII in both texts, so decoding can start here on a
    // character boundary.
    if ((x | y) & 0x80) break;
    char32_t ux = upper(x), uy = upper(y);
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    VCodePoint x = vDecodeUtf8(a, i), y = vDecodeUtf8(b, j);
    // Invalid bytes order by their byte value among themselves and after
    // every real character.
    char32_t ux = x.valid ? upper(x.value) : 0x110000 + x.value;
    // 0x110000 is one past the last code point, so byte 0xFF becomes 0x1100FF and can't equal a
    // character.
    char32_t uy = y.valid ? upper(y.value) : 0x110000 + y.value;
    if (ux != uy) return ux < uy ? -1 : 1;
    i += x.length;
    j += y.length;
  }
  // With one text used up, the shorter sorts first: "ab" against "ABC" gives -1.
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

void vUpperInPlace(std::string& text) { mapInPlace(text, upper); }

void vLowerInPlace(std::string& text) { mapInPlace(text, lower); }

V_REGISTER(VString, "VString", vCreate<VString>, &VObject::classRecord());
