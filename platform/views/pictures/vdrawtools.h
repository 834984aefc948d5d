// The tools a port draws with: pens, brushes and fonts. A port only refers
// to the tools selected into it; their owner keeps them alive meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/views/core/vobject.h"

class QImage;
class VBitMap;

// A colour as Windows packs it: 0x00BBGGRR (the same alias as the
// canvas's).
using VColorRef = std::uint32_t;

class VPen : public VObject {
  V_CLASS(VPen);

  enum Style { kSolid = 0, kDash = 1, kDot = 2, kNull = 5 };
  VPen() = default;
  explicit VPen(VColorRef colour, int width = 1, Style style = kSolid) : colour(colour), width(width), style(style) {}
  ~VPen() override;

  VColorRef colour = 0;
  int width = 1;
  Style style = kSolid;
};

class VBrush : public VObject {
  V_CLASS(VBrush);

  enum Kind { kSolid, kPattern, kHollow };
  VBrush();
  explicit VBrush(VColorRef colour, bool stock = false);
  // A pattern brush: a copy of the bitmap, tiled from the brush origin.
  explicit VBrush(const VBitMap& pattern);
  ~VBrush() override;
  VBrush(const VBrush&) = delete;
  VBrush& operator=(const VBrush&) = delete;

  // The brush a 16-colour screen paints the colour with: solid for one of
  // the screen's own colours, else an 8 x 8 ordered dither of the two
  // screen colours that mix closest to it, tiled from the brush origin.
  static std::unique_ptr<VBrush> screenBrush(VColorRef colour);

  // A stock brush belongs to the system and is never realigned.
  static VBrush* stockWhite();
  static VBrush* stockHollow();

  Kind kind() const { return kind_; }
  bool isStock() const { return stock_; }
  VColorRef colour() const { return colour_; }
  const QImage* pattern() const { return pattern_.get(); }

 private:
  Kind kind_ = kSolid;
  bool stock_ = false;
  VColorRef colour_ = 0x00FFFFFF;
  std::unique_ptr<QImage> pattern_;
};

class VFont : public VObject {
  V_CLASS(VFont);

  // The application's default font.
  VFont() = default;
  VFont(std::string face, int pixelHeight, bool bold = false, bool italic = false, bool underline = false)
      : face(std::move(face)), pixelHeight(pixelHeight), bold(bold), italic(italic), underline(underline) {}
  ~VFont() override;

  std::string face;     // empty: the default face
  int pixelHeight = 0;  // 0: the default size
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};
