// Verifies the clipboard's program side: the text fallback for a missing
// format, the exact-name test of holds, isEmpty with only a picture,
// objects that come back equal, pictures from the clipboard's image and
// SVG, and the metafile size arithmetic on given devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "foundation/pictures/tbitmap.h"
#include "foundation/thandle.h"
#include "foundation/pictures/vclipboard.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/core/vstring.h"

namespace {

// Classes whose names differ from an archived one only at the end or in case.
class TBit : public VObject {
  V_CLASS(TBit);
};
// "TBit" is the beginning of "TBitMap", so a comparison that stops at the shorter name would
// confuse the two.
V_REGISTER(TBit, "TBit", vCreate<TBit>, &VObject::classRecord());
class LowerCase : public VObject {
  V_CLASS(LowerCase);
};
// Registered under a name other than its C++ one: "tbitmap" equals "TBitMap" when case is ignored.
V_REGISTER(LowerCase, "tbitmap", vCreate<LowerCase>, &VObject::classRecord());

class Clipboard : public ::testing::Test {
 protected:
  // The application clipboard is shared by all tests, so it is cleared here to keep one test's
  // content from reaching the next.
  void SetUp() override {
    vSetClipboardWindow(&window_);
    QApplication::clipboard()->clear();
  }
  void TearDown() override { vSetClipboardWindow(nullptr); }
  VBitMap window_{4, 4, false};
  VClipBoard clipboard;
};

// Asks for each format while only text is present and expects a VString every time. The class is
// compared exactly through isA, not by kind. Once the text is gone too, get returns null.
TEST_F(Clipboard, MissingFormatsFallBackToText) {
  QApplication::clipboard()->setText("plain words");
  for (std::uint16_t format : {std::uint16_t{0}, std::uint16_t{CF_TEXT}, std::uint16_t{CF_DIB},
                               std::uint16_t{CF_BITMAP}, std::uint16_t{CF_METAFILEPICT}}) {
    auto object = clipboard.get(format);
    ASSERT_TRUE(object) << format;
    ASSERT_EQ(object->isA(), &VString::classRecord()) << format;
    EXPECT_EQ(static_cast<VString&>(*object).str(), "plain words") << format;
  }
  QApplication::clipboard()->clear();
  EXPECT_FALSE(clipboard.get(0));
}

TEST_F(Clipboard, ObjectsComeBackEqualAndTheDataIsOneArchivedRecord) {
  // The fields include a negative number and the largest 32-bit one, so a lost sign or a narrowed
  // field would show up in the comparison below.
  TSHandle handle(5, 1, -2, 0x7FFFFFFF);
  ASSERT_TRUE(clipboard.put(&handle, 10, true, 0));
  {
    // The block ends this session before the next call to get.
    VClipboardSession clip;
    auto data = clip.data(VClipBoard::objectFormat());
    ASSERT_TRUE(data);
    // Twelve characters are 2 for "Bc", 8 for the class name and 2 for the line end.
    EXPECT_EQ(data->substr(0, 12),
              "Bc"
              "TSHandle\r\n");
    EXPECT_EQ(data->back(), '\0');
  }
  auto back = clipboard.get(0);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isEqual(&handle));
  EXPECT_FALSE(clipboard.isEmpty());
}

TEST_F(Clipboard, StringsGoAsText) {
  VString text("to paste");
  ASSERT_TRUE(clipboard.put(&text, 0, true, 0));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "to paste");
  // A string is found by its class although it was put on the clipboard as plain text.
  EXPECT_TRUE(clipboard.holds(VString::classRecord()));
  EXPECT_FALSE(clipboard.holds(TBitMap::classRecord()));
}

// Tests the name in both directions. With a TBitMap archived, the shorter "TBit" and the
// lower-case name must fail; with a TBit archived, the longer "TBitMap" must fail.
TEST_F(Clipboard, HoldsWantsTheArchivedClassNameExactly) {
  TBitMap picture(2, 2, false);
  ASSERT_TRUE(clipboard.put(&picture, 0, true, 0));
  struct Case {
    const VClass* c;
    bool holds;
  };
  Case cases[] = {{&TBitMap::classRecord(), true},
                  {&TBit::classRecord(), false},
                  {&LowerCase::classRecord(), false},
                  {&VBitMap::classRecord(), false},
                  {&VString::classRecord(), false}};
  for (const auto& c : cases) EXPECT_EQ(clipboard.holds(*c.c), c.holds) << c.c->name();
  TBit bit;
  ASSERT_TRUE(clipboard.put(&bit, 0, true, 0));
  EXPECT_FALSE(clipboard.holds(TBitMap::classRecord())) << "the archived name is only a beginning";
  EXPECT_TRUE(clipboard.holds(TBit::classRecord()));
}

