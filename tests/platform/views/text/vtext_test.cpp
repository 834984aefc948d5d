// Verifies the text services the editors use: which family stands for a
// face name, that measured pieces of a text add up to the whole, the
// resolution a screen and a printer report, that a character the font
// lacks still takes room, and that Chinese, Japanese, Korean and emoji
// characters are drawn from fonts that have them, inside the width
// measured for them, on ports, in boxed text and on canvases alike.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vcanvas.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/text/vfontfaces.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/text/vportmeasure.h"

namespace {

// Draws into a 200 by 100 pixel image in memory, so a test can measure text with a VPortMeasure on
// a VPort and then read back the pixels that were painted. inkOf reduces such an image to the
// columns holding ink and whether there is colour in it, and the drawing tests compare that with
// the measured width. A new QImage has undefined pixels, so the tests that read ink fill it with
// white first. The display is declared before the port and the measure built on it and so is
// destroyed after them. The remaining tests use measurements alone, or just the choice of family.
class ImageDisplay : public VDisplay {
 public:
  ImageDisplay(int dpi, bool printer) : image_(200, 100, QImage::Format_RGB32), printer_(printer) {
    // QImage keeps its resolution in dots per metre, so the dpi is divided by 0.0254 and rounded:
    // 96 dpi gives 3779.53, stored as 3780, and 300 dpi gives 11811.
    image_.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image_.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  }
  QPaintDevice* beginPaint() override { return &image_; }
  const QPaintDevice* device() const override { return &image_; }
  bool isPrinter() const override { return printer_; }
  QImage& image() { return image_; }

