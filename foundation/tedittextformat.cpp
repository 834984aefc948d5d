// Text formats and their stored form.
#include "foundation/tedittextformat.h"

#include <algorithm>
#include <cstdint>

#include "platform/views/core/varchiver.h"

// Copies, compares, resets and archives a text format. The copy constructor and the assignment
// both go through copyFrom, which brings width and indent into range, whereas getFrom keeps what
// it reads, so a format fresh from an archive needs the two clamps before its measures are used.
// putTo and getFrom must handle the fields in the same order, since nothing in the stored form
// names them.
TEditTextFormat::TEditTextFormat(const TEditTextFormat& other) : VObject() { copyFrom(&other); }

TEditTextFormat& TEditTextFormat::operator=(const TEditTextFormat& other) {
  copyFrom(&other);
  return *this;
}

TEditTextFormat::~TEditTextFormat() = default;

bool TEditTextFormat::copyFrom(const VObject* other) {
  // A null or an object of another kind leaves this format untouched.
  if (!other || !other->isKindOf(TEditTextFormat::classRecord())) return false;
  const auto& from = *static_cast<const TEditTextFormat*>(other);
  face = from.face;
  size = from.size;
  style = from.style;
  textColour = from.textColour;
  background = from.background;
  width = clampedWidth(from.width);
  // The clamped width is passed on, so the two fit together: a source with width 10 and indent
  // 32000 gives width 32 and indent 31968.
  indent = clampedIndent(from.indent, width);
  return true;
}

std::int16_t TEditTextFormat::clampedWidth(std::int32_t width) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(width, kMinWidth, kMaxWidth));
}

std::int16_t TEditTextFormat::clampedIndent(std::int32_t indent, std::int32_t width) {
  // The width is clamped again here, so the upper bound cannot fall below 0, which std::clamp
  // requires: a width of 40000 counts as 32000 and leaves an indent of 0.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(indent, 0, kMaxWidth - clampedWidth(width)));
}

bool TEditTextFormat::isEqual(const VObject* other) const {
  if (!other || !other->isKindOf(TEditTextFormat::classRecord())) return false;
  const auto& o = *static_cast<const TEditTextFormat*>(other);
  return size == o.size && textColour == o.textColour && background == o.background && style == o.style &&
         vCompareNoCase(face.view(), o.face.view()) == 0;
}

void TEditTextFormat::reset() {
  width = kMaxWidth;
  indent = 0;
  background = kDefaultBackground;
  textColour = 0;
  style = 0;
  size = 12;
  face = "System";
}

void TEditTextFormat::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putLong(background);
  archive.putLong(size);
  archive.putLong(textColour);
  archive.putLong(indent);
  archive.putLong(width);
  archive.putLong(style);
  archive.putObject(&face, true);
}

namespace {

// A stored width or indent beyond 16 bits keeps its side of the range
// rather than wrapping to a value of the other sign.
std::int16_t saturated(std::int32_t v) {
  // A stored width of 40000 becomes 32767, which clampedWidth later takes to 32000; a bare cast
  // would make it -25536 and end at 32.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

void TEditTextFormat::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // the version: one form so far
  background = archive.getLong();
  size = static_cast<std::int16_t>(archive.getLong());
  textColour = archive.getLong();
  indent = saturated(archive.getLong());
  width = saturated(archive.getLong());
  style = static_cast<std::int16_t>(archive.getLong());
  if (!archive.getObject(&face)) face.reset();
}

V_REGISTER(TEditTextFormat, "TEditTextFormat", vCreate<TEditTextFormat>, &VObject::classRecord());
