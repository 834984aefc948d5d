// Verifies text formats: which fields make two formats equal, the clamping
// of width and indent on copying, and the stored form (text lines inside
// any archive, read back without clamping).
#include "foundation/tedittextformat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/thandle.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

namespace {

using namespace std::string_literals;

// After the defaults are checked, three fields are changed and reset must bring them back.
TEST(TEditTextFormat, DefaultsAndReset) {
  TEditTextFormat format;
  EXPECT_EQ(format.face.str(), "System");
  EXPECT_EQ(format.size, 12);
  EXPECT_EQ(format.style, 0);
  EXPECT_EQ(format.textColour, 0);
  EXPECT_EQ(format.background, -1);
  EXPECT_EQ(format.indent, 0);
  EXPECT_EQ(format.width, 32000);
  format.face = "Arial";
  format.size = 30;
  format.width = 100;
  format.reset();
  EXPECT_EQ(format.face.str(), "System");
  EXPECT_EQ(format.size, 12);
  EXPECT_EQ(format.width, 32000);
}

// Each case changes one field of a default format, so the outcome can be put down to that field.
// Both directions are compared, since equality must not depend on which format is asked. Another
// class or a null pointer is simply unequal.
TEST(TEditTextFormat, EqualityIgnoresWidthIndentAndFaceCase) {
  struct Case {
    const char* name;
    std::function<void(TEditTextFormat&)> change;
    bool equal;
  } cases[] = {
      {"unchanged", [](TEditTextFormat&) {}, true},
      {"width", [](TEditTextFormat& f) { f.width = 400; }, true},
      {"indent", [](TEditTextFormat& f) { f.indent = 20; }, true},
      {"face case", [](TEditTextFormat& f) { f.face = "SYSTEM"; }, true},
      {"face", [](TEditTextFormat& f) { f.face = "Arial"; }, false},
      {"size", [](TEditTextFormat& f) { f.size = 10; }, false},
      {"style", [](TEditTextFormat& f) { f.style = TEditTextFormat::kBold; }, false},
      {"text colour", [](TEditTextFormat& f) { f.textColour = 0xFF; }, false},
      {"background", [](TEditTextFormat& f) { f.background = 0xFFFFFF00; }, false},
  };
  for (const auto& c : cases) {
    TEditTextFormat plain, changed;
    c.change(changed);
    EXPECT_EQ(plain.isEqual(&changed), c.equal) << c.name;
    EXPECT_EQ(changed.isEqual(&plain), c.equal) << c.name;
  }
  THandle other;
  EXPECT_FALSE(TEditTextFormat().isEqual(&other));
  EXPECT_FALSE(TEditTextFormat().isEqual(nullptr));
}

// Width is brought into 32 to 32000 first, then indent into 0 to 32000 minus that width. For 30000
// and 5000 the limit is 2000, so the indent becomes 2000. The order matters: width 32767 taken
// unclamped would give a limit of -767, while the clamped 32000 gives 0.
TEST(TEditTextFormat, CopyingClampsWidthThenIndent) {
  struct Case {
    std::int16_t width, indent;
    std::int16_t wantWidth, wantIndent;
  } cases[] = {
      {10, 0, 32, 0},         {32767, 0, 32000, 0}, {-5, 0, 32, 0}, {500, -5, 500, 0}, {30000, 5000, 30000, 2000},
      {32, 31968, 32, 31968}, {32000, 1, 32000, 0},
  };
  for (const auto& c : cases) {
    TEditTextFormat from;
    from.width = c.width;
    from.indent = c.indent;
    from.face = "Courier";
    from.size = 9;
    from.style = TEditTextFormat::kItalic | TEditTextFormat::kUnderline;
    from.textColour = 0x123456;
    from.background = 0x00FFFFFF;
    // The copy constructor and assignment must clamp alike, so both results go through the same
    // checks. The remaining fields have to arrive unchanged.
    TEditTextFormat copied(from), assigned;
    assigned = from;
    for (const TEditTextFormat* to : {&copied, &assigned}) {
      EXPECT_EQ(to->width, c.wantWidth) << c.width << "/" << c.indent;
      EXPECT_EQ(to->indent, c.wantIndent) << c.width << "/" << c.indent;
      EXPECT_EQ(to->face.str(), "Courier");
      EXPECT_EQ(to->size, 9);
      EXPECT_EQ(to->style, TEditTextFormat::kItalic | TEditTextFormat::kUnderline);
      EXPECT_EQ(to->textColour, 0x123456);
      EXPECT_EQ(to->background, 0x00FFFFFF);
    }
  }
}

// A source of another class, or none, makes copyFrom return false before it touches any field: the
// size stays 20.
TEST(TEditTextFormat, CopyingFromAnotherClassChangesNothing) {
  TEditTextFormat format;
  format.size = 20;
  THandle handle(1, 2, 3);
  EXPECT_FALSE(format.copyFrom(&handle));
  EXPECT_FALSE(format.copyFrom(nullptr));
  EXPECT_EQ(format.size, 20);
}

TEST(TEditTextFormat, StoredAsTextLinesInsideABinaryArchive) {
  TEditTextFormat format;
  // Kept as a signed 32-bit number, so this is stored as -256.
  format.background = 0xFFFFFF00;
  format.size = 10;
  format.textColour = 255;
  // Both this indent and the width 10 lie outside the ranges used for copying, which would turn
  // them into 0 and 32. Seeing them in the stored text shows that writing does not clamp.
  format.indent = -5;
  format.width = 10;
  format.style = TEditTextFormat::kBold;
  format.face = "Arial";
  VArchiver a;
  a.putObject(&format);
  EXPECT_FALSE(a.isText()) << "the archive's own mode comes back";
  // The lines after the header are background, size, text colour, indent, width and style,
  // followed by the face as a string object of its own. Existing archives depend on this order.
  EXPECT_EQ(std::string(a.buffer().begin(), a.buffer().end()),
            "BcTEditTextFormat\r\no0\r\n-256\r\n10\r\n255\r\n-5\r\n10\r\n1\r\n"
            "AcVString\r\no5\r\nArial\0"s);

  // Writing left the archive's position at the end, so it must go back to the start before
  // reading.
  a.rewind();
  std::unique_ptr<TEditTextFormat> back = takeObjectOf<TEditTextFormat>(a);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&format));
  // isEqual ignores indent and width, so they need checks of their own.
  EXPECT_EQ(back->indent, -5) << "no clamping on reading";
  EXPECT_EQ(back->width, 10);
  EXPECT_EQ(back->background, static_cast<std::int32_t>(0xFFFFFF00));
}

