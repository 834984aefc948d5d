// Pens, brushes and fonts.
#include "platform/views/pictures/vdrawtools.h"

#include <QImage>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/detail/vgapalette.h"

// Builds the brushes a port paints with and registers the pen, brush and font classes. A brush is
// solid, patterned or hollow, and a patterned one owns its image. For a colour the screen lacks,
// screenBrush searches pairs of screen colours for the closest mix and turns the winning share
// into dots through the threshold table. The stock brushes are function-local statics shared by
// their callers, who must not delete them.
VPen::~VPen() = default;
V_REGISTER(VPen, "VPen", vCreate<VPen>, &VObject::classRecord());

VBrush::VBrush() = default;
VBrush::VBrush(VColorRef colour, bool stock) : stock_(stock), colour_(colour) {}
VBrush::VBrush(const VBitMap& pattern) : kind_(kPattern) {
  // A bitmap without an image gives a hollow brush, so a pattern brush made here has a pattern to
  // paint.
  if (pattern.image()) pattern_ = std::make_unique<QImage>(pattern.image()->convertToFormat(QImage::Format_RGB32));
  else kind_ = kHollow;
}
VBrush::~VBrush() = default;

namespace {

struct Rgb {
  int r, g, b;
};

Rgb rgbOf(QRgb c) { return {qRed(c), qGreen(c), qBlue(c)}; }

// The square is enough for comparing; black to white gives 3 * 255 * 255 = 195075.
int distance(const Rgb& a, const Rgb& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The 8 x 8 ordered-dither thresholds, 0 to 63.
constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

std::unique_ptr<VBrush> VBrush::screenBrush(VColorRef colour) {
  const Rgb wanted{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                   static_cast<int>((colour >> 16) & 0xFF)};
  const QList<QRgb>& screen = vgaTable();
  // The pair and the share of the second (in 64ths) whose mix comes
  // closest; pairs far apart pay extra, since their dots show as dots
  // rather than as a colour.
  qsizetype first = 0, second = 0;
  int share = 0;
  long best = -1;
  for (qsizetype i = 0; i < screen.size(); ++i) {
    // Starting at i skips swapped pairs, since share k of one order equals share 64 - k of the
    // other.
    for (qsizetype j = i; j < screen.size(); ++j) {
      const Rgb a = rgbOf(screen[i]), b = rgbOf(screen[j]);
      const long spread = distance(a, b);
      for (int k = 0; k <= 64; ++k) {
        const Rgb mix{(a.r * (64 - k) + b.r * k) / 64, (a.g * (64 - k) + b.g * k) / 64,
                      (a.b * (64 - k) + b.b * k) / 64};
        // Only true mixes pay the spread: black with white adds 195075, as much as a squared
        // colour error of about 4877.
        long error = distance(mix, wanted) * 40L + (k == 0 || k == 64 ? 0 : spread);
        if (best < 0 || error < best) {
          best = error;
          first = i;
          second = j;
          share = k;
        }
      }
    }
  }
  // A colour of the screen's own is painted as it is.
  if (best == 0) return std::make_unique<VBrush>(colour & 0x00FFFFFF);
  // The brush keeps the wanted colour for colour(), although the pattern is what gets painted.
  auto brush = std::make_unique<VBrush>(colour & 0x00FFFFFF);
  brush->kind_ = kPattern;
  brush->pattern_ = std::make_unique<QImage>(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    // With share 16 the thresholds 0 to 15 pass, so 16 of the 64 dots take the second colour.
    for (int x = 0; x < 8; ++x) brush->pattern_->setPixel(x, y, kBayer[y][x] < share ? screen[second] : screen[first]);
  }
  return brush;
}

VBrush* VBrush::stockWhite() {
  static VBrush brush(0x00FFFFFF, true);
  return &brush;
}

VBrush* VBrush::stockHollow() {
  // The colour constructor makes a solid brush, so the lambda turns it hollow once, on first use.
  static VBrush* brush = [] {
    static VBrush b(0, true);
    b.kind_ = kHollow;
    return &b;
  }();
  return brush;
}

V_REGISTER(VBrush, "VBrush", vCreate<VBrush>, &VObject::classRecord());

VFont::~VFont() = default;
V_REGISTER(VFont, "VFont", vCreate<VFont>, &VObject::classRecord());
