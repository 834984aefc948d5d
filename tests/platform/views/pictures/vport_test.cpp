// Verifies ports: the copier's raster modes as the tinted door and button
// pictures use them, device resolution of screen-like and printer devices,
// saved state, text measuring, and the stock icons.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>
#include <set>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vicon.h"
#include "platform/views/pictures/vport.h"

#include "tests/support/pictures.h"

namespace {

TEST(PortCopier, RasterModesCopyAndOrAsTheyStandFor) {
  struct Case {
    int mode;
    QRgb destination, source, result;
  };
  // R2_MASKPEN is a bitwise AND per channel: 0x33 and 0xCC survive against 0xFF, while 0x66
  // against 0x00 goes to 0. R2_MERGEPEN is an OR, which joins 0x110000 and 0x000022.
  Case cases[] = {
      {R2_COPYPEN, 0x123456, 0xABCDEF, 0xABCDEF},
      {R2_MASKPEN, 0x3366CC, 0xFF00FF, 0x3300CC},
      {R2_MERGEPEN, 0x110000, 0x000022, 0x110022},
  };
  for (const auto& c : cases) {
    VBitMap target(4, 4, false);
    paintAll(target, c.destination);
    VBitMap source(2, 2, false);
    paintAll(source, c.source);
    VPort port(&target);
    port.rasterOp(c.mode);
    ASSERT_TRUE(port.copyBitmap(source, 1, 1)) << c.mode;
    EXPECT_EQ(pixelAt(target, 1, 1), c.result) << c.mode;
    // The 2 by 2 source lands on (1, 1) to (2, 2), so the corner pixel must keep its colour.
    EXPECT_EQ(pixelAt(target, 0, 0), c.destination) << c.mode;
  }
}

TEST(PortCopier, MaskThenFrameTintsAPicture) {
  // Fill with the topic's colour, AND the mask (white shows the colour),
  // OR the frame (black keeps it) — how door and topic buttons are drawn.
  VBitMap face(2, 1, false);
  paintAll(face, 0x000000);
  VPort port(&face);
  VBrush colour(0x00FF8000);  // blue-ish 0x00BBGGRR: R 0, G 0x80, B 0xFF
  port.brush(&colour);
  ASSERT_TRUE(port.fillRect(0, 0, 2, 1));
  VBitMap mask(2, 1, true);
  QImage m = *mask.image();
  m.setPixel(0, 0, 1);  // white: inside
  mask.setImage(m, 1);
  VBitMap frame(2, 1, false);
  paintAll(frame, 0x000000);
  QImage f = *frame.image();
  f.setPixel(1, 0, qRgb(192, 192, 192));
  frame.setImage(f, 32);
  // The AND has to come first. Pixel 0 keeps the colour under white, and pixel 1 goes black and
  // then takes the frame's grey. In the other order pixel 1 would become 0xC0C0FF and then be
  // wiped to black by the mask.
  port.rasterOp(R2_MASKPEN);
  port.copyBitmap(mask, 0, 0);
  port.rasterOp(R2_MERGEPEN);
  port.copyBitmap(frame, 0, 0);
  // qRgb sets the alpha byte and pixelAt gives none, so it is masked off.
  EXPECT_EQ(pixelAt(face, 0, 0), qRgb(0, 0x80, 0xFF) & 0xFFFFFF);
  EXPECT_EQ(pixelAt(face, 1, 0), qRgb(192, 192, 192) & 0xFFFFFF);
}

TEST(PortDevice, BitmapsAnswerForTheScreenAndPrintersForThemselves) {
  VBitMap bitmap(10, 10, false);
  VPort onBitmap(&bitmap);
  VDeviceCaps screen = VPort::screenCaps();
  // A port on a bitmap reports the screen's resolution, and so does a port with no device at all,
  // checked at the end.
  EXPECT_EQ(onBitmap.deviceCaps().logPixelsX, screen.logPixelsX);
  EXPECT_EQ(screen.logPixelsX, 96);
  // Declared before the printer so that it is destroyed after it, when the file inside is no
  // longer in use.
  QTemporaryDir dir;
  PdfDisplay printer(dir.filePath("page.pdf"));
  VPort onPrinter(&printer);
  EXPECT_EQ(onPrinter.deviceCaps().logPixelsX, 300);
  EXPECT_EQ(onPrinter.deviceCaps().logPixelsY, 300);
  EXPECT_EQ(VPort().deviceCaps().logPixelsY, screen.logPixelsY);
}

TEST(PortState, RestoreBringsBackToolsAndModes) {
  VBitMap bitmap(4, 4, false);
  VPort port(&bitmap);
  VBrush red(0x000000FF);
  port.brush(&red);
  // The returned level names this state. The brush, raster mode and stretch mode changed after it
  // are all put back by one restore.
  int level = port.save();
  VBrush blue(0x00FF0000);
  port.brush(&blue);
  port.rasterOp(R2_MERGEPEN);
  port.stretchMode(COLORONCOLOR);
  ASSERT_TRUE(port.restore(level));
  // The port hands back the very brush object it was given, not an equal copy, so a brush has to
  // outlive the port's use of it.
  EXPECT_EQ(port.brush(), &red);
  // Neither mode was set before the save, so these are the values a new port starts with.
  EXPECT_EQ(port.rasterOp(), R2_COPYPEN);
  EXPECT_EQ(port.stretchMode(), BLACKONWHITE);
  // The single saved state has been used up, so another restore has nothing to go back to.
  EXPECT_FALSE(port.restore());
}

TEST(PortText, MeasuresOnlyWithADevice) {
  VBitMap bitmap(100, 20, false);
  VPort port(&bitmap);
  VFont font("DejaVu Sans", 12);
  port.font(&font);
  int w = 0, h = 0;
  ASSERT_TRUE(port.textExtent("Konferra", w, h));
  EXPECT_GT(w, 0);
  EXPECT_GE(h, 12);
  int shorter = 0;
  port.textExtent("Kon", shorter, h);
  EXPECT_LT(shorter, w);
  VPort unbound;
  EXPECT_FALSE(unbound.textExtent("Konferra", w, h));
  // w still held the width measured above, so zero shows that a failed call clears its results.
  EXPECT_EQ(w, 0);
  VTextMetrics m;
  EXPECT_FALSE(unbound.textMetrics(m));
}

TEST(PortText, OpaqueTextFillsItsCellWithTheBackground) {
  VBitMap bitmap(60, 20, false);
  paintAll(bitmap, 0x000000);
  VPort port(&bitmap);
  port.backColour(0x0000FF00);
  port.opaque(true);
  ASSERT_TRUE(port.drawText(0, 0, "ii"));
  // The corner of the text cell lies outside the strokes of "ii", so it shows the background:
  // green when opaque, the bitmap's own black in the second half.
  EXPECT_EQ(pixelAt(bitmap, 0, 0), 0x00FF00u);
  VBitMap clear(60, 20, false);
  paintAll(clear, 0x000000);
  VPort transparent(&clear);
  transparent.opaque(false);
  transparent.drawText(0, 0, "ii");
  EXPECT_EQ(pixelAt(clear, 0, 0), 0u);
}

TEST(StockIcons, TheFiveStockIconsLoadAndOthersDoNot) {
  for (int id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    VIcon icon;
    EXPECT_TRUE(icon.loadStock(id)) << id;
  }
  VIcon none;
  EXPECT_FALSE(none.loadStock(32517));
  // A refused number leaves the icon empty.
  EXPECT_TRUE(none.isEmpty());
  VIcon question;
  question.loadStock(IDI_QUESTION);
  VBitMap target(40, 40, false);
  paintAll(target, 0xFFFFFF);
  VPort port(&target);
  EXPECT_TRUE(question.draw(port, 4, 4));
  bool changed = false;
  // Scans the 32 by 32 area from the drawing position and stops at the first pixel that is no
  // longer white; what the icon looks like is not checked.
  for (int y = 4; y < 36 && !changed; ++y)
    for (int x = 4; x < 36 && !changed; ++x) changed = pixelAt(target, x, y) != 0xFFFFFF;
  EXPECT_TRUE(changed);
}

TEST(PortBrush, TheScreensColoursStaySolidAndOthersMixTwoOfThem) {
  struct Case {
    const char* name;
    VColorRef colour;  // 0x00BBGGRR
    bool solid;
  };
  // Light grey carries 0xFF in its top byte, which is not part of the colour: the brush must still
  // be solid, and its colour is compared with that byte masked off.
  const Case cases[] = {
      {"light grey", 0xFFC0C0C0, true}, {"dark red", 0x00000080, true},     {"white", 0x00FFFFFF, true},
      {"pale grey", 0x00E0E0E0, false}, {"pale yellow", 0x0080FFFF, false}, {"rose", 0x008080FF, false},
      {"dusk blue", 0x00A06040, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VBrush> brush = VBrush::screenBrush(c.colour);
    ASSERT_TRUE(brush) << c.name;
    EXPECT_EQ(brush->kind() == VBrush::kSolid, c.solid) << c.name;
    if (c.solid) {
      EXPECT_EQ(brush->colour(), c.colour & 0xFFFFFF) << c.name;
      // A solid brush has no pattern, so the dot checks are skipped.
      continue;
    }
    ASSERT_TRUE(brush->pattern()) << c.name;
    const QImage& dots = *brush->pattern();
    ASSERT_EQ(dots.size(), QSize(8, 8)) << c.name;
    std::set<QRgb> used;
    int r = 0, g = 0, b = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        QRgb p = dots.pixel(x, y);
        used.insert(p & 0xFFFFFF);
        // Sums each channel over the 64 dots, so that dividing by 64 gives the average colour. Red
        // is the lowest byte of a VColorRef but not of a QRgb, hence the separate shifts below.
        r += qRed(p), g += qGreen(p), b += qBlue(p);
      }
    }
    EXPECT_EQ(used.size(), 2u) << c.name << ": two of the screen's colours";
    // Seen from afar the dots make the colour.
    EXPECT_NEAR(r / 64, static_cast<int>(c.colour & 0xFF), 24) << c.name;
    // Two fixed colours in 64 dots can only come near most shades, so up to 24 steps of difference
    // per channel are accepted.
    EXPECT_NEAR(g / 64, static_cast<int>((c.colour >> 8) & 0xFF), 24) << c.name;
    EXPECT_NEAR(b / 64, static_cast<int>((c.colour >> 16) & 0xFF), 24) << c.name;
  }
}

