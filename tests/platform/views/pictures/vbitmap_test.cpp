// Verifies the bitmap's conversions: the exact bytes of GetDIBits, blocks
// decoded to pixels, device rows of the older stored form, the program's
// pictures (each as stored however often loaded and painted on), and
// monochrome bitmaps staying monochrome through painting.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/views/pictures/vdib.h"

#include "tests/support/pictures.h"

namespace {

TEST(BitmapDIBits, ColourBitmapGivesBottomUpBgrRowsPaddedToFourBytes) {
  VBitMap bitmap;
  bitmap.setImage(fourPixelImage(), 32);
  std::vector<std::uint8_t> block = vDibInfoHeader(2, 2, 24);
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need 16 bytes after the 40-byte
  // header.
  block.resize(40 + 16);
  // The header already in the block says which size and depth are wanted; getDIBits fills in what
  // follows it.
  ASSERT_TRUE(bitmap.getDIBits(block.data(), block.size()));
  EXPECT_EQ(block, kFourPixelsDIB);
}

TEST(BitmapDIBits, MonochromeBitmapGivesTwoEntryTableAndPackedBits) {
  VBitMap bitmap(9, 1, true);
  ASSERT_TRUE(bitmap.isMonochrome());
  // This is a copy of the QImage, so setPixel changes only the copy, and the bitmap sees the two
  // white pixels only through setImage.
  QImage image = *bitmap.image();
  image.setPixel(0, 0, 1);
  image.setPixel(8, 0, 1);
  bitmap.setImage(image, 1);
  std::vector<std::uint8_t> block = vDibInfoHeader(9, 1, 1);
  // The table is two four-byte entries, and nine 1-bit pixels need 2 bytes, padded to 4.
  block.resize(40 + 8 + 4);
  ASSERT_TRUE(bitmap.getDIBits(block.data(), block.size()));
  // Black comes first in the table, then white. The leftmost pixel is the highest bit, so pixel 0
  // gives 0x80 in the first byte and pixel 8 gives 0x80 in the second; the last two zeros are
  // padding.
  const std::vector<std::uint8_t> tableAndBits = {0, 0, 0, 0, 255, 255, 255, 0, 0x80, 0x80, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 40, block.end()), tableAndBits);
}

TEST(BitmapDIBits, RefusesABlockThatDoesNotFitTheBitmap) {
  VBitMap bitmap(4, 4, false);
  std::vector<std::uint8_t> block = vDibInfoHeader(4, 4, 24);
  // Four 24-bit pixels fill 12 bytes with no padding, so four rows need 48.
  block.resize(40 + 47);  // one byte short
  EXPECT_FALSE(bitmap.getDIBits(block.data(), block.size()));
  std::vector<std::uint8_t> other = vDibInfoHeader(5, 4, 24);
  // Five pixels take 15 bytes, padded to 16, and four rows make 64. The block is large enough, so
  // it is the width of 5 against the bitmap's 4 that gets it refused.
  other.resize(40 + 64);
  EXPECT_FALSE(bitmap.getDIBits(other.data(), other.size()));
  EXPECT_FALSE(VBitMap().getDIBits(block.data(), block.size()));
}

TEST(DibToImage, CoreHeaderWithFourBitIndicesDecodes) {
  // 3 × 2, 4 bits: table of 16 three-byte entries; row 0 of the block is
  // the bottom row.
  std::vector<std::uint8_t> block(12 + 48 + 8, 0);
  // The 12-byte core header keeps width, height, planes and bits as 16-bit fields at offsets 4, 6,
  // 8 and 10, directly after its own size.
  vPut32(&block[0], 12);
  vPut16(&block[4], 3);
  vPut16(&block[6], 2);
  vPut16(&block[8], 1);
  vPut16(&block[10], 4);
  block[12 + 3 * 1 + 2] = 0xFF;  // entry 1: red (B, G, R)
  block[12 + 3 * 2 + 1] = 0xFF;  // entry 2: green
  block[60] = 0x12;              // bottom row: 1, 2, 0
  block[64] = 0x21;              // top row: 2, 1, 0
  QImage image = vDibToImage(block.data(), block.size());
  ASSERT_FALSE(image.isNull());
  // The high half of a byte is the left pixel, so 0x12 in the block's first row puts red at (0, 1)
  // and green at (1, 1) of the image, whose row 1 is the bottom one.
  EXPECT_EQ(image.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(2, 0) & 0xFFFFFF, 0u);
}

TEST(DibToImage, IndexPastAShortTableShowsBlack) {
  std::vector<std::uint8_t> block = vDibInfoHeader(1, 1, 8);
  // The colours-used field at offset 32 shortens the table to a single entry, white. Black for
  // index 200 therefore shows that the index was neither clamped to that entry nor read from the
  // bytes after it.
  vPut32(&block[32], 1);  // one colour
  block.insert(block.end(), {0xFF, 0xFF, 0xFF, 0});
  block.insert(block.end(), {200, 0, 0, 0});  // names entry 200
  QImage image = vDibToImage(block.data(), block.size());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);
}