// isEmpty answers true with just an image there, yet get still delivers that image as CF_DIB and
// CF_BITMAP. A caller looking for pictures therefore cannot rely on isEmpty.
TEST_F(Clipboard, OnlyAPictureCountsAsEmpty) {
  QImage image(3, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QApplication::clipboard()->setImage(image);
  EXPECT_TRUE(clipboard.isEmpty());
  EXPECT_FALSE(clipboard.holds(VString::classRecord()));
  auto dib = clipboard.get(CF_DIB);
  ASSERT_TRUE(dib && dib->isKindOf(TBitMap::classRecord()));
  auto& fromDib = static_cast<TBitMap&>(*dib);
  EXPECT_TRUE(fromDib.hasDIB());
  // The mask drops the alpha byte, so only red, green and blue are compared. Pixel (2, 2) is the
  // far corner of the 3 by 3 image.
  EXPECT_EQ(fromDib.image()->pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  auto bitmap = clipboard.get(CF_BITMAP);
  ASSERT_TRUE(bitmap && bitmap->isKindOf(TBitMap::classRecord()));
  int w, h;
  static_cast<TBitMap&>(*bitmap).getSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 3);
}

TEST_F(Clipboard, UnknownClassesAndAMissingWindowGiveNothing) {
  {
    VClipboardSession clip;
    clip.empty();
    // The record has the shape of an archived object, but its class name is not one registered
    // here, so get has no class to create and returns null.
    clip.setData(VClipBoard::objectFormat(), std::string("Bc"
                                                         "NoSuchClass\r\no\0",
                                                         16));
  }
  EXPECT_FALSE(clipboard.get(0));
  EXPECT_FALSE(clipboard.holds(TBitMap::classRecord()));
  // From here there is no clipboard window. Each call must report failure in its own way: put and
  // empty return false, get returns null, and isEmpty returns true even though the clipboard was
  // filled above.
  vSetClipboardWindow(nullptr);
  VString text("x");
  EXPECT_FALSE(clipboard.put(&text, 0, true, 0));
  EXPECT_FALSE(clipboard.get(0));
  EXPECT_TRUE(clipboard.isEmpty());
  EXPECT_FALSE(clipboard.empty());
}

TEST_F(Clipboard, EmptyClearsEverything) {
  QApplication::clipboard()->setText("x");
  ASSERT_TRUE(clipboard.empty());
  EXPECT_TRUE(clipboard.isEmpty());
}

// 25.4 mm is one inch, so the width is 96 pixels at 96 dots per inch, and 12.7 mm gives 48. The
// blue rectangle fills the left unit of a view box two units wide, which is pixels 0 to 47: x = 10
// is blue, x = 80 shows the white background.
TEST_F(Clipboard, SvgBecomesAPictureOfItsPhysicalSize) {
  auto* mime = new QMimeData;
  mime->setData("image/svg+xml",
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="25.4mm" height="12.7mm" viewBox="0 0 2 1">)"
                R"(<rect x="0" y="0" width="1" height="1" fill="#0000ff"/></svg>)");
  // The clipboard takes ownership of the mime object, so the test must not delete it.
  QApplication::clipboard()->setMimeData(mime);
  auto object = clipboard.get(CF_METAFILEPICT);
  ASSERT_TRUE(object && object->isKindOf(TBitMap::classRecord()));
  auto& picture = static_cast<TBitMap&>(*object);
  int w, h;
  picture.getSize(w, h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(picture.image()->pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(picture.image()->pixel(80, 10) & 0xFFFFFF, 0xFFFFFFu) << "cleared before playing";
}

TEST(MetafileSize, TheSizeArithmetic) {
  VDeviceCaps screen;  // 96 dots per inch, 1024 × 768 pixels on 320 × 240 mm
  screen.logPixelsX = screen.logPixelsY = 96;
  screen.horzRes = 1024;
  screen.vertRes = 768;
  screen.horzSize = 320;
  screen.vertSize = 240;
  struct Case {
    const char* name;
    VMetaFilePict picture;
    int width, height;
  };
  // Each picture is a mapping mode and two extents. 2540 hundredths of a millimetre are one inch,
  // hence 96 pixels. Negative extents give just a ratio: -200 to -100 is 2 to 1, as is 76 to 38. A
  // zero extent, mixed signs or MM_TEXT gives the 64 by 64 default. The cap acts on one side
  // alone: the huge width becomes 8192 while the height stays 96.
  Case cases[] = {
      {"hundredths of a millimetre", {MM_ANISOTROPIC, 2540, 1270}, 96, 48},
      {"aspect ratio fitted to 64 x 64", {MM_ANISOTROPIC, -200, -100}, 76, 38},
      {"isotropic like anisotropic", {MM_ISOTROPIC, 2540, 2540}, 96, 96},
      {"no extent", {MM_ANISOTROPIC, 0, 0}, 64, 64},
      {"device pixels", {MM_TEXT, 500, 500}, 64, 64},
      {"tenths of a millimetre", {MM_LOMETRIC, 0, 0}, 20, 20},
      {"one extent without the other", {MM_ANISOTROPIC, -200, 0}, 64, 64},
      {"extents of mixed signs", {MM_ANISOTROPIC, 2540, -1270}, 64, 64},
      {"an absurd size is capped", {MM_ANISOTROPIC, 0x7FFFFFFF, 2540}, 8192, 96},
  };
  for (const auto& c : cases) {
    int w, h;
    metafilePictureSize(c.picture, screen, w, h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
  // The same picture gave 76 by 38 on the intact screen; with no horizontal pixels the width has
  // to be the default 64.
  VDeviceCaps broken = screen;
  broken.horzRes = 0;
  int w, h;
  metafilePictureSize({MM_ANISOTROPIC, -200, -100}, broken, w, h);
  EXPECT_EQ(w, 64) << "a device without pixels divides by nothing";
}

}  // namespace
