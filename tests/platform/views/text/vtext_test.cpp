// Verifies the text services the editors use: which family stands for a
// face name, that measured pieces of a text add up to the whole, the
// resolution a screen and a printer report, and that a character the font
// lacks still takes room.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/text/vfontfaces.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/text/vportmeasure.h"

namespace {

class ImageDisplay : public VDisplay {
 public:
  ImageDisplay(int dpi, bool printer) : image_(200, 100, QImage::Format_RGB32), printer_(printer) {
    image_.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image_.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  }
  QPaintDevice* beginPaint() override { return &image_; }
  const QPaintDevice* device() const override { return &image_; }
  bool isPrinter() const override { return printer_; }

 private:
  QImage image_;
  bool printer_;
};

TEST(FontFaces, TheProgramsFacesHaveTheirStandIns) {
  struct Case {
    const char* face;
    const char* family;
    bool bold;
  } cases[] = {
      {"System", "DejaVu Sans", true},      {"SYSTEM", "DejaVu Sans", true},
      {"Helv", "DejaVu Sans", false},       {"arial", "DejaVu Sans", false},
      {"Courier", "DejaVu Sans Mono", false}, {"DejaVu Serif", "DejaVu Serif", false},
      {"No Such Face 123", "DejaVu Sans", false}, {"", "DejaVu Sans", false},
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
  const std::string text = "Hello world, AVAWAY To 1234 iiill WWW \xC3\xA4\xC3\xB6 ...";
  for (bool bold : {false, true}) {
    for (int pixels : {11, 16, 21}) {
      VFont font("Arial", pixels, bold, !bold);
      measure.setFont(&font);
      int whole = measure.extent(text);
      for (std::size_t cut = 1; cut < text.size(); ++cut) {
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
  measure.wrappedBounds("one two three four", measure.extent("one two "), w, h);
  EXPECT_GE(h, 2 * measure.textHeight());
}

}  // namespace
