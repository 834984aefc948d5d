// TEditTextFormat: how the text of a comment is drawn (face, size, style,
// colours, indent, line width); an item of a comment and the user's
// comment font, stored with its fields as text lines in any archive.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class TEditTextFormat : public VObject {
  V_CLASS(TEditTextFormat);

  enum Style : std::int16_t {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kStrikeOut = 8,
    kEditorDefault = 16,  // stands for the editor's default format
    kSystemFont = 32,     // the stock proportional system font
    kFixedSystemFont = 64,
  };
  static constexpr std::int32_t kDefaultBackground = -1;
  static constexpr std::int16_t kMinWidth = 32;
  static constexpr std::int16_t kMaxWidth = 32000;

  TEditTextFormat() = default;
  // The default format, then copyFrom: width and indent come clamped.
  TEditTextFormat(const TEditTextFormat& other);
  TEditTextFormat& operator=(const TEditTextFormat& other);
  ~TEditTextFormat() override;

  // Only from another format; the width is kept within 32..32000 and the
  // indent within 0..(32000 - width).
  bool copyFrom(const VObject* other) override;
  // Same face (ignoring case), size, colours and style; width and indent
  // do not count.
  bool isEqual(const VObject* other) const override;
  void reset() override;
  // The width and indent as copying keeps them; also applied to a stored
  // format before it is used, since a stored one may hold any value.
  static std::int16_t clampedWidth(std::int32_t width);
  static std::int16_t clampedIndent(std::int32_t indent, std::int32_t width);
  // Read as stored, without clamping; a width or indent beyond 16 bits
  // saturates.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int16_t width = kMaxWidth;
  std::int16_t indent = 0;
  std::int32_t background = kDefaultBackground;  // RGB; -1 the window's default
  std::int32_t textColour = 0;
  std::int16_t style = 0;
  std::int16_t size = 12;
  VString face{"System"};
};
