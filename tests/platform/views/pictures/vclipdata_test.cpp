// Verifies clipboard access: format numbers and their MIME types, opening
// only for a main window and never twice, the bytes of each format kept
// exactly, and the frame an SVG picture gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vclipdata.h"

namespace {

// Sessions open only while a main window is set, and here a small bitmap serves as that window.
// The clipboard is shared by the whole process, so SetUp clears what an earlier test left there,
// and TearDown withdraws the pointer before window_ is destroyed.
class ClipboardAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    vSetClipboardWindow(&window_);
    QApplication::clipboard()->clear();
  }
  void TearDown() override { vSetClipboardWindow(nullptr); }
  VBitMap window_{4, 4, false};
};

TEST(ClipboardFormats, SameNameSameNumberAndDistinctTypes) {
  std::uint16_t a = vRegisterClipboardFormat("Konferra Formatted Data");
  // Registered formats are numbered from 0xC000 up, apart from the built-in ones such as CF_TEXT.
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(vRegisterClipboardFormat("konferra formatted data"), a);
  // Spaces become dashes in the MIME type, as the type checked below shows, so "a b" and "a-b"
  // would collide if nothing else kept them apart.
  std::uint16_t spaced = vRegisterClipboardFormat("a b");
  std::uint16_t dashed = vRegisterClipboardFormat("a-b");
  EXPECT_NE(spaced, dashed);
  EXPECT_NE(vClipboardMimeType(spaced), vClipboardMimeType(dashed));
  EXPECT_EQ(vClipboardMimeType(a), "application/x-konferra-formatted-data");
  EXPECT_EQ(vClipboardMimeType(CF_TEXT), "text/plain");
  // A number that was not registered has no type, and an empty name gets 0 instead of a number.
  EXPECT_EQ(vClipboardMimeType(0xFFFF), "");
  EXPECT_EQ(vRegisterClipboardFormat(""), 0);
}

TEST_F(ClipboardAccess, OpensOnlyForAMainWindowAndOnlyOnce) {
  {
    VClipboardSession first;
    EXPECT_TRUE(first.isOpen());
    // The first session is still open here, so the second stays closed. Leaving the block destroys
    // both and releases the clipboard, which lets the next one open.
    VClipboardSession second;
    EXPECT_FALSE(second.isOpen());
  }
  VClipboardSession again;
  EXPECT_TRUE(again.isOpen());
}

TEST_F(ClipboardAccess, WithoutAMainWindowNothingOpens) {
  // Undoes what SetUp did. The session object can still be used, but its calls report failure.
  vSetClipboardWindow(nullptr);
  VClipboardSession clip;
  EXPECT_FALSE(clip.isOpen());
  EXPECT_FALSE(clip.setData(CF_TEXT, "x"));
  EXPECT_FALSE(clip.isAvailable(CF_TEXT));
}

TEST_F(ClipboardAccess, RegisteredBytesAndTextArriveAsPut) {
  std::uint16_t format = vRegisterClipboardFormat(kObjectFormatName);
  // The explicit length lets the string hold a zero byte; built from the literal alone it would
  // end there.
  const std::string bytes("B\x63Thing\r\no\x01\x00\xFF", 12);
  {
    VClipboardSession clip;
    clip.empty();
    ASSERT_TRUE(clip.setData(format, std::string(bytes) + '\0'));
    // Text ends at its first zero, so of these 11 bytes only the first 6 come back. The registered
    // format above keeps even the zero added to its end.
    ASSERT_TRUE(clip.setData(CF_TEXT, std::string("h\xC3\xA9llo\0junk", 11)));
  }
  // Reading in a second session shows that the data outlives the one that put it.
  VClipboardSession clip;
  EXPECT_EQ(clip.data(format), std::string(bytes) + '\0');
  EXPECT_EQ(clip.data(CF_TEXT), "h\xC3\xA9llo");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "h\xC3\xA9llo");
}

