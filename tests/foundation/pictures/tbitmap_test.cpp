// Verifies pictures: display sizes at 100 dots per inch, the DIB copy's
// exact bytes, .BMP files, copies, fitted drawing, the archive form with
// its older variant, ports' text operations, stock icons, and that damaged
// blocks from storage give empty pictures and never read past their end.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "foundation/pictures/tbitmap.h"
#include "foundation/pictures/ticon.h"
#include "foundation/pictures/tport.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/vdisplay.h"

#include "tests/support/pictures.h"

namespace {

// The whole file comes back byte for byte, since binary mode keeps line ends as they are; a path
// that cannot be opened gives an empty vector rather than an error, so callers first assert that
// the write succeeded.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The image set here and kFourPixelsDIB are a pair: tests that load this picture expect exactly
// that block back.
void fourPixels(TBitMap& picture) { picture.setImage(fourPixelImage(), 32); }

// A 4-bit picture with a 12-byte core header, 3 × 2.
std::vector<std::uint8_t> coreBlock() {
  // 12 header bytes, 16 colours of 3 bytes each (48), and 2 rows of 4 bytes: 3 pixels × 4 bits are
  // 12 bits, padded to a 32-bit boundary.
  std::vector<std::uint8_t> block(12 + 48 + 8, 0);
  vPut32(&block[0], 12);
  vPut16(&block[4], 3);
  vPut16(&block[6], 2);
  vPut16(&block[8], 1);
  vPut16(&block[10], 4);
  // Core colour entries are blue, green, red without a fourth byte, so this makes entry 1 pure
  // red.
  block[12 + 3 + 2] = 0xFF;
  // Rows are stored bottom first, so byte 60 starts the lower row; its high half is the leftmost
  // pixel, which makes pixel (0, 1) red and leaves the rest at entry 0, black.
  block[60] = 0x10;
  return block;
}

TEST(PictureSize, HundredDotsPerInchOnScreenAndPrinter) {
  TBitMap picture(100, 50, false);
  int w, h;
  // A null port stands for the screen. At 100 dots per inch the picture is 1 × 0.5 inch, hence 96
  // × 48 on a 96-dot screen and 300 × 150 on the 300-dot printer below.
  picture.displaySize(nullptr, w, h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 48);
  QTemporaryDir dir;
  PdfDisplay printer(dir.filePath("p.pdf"));
  TPort port(&printer);
  picture.displaySize(&port, w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
}

TEST(PictureDIB, ColourPictureGivesTheExactBlock) {
  TBitMap picture;
  fourPixels(picture);
  auto dib = picture.getDIB();
  EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.end()), kFourPixelsDIB);
  EXPECT_EQ(picture.dibSize(), kFourPixelsDIB.size());
  EXPECT_EQ(TBitMap().dibSize(), 0u);
}

TEST(PictureDIB, BitCountTableAndRowsFollowTheBitmap) {
  struct Case {
    const char* name;
    int width;
    bool monochrome;
    std::uint16_t bitCount;
    // Rows are padded to 4 bytes: 33 one-bit pixels need 5 bytes and take 8, 33 three-byte pixels
    // need 99 and take 100. The two table entries take 4 bytes each.
    std::uint32_t tableBytes, rowBytes;
  };
  Case cases[] = {
      {"monochrome keeps a 2-entry table", 33, true, 1, 8, 8},
      {"screen pictures are 24-bit, no table", 33, false, 24, 0, 100},
  };
  for (const auto& c : cases) {
    TBitMap picture(c.width, 3, c.monochrome);
    auto dib = picture.getDIB();
    auto layout = vDibLayout(dib.data(), dib.size());
    // The assertion must come before the layout is dereferenced; it ends the test, not just this
    // case.
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->bitCount, c.bitCount) << c.name;
    EXPECT_EQ(layout->colourTableSize(), c.tableBytes) << c.name;
    EXPECT_EQ(layout->rowBytes, c.rowBytes) << c.name;
    EXPECT_EQ(dib.size(), 40 + c.tableBytes + 3 * c.rowBytes) << c.name;
  }
}