// The numbers in info after the leading 0 are width, height, bytes per row, planes and bits per
// pixel. Rows here are padded to 2 bytes, not to 4 as in a DIB.
TEST(BitmapIndirect, DeviceRowsOfEachDepthLoad) {
  struct Case {
    const char* name;
    VBitmapInfo info;
    std::vector<std::uint8_t> bits;
    QRgb first, second;  // pixels (0, 0) and (1, 0)
    int depth;
  };
  // In the planes case the row is stored as four 2-byte pieces, lowest bit first: 0x80, 0x40, 0,
  // 0xC0. Pixel 0 has bits in planes 0 and 3, index 9, red; pixel 1 in planes 1 and 3, index 10,
  // green. The packed 0x9C names index 9 and then 12, blue.
  Case cases[] = {
      {"1 bit: set bits are white", {0, 16, 1, 2, 1, 1}, {0x40, 0x00}, 0x000000, 0xFFFFFF, 1},
      {"4 bits: VGA colours", {0, 2, 1, 2, 1, 4}, {0x9C, 0}, 0xFF0000, 0x0000FF, 4},
      {"24 bits: B, G, R", {0, 2, 1, 6, 1, 24}, {1, 2, 3, 4, 5, 6}, 0x030201, 0x060504, 24},
      {"4 planes of 1 bit", {0, 2, 1, 2, 4, 1}, {0x80, 0, 0x40, 0, 0, 0, 0xC0, 0}, 0xFF0000, 0x00FF00, 4},
  };
  for (const auto& c : cases) {
    VBitMap bitmap;
    ASSERT_TRUE(bitmap.createIndirect(c.info, c.bits.data(), c.bits.size())) << c.name;
    EXPECT_EQ(pixelAt(bitmap, 0, 0), c.first) << c.name;
    EXPECT_EQ(pixelAt(bitmap, 1, 0), c.second) << c.name;
    EXPECT_EQ(bitmap.depth(), c.depth) << c.name;
  }
}

TEST(BitmapIndirect, RefusesRowsOrCountsTooSmall) {
  std::vector<std::uint8_t> bits(64, 0);
  VBitMap bitmap;
  // Seventeen bits need 3 bytes, which rounds up to an even 4, so a stated row of 2 is too short.
  EXPECT_FALSE(bitmap.createIndirect({0, 17, 2, 2, 1, 1}, bits.data(), bits.size())) << "17 pixels need 4 bytes a row";
  EXPECT_FALSE(bitmap.createIndirect({0, 8, 8, 6, 1, 24}, bits.data(), 40)) << "count short";
  EXPECT_FALSE(bitmap.createIndirect({0, 8, 8, 2, 3, 1}, bits.data(), bits.size())) << "three planes";
  EXPECT_FALSE(bitmap.createIndirect({0, -1, 8, 2, 1, 1}, bits.data(), bits.size())) << "negative width";
  // The same bitmap went through all the refusals, and none of them may leave a picture behind.
  EXPECT_FALSE(bitmap.hasBitmap());
}

TEST(BitmapResources, LoadsTheProgramsPicturesByName) {
  struct Case {
    const char* name;
    int width, height;
    bool monochrome;
  };
  // The last case repeats the first in capitals, because names are matched without regard to case.
  Case cases[] = {{"topic", 110, 69, false},   {"panelmap", 106, 106, false}, {"doorframe", 88, 131, false},
                  {"doormask", 88, 131, true}, {"confbutton", 21, 21, false}, {"confbuttonmask", 21, 21, true},
                  {"TOPIC", 110, 69, false}};
  for (const auto& c : cases) {
    VBitMap bitmap(c.name);
    int w, h;
    bitmap.getSize(w, h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    EXPECT_EQ(bitmap.isMonochrome(), c.monochrome) << c.name;
  }
  VBitMap missing("nosuchpicture");
  EXPECT_FALSE(missing.hasBitmap());
}

TEST(BitmapResources, APictureLoadedAgainIsAsStoredAfterAnotherCopyWasPaintedOn) {
  for (const char* name : {"panelmap", "doormask"}) {
    VBitMap first(name);
    ASSERT_TRUE(first.hasBitmap()) << name;
    // The deep copy has its own pixels, so painting on the first bitmap cannot change what the
    // later load is compared with.
    const QImage stored = first.image()->copy();
    QPaintDevice* device = first.beginPaint();
    ASSERT_TRUE(device) << name;
    {
      QPainter painter(device);
      // 200 by 200 is larger than both pictures, so the fill is clipped and covers all of either
      // one. The painter's scope ends before endPaint, as a painter must be finished before its
      // device is given up.
      painter.fillRect(0, 0, 200, 200, Qt::white);
    }
    first.endPaint();
    // Without a visible change the comparison below would prove nothing, as an unpainted shared
    // picture would also match.
    ASSERT_NE(*first.image(), stored) << name << ": the painting took";
    VBitMap again(name);
    EXPECT_EQ(*again.image(), stored) << name;
  }
}

TEST(BitmapPainting, MonochromeBitmapStaysMonochromeAfterPainting) {
  VBitMap bitmap(8, 8, true);
  QPaintDevice* device = bitmap.beginPaint();
  ASSERT_TRUE(device);
  {
    QPainter painter(device);
    // Only the left four of eight columns turn white, so the checks below find both colours, and
    // the untouched right half shows that a new monochrome bitmap starts black.
    painter.fillRect(0, 0, 4, 8, Qt::white);
  }
  bitmap.endPaint();
  EXPECT_EQ(bitmap.image()->format(), QImage::Format_Mono);
  EXPECT_EQ(pixelAt(bitmap, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(bitmap, 7, 7), 0u);
}

}  // namespace
