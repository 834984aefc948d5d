// Text formats and their stored form.
#include "foundation/tedittextformat.h"

#include <algorithm>

#include "platform/views/core/varchiver.h"

TEditTextFormat::TEditTextFormat(const TEditTextFormat& other) : VObject() { copyFrom(&other); }

TEditTextFormat& TEditTextFormat::operator=(const TEditTextFormat& other) {
  copyFrom(&other);
  return *this;
}

TEditTextFormat::~TEditTextFormat() = default;

bool TEditTextFormat::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(TEditTextFormat::classRecord())) return false;
  const auto& from = *static_cast<const TEditTextFormat*>(other);
  face = from.face;
  size = from.size;
  style = from.style;
  textColour = from.textColour;
  background = from.background;
  width = std::clamp(from.width, kMinWidth, kMaxWidth);
  indent = std::clamp<std::int16_t>(from.indent, 0, static_cast<std::int16_t>(kMaxWidth - width));
  return true;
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

void TEditTextFormat::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // the version: one form so far
  background = archive.getLong();
  size = static_cast<std::int16_t>(archive.getLong());
  textColour = archive.getLong();
  indent = static_cast<std::int16_t>(archive.getLong());
  width = static_cast<std::int16_t>(archive.getLong());
  style = static_cast<std::int16_t>(archive.getLong());
  if (!archive.getObject(&face)) face.reset();
}

V_REGISTER(TEditTextFormat, "TEditTextFormat", vCreate<TEditTextFormat>, &VObject::classRecord());