TEST(PictureDIB, ABlockKeepsTheHeaderItCameWith) {
  auto core = coreBlock();
  TBitMap picture{std::span<const std::uint8_t>(core)};
  ASSERT_TRUE(picture.hasBitmap());
  auto dib = picture.getDIB();
  // The block is handed back as it came, with its 12-byte header and 3-byte colours, not rebuilt
  // around a 40-byte header.
  EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.end()), core);
  EXPECT_EQ(pixelAt(picture, 0, 1), 0xFF0000u);
}

TEST(PictureFile, WritesTheBlockBehindAFileHeader) {
  QTemporaryDir dir;
  std::string path = dir.filePath("four.bmp").toStdString();
  TBitMap picture;
  fourPixels(picture);
  ASSERT_TRUE(picture.writeFile(path));
  // The 14-byte file header holds the total size, 14 + 56 = 70, and the offset of the pixels, 14 +
  // 40 = 54, because a 24-bit block has no colour table.
  std::vector<std::uint8_t> golden = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  golden.insert(golden.end(), kFourPixelsDIB.begin(), kFourPixelsDIB.end());
  EXPECT_EQ(readFile(path), golden);

  // Qt and the system's file command judge the result independently of TBitMap's own reader, which
  // would not notice a mistake it shared with the writer.
  QImage read = QImageReader(QString::fromStdString(path)).read();
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
  // The -b option leaves the path out of the answer, so a match can only come from the file's
  // contents. The test needs this command to be installed.
  std::string command = "file -b '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[200] = {};
  ASSERT_TRUE(fgets(line, sizeof line, pipe));
  pclose(pipe);
  EXPECT_NE(std::string(line).find("PC bitmap"), std::string::npos) << line;

  TBitMap back;
  ASSERT_TRUE(back.loadFile(path));
  auto dib = back.getDIB();
  EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.end()), kFourPixelsDIB);
}

TEST(PictureFile, OffsetsOfOtherHeadersAndEmptyPictures) {
  QTemporaryDir dir;
  std::vector<std::uint8_t> four = vDibInfoHeader(3, 1, 4);
  // Room for 16 colours of 4 bytes and one padded row, all zero; only the header matters, since
  // the pixel offset is worked out from it.
  four.resize(40 + 64 + 4);
  TBitMap fourBit{std::span<const std::uint8_t>(four)};
  std::string path = dir.filePath("four.bmp").toStdString();
  ASSERT_TRUE(fourBit.writeFile(path));
  auto bytes = readFile(path);
  // Bytes 10 to 13 hold the pixel offset, here 118, and bytes 2 to 5 the file size. The offset has
  // to count the colour table, or readers would take colours for pixels.
  EXPECT_EQ(vGet32(&bytes[10]), 14u + 40 + 64);
  EXPECT_EQ(vGet32(&bytes[2]), bytes.size());

  auto core = coreBlock();
  TBitMap corePicture{std::span<const std::uint8_t>(core)};
  ASSERT_TRUE(corePicture.writeFile(path));
  // The same sum with a core header has 3-byte colours: 14 + 12 + 48 = 74.
  EXPECT_EQ(vGet32(&readFile(path)[10]), 14u + 12 + 48);

  std::string none = dir.filePath("none.bmp").toStdString();
  EXPECT_FALSE(TBitMap().writeFile(none));
  // A refused write must not leave an empty file behind.
  EXPECT_FALSE(std::ifstream(none).good());
  EXPECT_EQ(TBitMap().fileType()->str(), "BMP");
}

TEST(PictureCopy, CopiesTheBlockOrTheBitmap) {
  // Each row is 450 bytes padded to 452, so 80 rows and the 40-byte header give 36,200.
  TBitMap large(150, 80, false);  // a block of 36 000 bytes and more
  paintAll(large, qRgb(1, 2, 3));
  ASSERT_GT(large.dibSize(), 32000u);
  TBitMap copy;
  ASSERT_TRUE(copy.copyFrom(&large));
  EXPECT_TRUE(std::ranges::equal(copy.getDIB(), large.getDIB()));

  TBitMap mono(20, 4, true);  // no block yet: the bitmap itself is copied
  // A QImage shares its pixels only until one side writes, so setPixel changes just this copy and
  // setImage has to put it back.
  QImage m = *mono.image();
  m.setPixel(3, 2, 1);
  mono.setImage(m, 1);
  TBitMap monoCopy;
  ASSERT_TRUE(monoCopy.copyFrom(&mono));
  EXPECT_TRUE(monoCopy.isMonochrome());
  // Copying must carry the bitmap over without making a block on the way, and must keep it
  // monochrome.
  EXPECT_FALSE(monoCopy.hasDIB());
  EXPECT_EQ(pixelAt(monoCopy, 3, 2), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(monoCopy, 2, 2), 0u);

  VString notAPicture("x");
  EXPECT_FALSE(copy.copyFrom(&notAPicture));
  // An object of another class is refused before anything is dropped, so the picture copied
  // earlier is still there.
  EXPECT_TRUE(copy.hasBitmap());
}