// Keeping the low 16 bits turns 65548, which is 65536 + 12, into 12, and 65537 into 1. Saturating
// turns 65535 into 32767 and -40000 into -32768; cut to 16 bits, they would have become -1 and
// 25536.
TEST(TEditTextFormat, NarrowsStoredFieldsAndReadsAMissingFaceAsEmpty) {
  // Size and style keep their low 16 bits; width and indent saturate, so
  // a wide stored width stays wide and a far negative indent stays
  // negative instead of wrapping round.
  struct Case {
    const char *size, *indent, *width, *style;
    std::int16_t wantSize, wantIndent, wantWidth, wantStyle;
  } cases[] = {
      {"65548", "-1", "65535", "-1", 12, -1, 32767, -1},
      {"12", "-40000", "40000", "16", 12, -32768, 32767, 16},
      {"12", "70000", "-70000", "65537", 12, 32767, -32768, 1},
  };
  for (const auto& c : cases) {
    // Uses the same field order as writing, with background -1 and text colour 0 held fixed. The
    // final 0 stands where the face object would be, and the face then reads as empty.
    std::string image = "AcTEditTextFormat\r\no7\r\n-1\r\n"s + c.size + "\r\n0\r\n" + c.indent + "\r\n" + c.width +
                        "\r\n" + c.style + "\r\n0";
    VArchiver a;
    a.assign(image.data(), image.size());
    std::unique_ptr<TEditTextFormat> back = takeObjectOf<TEditTextFormat>(a);
    ASSERT_NE(back, nullptr) << c.width;
    EXPECT_EQ(back->size, c.wantSize) << c.size;
    EXPECT_EQ(back->indent, c.wantIndent) << c.indent;
    EXPECT_EQ(back->width, c.wantWidth) << c.width;
    EXPECT_EQ(back->style, c.wantStyle) << c.style;
    EXPECT_TRUE(back->face.isEmpty());
    // Copying such a format brings both back into their ranges.
    TEditTextFormat copied(*back);
    EXPECT_GE(copied.width, 32);
    EXPECT_LE(copied.width, 32000);
    EXPECT_GE(copied.indent, 0);
    // Indent and width together must not exceed 32000 after a copy.
    EXPECT_LE(copied.indent, 32000 - copied.width);
  }
}

}  // namespace