TEST(PortBrush, APatternIsTiledFromTheBrushOrigin) {
  std::unique_ptr<VBrush> brush = VBrush::screenBrush(0x00E0E0E0);
  ASSERT_EQ(brush->kind(), VBrush::kPattern);
  // Both bitmaps are filled with the same brush and rectangle, so the origin is the only thing
  // that can make them differ.
  auto fill = [&](VBitMap& target, int ox, int oy) {
    VPort port(&target);
    port.brush(brush.get());
    port.brushOrigin(ox, oy);
    port.fillRect(0, 0, 16, 16);
  };
  VBitMap plain(16, 16, false), moved(16, 16, false);
  fill(plain, 0, 0);
  // 13 is more than one 8-dot tile, so it also tests that the origin wraps: down the picture it
  // acts like 5.
  fill(moved, 3, 13);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Pixel (x, y) shows the dot at (x - 3, y - 13) modulo 8. Adding 8 and 16 first keeps the
      // left side of % from going negative, where C++ would give a negative index. Pixel (0, 0) is
      // compared with (5, 3).
      ASSERT_EQ(pixelAt(moved, x, y), pixelAt(plain, (x + 8 - 3) % 8, (y + 16 - 13) % 8)) << x << ", " << y;
    }
  }
}

}  // namespace
