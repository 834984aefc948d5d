// VCanvas: what a view's paint handler draws with: filled rectangles, the
// one-pixel 3-D edges of the program's panels, one-line texts and clipping.
#pragma once

#include <cstdint>
#include <string>

#include "platform/views/core/vstring.h"

class QPainter;

// A colour as Windows packs it: red in the low byte, then green and blue.
using VColorRef = std::uint32_t;
constexpr VColorRef vRgb(int r, int g, int b) {
  return static_cast<VColorRef>(r & 0xFF) | static_cast<VColorRef>(g & 0xFF) << 8 |
         static_cast<VColorRef>(b & 0xFF) << 16;
}
constexpr int vRed(VColorRef c) { return c & 0xFF; }
constexpr int vGreen(VColorRef c) { return (c >> 8) & 0xFF; }
constexpr int vBlue(VColorRef c) { return (c >> 16) & 0xFF; }

// A font by family and pixel size; pixel sizes keep layouts the same on
// every screen.
struct VTypeface {
  std::string family = "DejaVu Sans";
  int pixelSize = 11;
  bool bold = false;
};

class VCanvas {
 public:
  explicit VCanvas(QPainter& painter) : painter_(painter) {}

  void fill(int x, int y, int width, int height, VColorRef colour);
  // A one-pixel 3-D edge round the rectangle, light above and left for a
  // raised panel, below and right for a sunken one, the face inside.
  void frame3D(int x, int y, int width, int height, bool sunken, VColorRef light, VColorRef shadow, VColorRef face);

  enum TextFlags : unsigned { kCentre = 1, kVCentre = 2, kNoPrefix = 4 };
  // One line in the rectangle; without kNoPrefix an '&' marks a mnemonic.
  void drawText(int x, int y, int width, int height, const VString& text, VColorRef colour, const VTypeface* font,
                unsigned flags);
  void setClip(int x, int y, int width, int height);
  void clearClip();

  // The width of the text in the font (null: the default face).
  static int textWidth(const VTypeface* font, const VString& text);

 private:
  QPainter& painter_;
};