 private:
  QImage image_;
  bool printer_;
};

// Face names are matched without regard to case, and an unknown or empty name falls back to plain
// DejaVu Sans. System is the one face here that asks for bold by itself.
TEST(FontFaces, TheProgramsFacesHaveTheirStandIns) {
  struct Case {
    const char* face;
    const char* family;
    bool bold;
  } cases[] = {
      {"System", "DejaVu Sans", true},
      {"SYSTEM", "DejaVu Sans", true},
      {"Helv", "DejaVu Sans", false},
      {"arial", "DejaVu Sans", false},
      {"Courier", "DejaVu Sans Mono", false},
      {"DejaVu Serif", "DejaVu Serif", false},
      {"No Such Face 123", "DejaVu Sans", false},
      {"", "DejaVu Sans", false},
  };
  for (const auto& c : cases) {
    VFaceChoice choice = vFaceFamily(c.face);
    EXPECT_EQ(choice.family, c.family) << c.face;
    EXPECT_EQ(choice.bold, c.bold) << c.face;
  }
}

TEST(PortMeasure, PiecesAddUpToTheWhole) {
  ImageDisplay display(96, false);
  VPort port(&display);
  VPortMeasure measure(port);
  // AVAWAY and To hold letter pairs that kerning would pull together. A cut between them would
  // then change the sum, so the test holds only if widths add up character by character.
  const std::string text = "Hello world, AVAWAY To 1234 iiill WWW \xC3\xA4\xC3\xB6 ...";
  for (bool bold : {false, true}) {
    for (int pixels : {11, 16, 21}) {
      VFont font("Arial", pixels, bold, !bold);
      measure.setFont(&font);
      int whole = measure.extent(text);
      for (std::size_t cut = 1; cut < text.size(); ++cut) {
        // UTF-8 continuation bytes have the form 10xxxxxx. For the bytes C3 A4 a cut before C3 is
        // tried, while one before A4 is skipped, since it would leave two broken halves that
        // measure differently.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;  // inside a character
        EXPECT_EQ(measure.extent(text.substr(0, cut)) + measure.extent(text.substr(cut)), whole)
            << pixels << (bold ? " bold" : "") << " cut at " << cut;
      }
      EXPECT_GT(measure.ascent(), 0);
      EXPECT_GE(measure.lineHeight(), measure.textHeight());
      EXPECT_EQ(measure.dotWidth(), measure.extent("."));
    }
  }
}

// The screen's image is set to 150 dpi on purpose: the measure must still answer 96 for it, while
// the printer's 300 comes through unchanged.
TEST(PortMeasure, ScreensCountNinetySixDotsAndPrintersTheirOwn) {
  ImageDisplay screen(150, false), printer(300, true);
  VPort onScreen(&screen), onPrinter(&printer);
  VPortMeasure s(onScreen), p(onPrinter);
  EXPECT_EQ(s.dpiX(), 96);
  EXPECT_EQ(s.dpiY(), 96);
  EXPECT_EQ(s.device(), VTextMeasure::Device::kScreen);
  EXPECT_EQ(p.dpiX(), 300);
  EXPECT_EQ(p.dpiY(), 300);
  EXPECT_EQ(p.device(), VTextMeasure::Device::kPrinter);
  EXPECT_EQ(onPrinter.deviceCaps().logPixelsX, 300) << "the port answers as the printer too";
}

TEST(PortMeasure, ACharacterTheFontLacksStillTakesRoom) {
  ImageDisplay display(96, false);
  VPort port(&display);
  VPortMeasure measure(port);
  VFont font("System", 16);
  measure.setFont(&font);
  // A Han character and a byte that is no UTF-8 at all.
  EXPECT_GT(measure.extent("\xE6\xBC\xA2"), 0);
  EXPECT_GT(measure.extent("\xFF"), 0);
  int w, h;
  // The limit is exactly the width of the first two words, so the other two need at least one more
  // line. The height is checked as a minimum because they may not fit on one line together.
  measure.wrappedBounds("one two three four", measure.extent("one two "), w, h);
  EXPECT_GE(h, 2 * measure.textHeight());
}

// The columns of the image that hold anything but white.
struct Ink {
  int left = -1, right = -1;  // right: one past the last inked column
  bool coloured = false;      // a pixel that is not a shade of grey
};

// Walks the columns from left to right: the first inked one fixes left, and each later one moves
// right along. Ink in columns 12 to 20 gives left 12 and right 21, so right minus left is the
// width. A blank image leaves both at -1.
Ink inkOf(const QImage& image) {
  Ink ink;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      QRgb p = image.pixel(x, y);
      // The mask drops the alpha byte, so only red, green and blue decide whether a pixel is
      // white.
      if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
      if (ink.left < 0) ink.left = x;
      ink.right = x + 1;
      // Once set, the flag stays set. Smoothed edges of black text have equal red, green and blue
      // and so do not count as colour.
      ink.coloured = ink.coloured || qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
    }
  }
  return ink;
}

