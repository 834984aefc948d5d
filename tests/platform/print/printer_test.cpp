// Verifies the printer: the default printer from the win.ini device line
// and its failures, the document that the first open starts and the last
// close ends, pages ejected without an empty one at the end, and the port's device rectangle, mapping and
// empty clip on the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <filesystem>

#include "platform/print/vprinter.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"
#include "tests/platform/print/printfixture.h"

namespace {

using print_test::ErrorBoxes;
using print_test::PdfPrinterSetting;

TEST(Printer, TheDeviceLineNamesThePrinter) {
  struct Case {
    const char* line;
    bool connected;
    const char* box;  // the start of the error box, or none
  } cases[] = {
      {"Konferra PDF,PDF,%s", true, nullptr},
      {"Konferra PDF,PDF,   %s", true, nullptr},  // blanks after a comma
      {"lp0", false, "ERROR!: Unable to open printer on doc Report. "},
      {"No such printer,cups,lpt1:", false, "ERROR!: Unable to open printer on doc Report. "},
      {"Konferra PDF,PDF", false, "ERROR!: Unable to open printer on doc Report. "},
  };
  for (const Case& c : cases) {
    PdfPrinterSetting setting("printer");
    std::string line = c.line;
    if (auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, setting.pdf());
    setting.device(line);
    VPrinter printer("Report", false);
    EXPECT_EQ(printer.hasDC(), c.connected) << c.line;
    if (c.box) {
      ASSERT_EQ(ErrorBoxes::shown().size(), 1u) << c.line;
      EXPECT_EQ(ErrorBoxes::shown()[0], c.box);
    } else {
      EXPECT_TRUE(ErrorBoxes::shown().empty()) << c.line;
      int w, h;
      printer.getSize(w, h);
      EXPECT_GT(w, 2000) << "a page at 300 dots per inch";
      EXPECT_EQ(printer.resolutionX(), 300);
    }
  }
  // Without printer nothing is drawn and nothing is said.
  PdfPrinterSetting setting("printer");
  setting.device("lp0");
  VPrinter none("Report", false);
  ErrorBoxes::shown().clear();
  VPort port(&none);
  EXPECT_FALSE(port.open());
  EXPECT_FALSE(port.drawText(0, 0, "nothing"));
  int w = 1, h = 1;
  none.getSize(w, h);
  EXPECT_EQ(w + h, 0);
  EXPECT_TRUE(ErrorBoxes::shown().empty());
}

TEST(Printer, TwoPortsMakeOneDocumentThatEndsWithTheLast) {
  PdfPrinterSetting setting("printer");
  VPrinter printer("Two ports", false);
  VPort first(&printer), second(&printer);
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  EXPECT_EQ(printer.openCount(), 2);
  first.drawText(300, 300, "FirstPort");
  second.drawText(300, 600, "SecondPort");
  printer.newPage();
  second.drawText(300, 300, "PageTwo");
  printer.newPage();  // the last page's end makes no empty page
  first.close();
  EXPECT_EQ(printer.openCount(), 1) << "the document goes on";
  second.close();
  EXPECT_EQ(printer.openCount(), 0);
  std::vector<std::string> pages = pdfread::pages(setting.pdf());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("FirstPort"), std::string::npos);
  EXPECT_NE(pages[0].find("SecondPort"), std::string::npos);
  EXPECT_NE(pages[1].find("PageTwo"), std::string::npos);
}

TEST(Printer, ADocumentThatCannotStartSaysSo) {
  PdfPrinterSetting setting("printer");
  setting.device("Konferra PDF,PDF," + setting.dirs.file("no/such/folder/out.pdf"));
  VPrinter printer("Lost", false);
  ASSERT_TRUE(printer.hasDC());
  VPort port(&printer);
  EXPECT_FALSE(port.open());
  EXPECT_EQ(printer.openCount(), 0);
  ASSERT_EQ(ErrorBoxes::shown().size(), 1u);
  EXPECT_EQ(ErrorBoxes::shown()[0], "ERROR!: Print Error -1 on document Lost.");
}

// A page that prints onto an image, to see what the clip lets through.
class PageImage : public VDisplay {
 public:
  PageImage() : image(2400, 3000, QImage::Format_RGB32) { image.fill(Qt::white); }
  QPaintDevice* beginPaint() override { return &image; }
  const QPaintDevice* device() const override { return &image; }
  bool isPrinter() const override { return true; }
  // Whether anything but white is in the box.
  bool inked(int x, int y, int width, int height) const {
    for (int j = y; j < y + height; ++j)
      for (int i = x; i < x + width; ++i)
        if ((image.pixel(i, j) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  }
  QImage image;
};

TEST(Printer, TheMappingMovesAndCutsAndAnEmptyClipDrawsNothing) {
  PageImage page;
  VPort port(&page);
  VBrush black(0);
  port.brush(&black);
  ASSERT_TRUE(port.open());
  port.setDeviceRect(600, 900, 1200, 300);
  port.mapping(true);
  port.fillRect(0, 0, 50, 50);       // at the rectangle's corner
  port.fillRect(100, 250, 50, 200);  // crosses its foot
  port.mapping(false);
  port.fillRect(0, 0, 50, 50);  // the device's corner
  port.clipNothing(true);
  port.fillRect(0, 2000, 50, 50);  // hidden
  port.clipNothing(false);
  port.fillRect(0, 2500, 50, 50);  // shown again
  port.close();
  EXPECT_TRUE(page.inked(600, 900, 50, 50));
  EXPECT_TRUE(page.inked(0, 0, 50, 50));
  EXPECT_TRUE(page.inked(700, 1150, 50, 50));
  EXPECT_FALSE(page.inked(700, 1200, 50, 250)) << "cut at the rectangle's foot";
  EXPECT_FALSE(page.inked(0, 2000, 50, 50));
  EXPECT_TRUE(page.inked(0, 2500, 50, 50));
}

}  // namespace