TEST(PictureDraw, FittedKeepsTheRatioAndCentres) {
  struct Case {
    const char* name;
    int pw, ph;          // picture
    int bx, by, bw, bh;  // box
    int x, y, w, h;      // drawn
  };
  // The smaller of the two ratios sets the scale and the spare space is halved. For 200 × 100 in a
  // box of 100 × 100 at (10, 20) the scale is 0.5, the result 100 × 50, and the top 20 + (100 -
  // 50) / 2 = 45.
  Case cases[] = {
      {"wide picture, square box", 200, 100, 10, 20, 100, 100, 10, 45, 100, 50},
      {"tall picture, square box", 50, 100, 0, 0, 100, 100, 25, 0, 50, 100},
      {"same ratio fills the box", 40, 20, 5, 5, 80, 40, 5, 5, 80, 40},
  };
  for (const auto& c : cases) {
    TBitMap picture(c.pw, c.ph, false);
    paintAll(picture, qRgb(255, 0, 0));
    // The target is larger than every drawn area, so the probes one pixel past the right and
    // bottom edges still fall inside it.
    TBitMap target(130, 130, false);
    paintAll(target, qRgb(255, 255, 255));
    TPort port(&target);
    ASSERT_TRUE(picture.drawFitted(&port, c.bx, c.by, c.bw, c.bh)) << c.name;
    // Two opposite corners must be red and their outer neighbours white, which pins position and
    // size to the pixel.
    EXPECT_EQ(pixelAt(target, c.x, c.y), 0xFF0000u) << c.name;
    EXPECT_EQ(pixelAt(target, c.x + c.w - 1, c.y + c.h - 1), 0xFF0000u) << c.name;
    EXPECT_EQ(pixelAt(target, c.x + c.w, c.y + c.h - 1), 0xFFFFFFu) << c.name;
    EXPECT_EQ(pixelAt(target, c.x + c.w - 1, c.y + c.h), 0xFFFFFFu) << c.name;
    // An area that touches the target's left or top edge has no pixel before it to probe, as with
    // y = 0 in the tall case.
    if (c.x > 0) {
      EXPECT_EQ(pixelAt(target, c.x - 1, c.y), 0xFFFFFFu) << c.name;
    }
    if (c.y > 0) {
      EXPECT_EQ(pixelAt(target, c.x, c.y - 1), 0xFFFFFFu) << c.name;
    }
  }
  TBitMap picture(10, 10, false);
  TBitMap target(10, 10, false);
  TPort port(&target);
  // A box without width, a null port and an empty picture are each refused with false.
  EXPECT_FALSE(picture.drawFitted(&port, 0, 0, 0, 10));
  EXPECT_FALSE(picture.drawFitted(nullptr, 0, 0, 10, 10));
  EXPECT_FALSE(TBitMap().drawFitted(&port, 0, 0, 10, 10));
}

TEST(PictureDraw, DIBIsDrawnAtDisplaySize) {
  TBitMap picture(100, 50, false);
  paintAll(picture, qRgb(0, 0, 255));
  TBitMap target(120, 60, false);
  paintAll(target, qRgb(255, 255, 255));
  TPort port(&target);
  ASSERT_TRUE(picture.drawDIB(&port, 0, 0));
  // On a bitmap port the screen's 96 dots per inch apply, so 100 × 50 is drawn as 96 × 48 and (95,
  // 47) is its last pixel.
  EXPECT_EQ(pixelAt(target, 95, 47), 0x0000FFu);
  EXPECT_EQ(pixelAt(target, 96, 47), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(target, 95, 48), 0xFFFFFFu);
  TPort unbound;
  EXPECT_FALSE(picture.drawDIB(&unbound, 0, 0));
  EXPECT_FALSE(picture.stretchDraw(nullptr, 0, 0, 5, 5));
}