TEST(PortMeasure, CharactersTheFaceLacksComeFromFontsThatHaveThemAtTheirMeasuredWidth) {
  struct Case {
    const char* face;
    int pixels;
    bool bold;
  } cases[] = {{"Arial", 13, false}, {"System", 16, false}, {"Courier", 13, false}, {"Arial", 21, true}};
  // Han, kana, hangul and emoji that DejaVu lacks, each drawn alone.
  const std::string characters[] = {"日", "本", "あ", "ア", "한", "국", "👍", "🌹"};
  for (const Case& c : cases) {
    const std::string name = std::string(c.face) + " " + std::to_string(c.pixels) + (c.bold ? " bold" : "");
    VFont font(c.face, c.pixels, c.bold, false);
    std::vector<QImage> drawn;
    std::string all;
    int sum = 0;
    for (const std::string& character : characters) {
      // Each character gets an image of its own, so the ink found belongs to it alone and the
      // pictures can be compared with one another afterwards.
      ImageDisplay display(96, false);
      display.image().fill(Qt::white);
      VPort port(&display);
      port.font(&font);
      VPortMeasure measure(port);
      // The font is given to both the port and the measure: the first draws with it, the second
      // measures with it, and the comparison means something only if they agree.
      measure.setFont(&font);
      const int width = measure.extent(character);
      ASSERT_TRUE(port.drawText(10, 10, character));
      const Ink ink = inkOf(display.image());
      // Rules out a zero or sliver width. At 13 pixels the bound is 6, so the character must
      // measure at least 7.
      EXPECT_GT(width, c.pixels / 2) << name << " " << character;
      // Stops the test here on a blank image, because the -1 columns would make the edge checks
      // below meaningless.
      ASSERT_GE(ink.left, 0) << name << " " << character << " draws something";
      EXPECT_GE(ink.left, 10) << name << " " << character;
      // The text starts at x 10 and right is one past the last inked column, so ink that exactly
      // fills the measured width still passes.
      EXPECT_LE(ink.right, 10 + width) << name << " " << character << " inside the width measured";
      EXPECT_GT(ink.right - ink.left, width / 2) << name << " " << character << " fills its width";
      // The two emoji take four bytes in UTF-8 and the Han, kana and hangul characters three, so
      // the length tells them apart.
      const bool emoji = character.size() == 4;
      EXPECT_EQ(ink.coloured, emoji) << name << " " << character << ": emoji in colour, the rest in black";
      drawn.push_back(display.image());
      all += character;
      sum += width;
    }
    // The face's own replacement glyph would look the same for any two.
    for (std::size_t i = 0; i < drawn.size(); ++i)
      for (std::size_t j = i + 1; j < drawn.size(); ++j)
        EXPECT_NE(drawn[i], drawn[j]) << name << ": " << characters[i] << " looks like " << characters[j];
    ImageDisplay display(96, false);
    VPort port(&display);
    VPortMeasure measure(port);
    measure.setFont(&font);
    EXPECT_EQ(measure.extent(all), sum) << name << ": pieces add up to the whole";
    // Letters on both sides make the text change fonts twice, and neither change may add or lose
    // width.
    EXPECT_EQ(measure.extent("Ab" + all + "yz"), measure.extent("Ab") + sum + measure.extent("yz")) << name;
  }
}

TEST(BoxedText, CaptionsAndPanelsDrawCharactersTheirFamilyLacks) {
  // The captions' boxed text and the panels' canvas, each drawing one
  // character into a fresh image.
  struct Drawer {
    const char* name;
    std::function<void(ImageDisplay&, const std::string&)> draw;
    // Left empty for the boxed text, in which case the check of the right edge is skipped.
    std::function<int(const std::string&)> width;
  } drawers[] = {
      {"boxed text",
       [](ImageDisplay& d, const std::string& text) {
         VFont font("DejaVu Sans", 13);
         vDrawTextBox(&d, 10, 10, 100, 40, text, &font, 0, kTextNoPrefix);
       },
       nullptr},
      {"canvas",
       [](ImageDisplay& d, const std::string& text) {
         // The painter lives only for this call, so it has finished with the image before the test
         // reads the pixels.
         QPainter painter(&d.image());
         VCanvas canvas(painter);
         VTypeface face;
         canvas.drawText(10, 10, 100, 40, VString(text), 0, &face, VCanvas::kNoPrefix);
       },
       [](const std::string& text) {
         VTypeface face;
         return VCanvas::textWidth(&face, VString(text));
       }},
  };
  const std::string characters[] = {"日", "本", "한", "국", "🌹"};
  for (const Drawer& d : drawers) {
    std::vector<QImage> drawn;
    for (const std::string& character : characters) {
      ImageDisplay display(96, false);
      display.image().fill(Qt::white);
      d.draw(display, character);
      const Ink ink = inkOf(display.image());
      ASSERT_GE(ink.left, 0) << d.name << " " << character;
      if (d.width) {
        EXPECT_LE(ink.right, 10 + d.width(character)) << d.name << " " << character;
      }
      drawn.push_back(display.image());
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
      for (std::size_t j = i + 1; j < drawn.size(); ++j)
        EXPECT_NE(drawn[i], drawn[j]) << d.name << ": " << characters[i] << " looks like " << characters[j];
  }
}

}  // namespace