TEST_F(ClipboardAccess, PuttingWithoutEmptyingKeepsTheOtherFormats) {
  // The text is put there through Qt, outside any session, and adding a format without calling
  // empty() must carry it over.
  QApplication::clipboard()->setText("kept");
  std::uint16_t format = vRegisterClipboardFormat("Test Data");
  {
    VClipboardSession clip;
    clip.setData(format, "abc");
  }
  {
    VClipboardSession clip;
    EXPECT_EQ(clip.data(CF_TEXT), "kept");
    EXPECT_EQ(clip.data(format), "abc");
    // Emptying shows at once within the session, and the next session confirms that the registered
    // format went too.
    clip.empty();
    EXPECT_FALSE(clip.isAvailable(CF_TEXT));
  }
  VClipboardSession clip;
  EXPECT_FALSE(clip.isAvailable(format));
}

TEST_F(ClipboardAccess, PicturesComeAsBlocksAndBitmaps) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  image.setPixel(2, 1, qRgb(200, 0, 0));
  QApplication::clipboard()->setImage(image);
  VClipboardSession clip;
  ASSERT_TRUE(clip.isAvailable(CF_DIB));
  EXPECT_FALSE(clip.isAvailable(CF_TEXT));
  // Only an image was put on the clipboard; the block is made from it, and decoding it again must
  // give the same pixels. Red 200 is 0xC8.
  std::vector<std::uint8_t> dib = clip.dib();
  QImage back = vDibToImage(dib.data(), dib.size());
  EXPECT_EQ(back.pixel(2, 1) & 0xFFFFFF, 0xC80000u);
  int w, h;
  // The target must exist before the copy, so the size is asked for first.
  ASSERT_TRUE(clip.bitmapSize(w, h));
  VBitMap into(w, h, false);
  ASSERT_TRUE(clip.copyBitmap(into));
  EXPECT_EQ(into.image()->pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
}

TEST(SvgFrame, AbsoluteSizesGiveHundredthsOfMillimetresAndBoxesARatio) {
  struct Case {
    const char* name;
    const char* svg;
    std::int32_t xExt, yExt;
  };
  // Absolute sizes count 96 pixels to the inch, so 96 gives 25.4 mm, or 2540. With only a box the
  // extents are negative and mean a ratio, the longer side being 1000: 30 by 60 gives -500 and
  // -1000. For 0.5 by 0.001 the short side comes to 2.
  Case cases[] = {
      {"millimetres", R"(<svg xmlns="http://www.w3.org/2000/svg" width="25.4mm" height="12.7mm"/>)", 2540, 1270},
      {"inches", R"(<svg width="1in" height="0.5in"/>)", 2540, 1270},
      {"CSS pixels", R"(<?xml version="1.0"?><svg width="96" height="48px"/>)", 2540, 1270},
      {"view box only", R"(<svg viewBox="0 0 200 100"/>)", -1000, -500},
      {"tiny view box keeps both sides", R"(<svg viewBox="0,0,0.5,0.001"/>)", -1000, -2},
      {"percentages use the box", R"(<svg width="100%" height="100%" viewBox="0 0 30 60"/>)", -500, -1000},
      {"nothing", R"(<svg/>)", 0, 0},
      {"not svg", R"(<html/>)", 0, 0},
      {"not xml", "garbage", 0, 0},
  };
  for (const auto& c : cases) {
    VMetaFilePict frame = vSvgFrame(c.svg);
    // The mapping mode is set even for input that is no SVG; only the zero extents tell that no
    // size was found.
    EXPECT_EQ(frame.mapMode, MM_ANISOTROPIC) << c.name;
    EXPECT_EQ(frame.xExt, c.xExt) << c.name;
    EXPECT_EQ(frame.yExt, c.yExt) << c.name;
  }
}

TEST_F(ClipboardAccess, SvgPlaysIntoABitmapStretched) {
  // The clipboard takes ownership in setMimeData, so the object is not deleted here.
  auto* mime = new QMimeData;
  mime->setData(
      "image/svg+xml",
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 1"><rect x="1" y="0" width="1" height="1" fill="#ff0000"/></svg>)");
  QApplication::clipboard()->setMimeData(mime);
  VClipboardSession clip;
  ASSERT_TRUE(clip.isAvailable(CF_METAFILEPICT));
  VBitMap into(40, 10, false);
  // The 2 by 1 box is stretched 20 times across and 10 times down, which puts the red square on
  // columns 20 to 39. With its ratio kept the picture would be only 20 wide, and column 35 would
  // not be red when centred or at the left.
  ASSERT_TRUE(clip.playMetaFile(into, 40, 10));
  EXPECT_EQ(into.image()->pixel(35, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(into.image()->pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