// A little-endian 32-bit value into an archived image, inside its bounds.
void put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  // The low byte goes first whatever the host's byte order, and at() throws if an offset is wrong
  // instead of writing past the image.
  for (std::size_t i = 0; i < 4; ++i, value >>= 8) image.at(at + i) = static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> archived(const TBitMap& picture, bool text) {
  VArchiver archive;
  // The mode has to be set before the object is put, since it decides the leading mark and how
  // numbers are written.
  archive.setText(text);
  archive.putObject(&picture);
  return archive.buffer();
}

std::unique_ptr<VObject> readBack(const std::vector<std::uint8_t>& image) {
  VArchiver archive;
  // No mode is set here although both kinds are read: the image itself tells, starting with B for
  // binary or A for text.
  archive.assign(image.data(), image.size());
  // The caller owns the object that getObject returns; a record that cannot be read gives null.
  return std::unique_ptr<VObject>(archive.getObject());
}

TEST(PictureArchive, EitherModeWritesTheTwoMarksTheSizeAndTheRawBlock) {
  TBitMap picture;
  fourPixels(picture);
  // The marks and class name fill 12 bytes and the three numbers 12 more, so the block's size sits
  // at offset 20 and the block at 24. The damage tests below rely on these offsets.
  std::vector<std::uint8_t> binary = {'B', 'c', 'T', 'B', 'i', 't', 'M', 'a', 'p', '\r', '\n', 'o',
                                      2,   0,   0,   0,   157, 0,   0,   0,   56,  0,    0,    0};
  binary.insert(binary.end(), kFourPixelsDIB.begin(), kFourPixelsDIB.end());
  EXPECT_EQ(archived(picture, false), binary);
  // Text mode changes only the numbers into lines; the block stays raw. This head also happens to
  // be 24 bytes long.
  std::string head = "AcTBitMap\r\no2\r\n157\r\n56\r\n";
  std::vector<std::uint8_t> text(head.begin(), head.end());
  text.insert(text.end(), kFourPixelsDIB.begin(), kFourPixelsDIB.end());
  EXPECT_EQ(archived(picture, true), text);
}

TEST(PictureArchive, OlderTextImagesOfTheBlockStillRead) {
  // Text images once held the block as one number line per four bytes, or
  // as escaped characters when its size was no multiple of four.
  std::vector<std::uint8_t> odd = kFourPixelsDIB;
  // 57 bytes are no multiple of four, which selects the escaped form; the added byte is a
  // backslash, the character that itself starts an escape.
  odd.push_back(0x5C);
  // The cast gives both list elements the same pointer type, without which the loop's list has no
  // deducible type.
  for (const std::vector<std::uint8_t>* block :
       {&kFourPixelsDIB, static_cast<const std::vector<std::uint8_t>*>(&odd)}) {
    VArchiver archive;
    archive.setText(true);
    // The record is built by hand because putObject now writes the block raw and would never
    // produce this form.
    for (std::uint8_t c : {'A', 'c'}) archive.putByte(c);
    archive.putLine("TBitMap");
    archive.putByte('o');
    archive.putLong(2);
    archive.putLong(157);
    archive.putLong(static_cast<std::int32_t>(block->size()));
    archive.putBlock(block->data(), static_cast<std::uint32_t>(block->size()));
    // The block starts at byte 24 in both forms. Its first four bytes are 40, 0, 0, 0: one number
    // line reading 40, or the character ( followed by escaped zeros.
    EXPECT_EQ(std::string(archive.buffer().begin() + 24, archive.buffer().begin() + 28),
              block == &odd ? "(\\00" : "40\r\n");
    auto object = readBack(archive.buffer());
    ASSERT_TRUE(object) << block->size();
    EXPECT_TRUE(std::ranges::equal(static_cast<TBitMap&>(*object).getDIB(), *block)) << block->size();
  }
}

TEST(PictureArchive, PicturesReadBackIdentically) {
  TBitMap mono(33, 5, true);
  TBitMap colour;
  fourPixels(colour);
  // An empty picture must come back as an object without a bitmap, not as null.
  TBitMap empty;
  for (bool text : {false, true}) {
    for (TBitMap* picture : {&mono, &colour, &empty}) {
      auto object = readBack(archived(*picture, text));
      ASSERT_TRUE(object) << text;
      // The class is checked first because the static_cast below would not notice a wrong one.
      ASSERT_TRUE(object->isKindOf(TBitMap::classRecord()));
      auto& back = static_cast<TBitMap&>(*object);
      EXPECT_TRUE(std::ranges::equal(back.getDIB(), picture->getDIB())) << text;
      EXPECT_EQ(back.hasBitmap(), picture->hasBitmap()) << text;
    }
  }
}

TEST(PictureArchive, OlderFormOfDeviceBitsStillLoads) {
  VArchiver archive;
  archive.putByte('B');
  archive.putByte('c');
  archive.putLine("TBitMap");
  archive.putByte('o');
  archive.putLong(1);  // any pair but 2 and 157
  archive.putLong(0);
  const std::uint8_t bitmap[10] = {0, 0, 16, 0, 2, 0, 2, 0, 1, 1};  // 16 × 2, 1 bit
  archive.putBlock(bitmap, 10);
  archive.putLong(4);
  // Two bytes a row, top row first, high bit leftmost: 0x80 sets pixel 0 of row 0 and the final
  // 0x01 sets pixel 15 of row 1. Set bits show as white.
  const std::uint8_t bits[4] = {0x80, 0x00, 0x00, 0x01};
  archive.putBlock(bits, 4);
  auto object = readBack(archive.buffer());
  ASSERT_TRUE(object);
  auto& picture = static_cast<TBitMap&>(*object);
  EXPECT_FALSE(picture.hasDIB());
  EXPECT_TRUE(picture.isMonochrome());
  EXPECT_EQ(pixelAt(picture, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(picture, 1, 0), 0u);
  EXPECT_EQ(pixelAt(picture, 15, 1), 0xFFFFFFu);
  // This form brings no block of its own; asking for one makes it from the bitmap, still with 1
  // bit a pixel.
  auto layout = vDibLayout(picture.getDIB().data(), picture.dibSize());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->bitCount, 1);
}

TEST(PictureArchive, DamagedImagesGiveNullOrEmptyNeverAnOverRead) {
  TBitMap picture;
  fourPixels(picture);
  auto good = archived(picture, false);
  // A size claiming more than the image holds: the record reads as null.
  auto claims = good;
  // The value is still positive as a signed number, so it has to be compared with the bytes left,
  // not just tested for its sign.
  put32(claims, 20, 0x7FFFFFF0);
  EXPECT_FALSE(readBack(claims));
  // A header claiming more rows than its block holds: an empty picture.
  auto tall = good;
  // Offset 8 in the header is the height. 1000 rows of 8 bytes would need 8000 where 16 follow;
  // the record itself is intact, so an object comes back, but an empty one.
  put32(tall, 24 + 8, 1000);
  auto object = readBack(tall);
  ASSERT_TRUE(object);
  EXPECT_FALSE(static_cast<TBitMap&>(*object).hasBitmap());
  EXPECT_EQ(static_cast<TBitMap&>(*object).dibSize(), 0u);
}

TEST(PictureArchive, FuzzedBlocksAndImagesNeverCrash) {
  // Mutates header fields and cuts the block at random; every picture that
  // comes out must draw, every other one must be empty. The sanitizers
  // catch any read past a block.
  std::mt19937 random(20240611);
  TBitMap base(7, 5, false);
  std::vector<std::uint8_t> blocks[] = {std::vector<std::uint8_t>(base.getDIB().begin(), base.getDIB().end()),
                                        coreBlock()};
  TBitMap mono(9, 3, true);
  // One spare byte past the last row also tries a block longer than its header calls for.
  blocks[0].insert(blocks[0].end(), 0);
  std::vector<std::uint8_t> monoBlock(mono.getDIB().begin(), mono.getDIB().end());
  TBitMap target(20, 20, false);
  TPort port(&target);
  for (int round = 0; round < 3000; ++round) {
    // Over six rounds each of the three blocks comes up twice: monochrome at 0 and 3, core at 1
    // and 5, 24-bit at 2 and 4.
    std::vector<std::uint8_t> block = round % 3 == 0 ? monoBlock : blocks[round % 2];
    int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // The first 48 bytes cover a 40-byte header and a two-colour table, where a changed byte
      // alters sizes and offsets and not just a pixel.
      std::size_t at = random() % std::min<std::size_t>(block.size(), 48);
      block[at] = static_cast<std::uint8_t>(random());
    }
    // The new length runs from 0 up to the full size, so an empty block is tried too.
    if (random() % 3 == 0) block.resize(random() % (block.size() + 1));
    TBitMap fromBlock{std::span<const std::uint8_t>(block)};
    if (fromBlock.hasBitmap()) {
      EXPECT_TRUE(fromBlock.drawDIB(&port, 0, 0));
      EXPECT_TRUE(vDibLayout(fromBlock.getDIB().data(), fromBlock.dibSize()));
    } else {
      EXPECT_EQ(fromBlock.dibSize(), 0u);
    }
    auto image = archived(base, round % 2);
    // The first 12 bytes stay whole in both modes, so reading gets past the class name and reaches
    // the picture's own data.
    std::size_t at = 12 + random() % (image.size() - 12);
    image[at] = static_cast<std::uint8_t>(random());
    if (random() % 2) image.resize(12 + random() % (image.size() - 12));
    // Null and any picture are both acceptable here, so the result is dropped at once; the read
    // only has to end cleanly.
    readBack(image);
  }
}

TEST(PortText, OperationsAnswerZeroWithoutADevice) {
  TPort unbound;
  int w = -1, h = -1;
  EXPECT_FALSE(unbound.textExtent("abc", 3, w, h));
  EXPECT_EQ(unbound.drawText("abc", 0, 0, 3), 0u);
  EXPECT_EQ(unbound.ascent(), 0);
  EXPECT_EQ(unbound.aveCharWidth(), 0);
  TBitMap bitmap(100, 30, false);
  TPort port(&bitmap);
  // Only the first 8 characters count, and the drawing below passes the same count so that both
  // sizes can be compared.
  ASSERT_TRUE(port.textExtent("Konferra talk", 8, w, h));
  std::uint32_t extent = port.drawText("Konferra talk", 2, 2, 8);
  // drawText packs the size it drew into one value, width in the low 16 bits and height in the
  // high 16.
  EXPECT_EQ(static_cast<int>(extent & 0xFFFF), w);
  EXPECT_EQ(static_cast<int>(extent >> 16), h);
  EXPECT_EQ(port.drawText(nullptr, 0, 0, 3), 0u);
  EXPECT_GT(port.ascent(), 0);
  EXPECT_GT(port.aveCharWidth(), 0);
  EXPECT_GE(port.lineHeight(), h);
}

TEST(PortBrush, OriginMovesOnlyAPatternBrushOfAnOpenPort) {
  TBitMap stripes(2, 1, false);  // black, white
  QImage s(2, 1, QImage::Format_RGB32);
  s.setPixel(0, 0, qRgb(0, 0, 0));
  s.setPixel(1, 0, qRgb(255, 255, 255));
  stripes.setImage(s, 32);
  VBrush pattern(stripes);
  TBitMap target(4, 1, false);
  TPort port(&target);
  port.brush(&pattern);
  // Had this call been remembered until the port opened, the first fill would start with white and
  // the check for black would fail.
  port.setBrushOrigin(1, 0);  // not open: stays
  ASSERT_TRUE(port.open());
  port.fillRect(0, 0, 4, 1);
  port.close();
  EXPECT_EQ(pixelAt(target, 0, 0), 0u);
  ASSERT_TRUE(port.open());
  // Moving the origin one pixel right shifts the black and white pair, so pixel 0 now shows its
  // white half.
  port.setBrushOrigin(1, 0);
  port.fillRect(0, 0, 4, 1);
  port.close();
  EXPECT_EQ(pixelAt(target, 0, 0), 0xFFFFFFu);
}

TEST(StockIconCodes, OnlyOneToFiveGiveAnIcon) {
  // Codes 0 and 6 probe just outside the valid range on either side.
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(TIcon(code).isEmpty(), code < 1 || code > 5) << code;
  EXPECT_TRUE(TIcon().isEmpty());
}

}  // namespace
