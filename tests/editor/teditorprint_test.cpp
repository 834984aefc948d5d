// Verifies printing a range page by page onto a page image at 300 dots per
// inch: pictures at their printed size, every line whole on one page and
// none lost or repeated between pages, a short document done in one call,
// a range that stops at its end, the window showing only its
// background while printing runs, the window's layout left as it was
// by a page laid out on its own, and Chinese, Japanese and Korean text
// that a PDF printer keeps as text. Saves the first page as
// editor-print-page1.png.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "tests/editor/editorfixture.h"
#include "tests/platform/print/printfixture.h"
#include "platform/print/vprinter.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"

namespace {

QRgb rgb(QRgb pixel) { return pixel & 0xFFFFFF; }

// A page of a printer that prints onto an image.
class PageImage : public VDisplay {
 public:
  PageImage(int width, int height) : image(width, height, QImage::Format_RGB32) {
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811);  // 300 dots per inch
    image.setDotsPerMeterY(11811);
  }
  QPaintDevice* beginPaint() override { return &image; }
  const QPaintDevice* device() const override { return &image; }
  bool isPrinter() const override { return true; }
  QImage image;
};

constexpr int kPageWidth = 1200, kPageHeight = 900;

struct Printing {
  Printing() : editor(&owner, 0, 0, 400, 200, false, TEditor::kVerticalScrollBar) {
    editor.setCallbacks(owner.callbacks());
  }
  // Prints the range page after page; the y each page reached.
  std::vector<int> printAll(std::vector<QImage>& pages, const TEditPosition* from = nullptr,
                            const TEditPosition* to = nullptr) {
    std::vector<int> reached;
    std::unique_ptr<TEditPosition> start = from ? std::make_unique<TEditPosition>(*from) : nullptr;
    do {
      PageImage page(kPageWidth, kPageHeight);
      VPort port(&page);
      reached.push_back(editor.printRange(port, kPageWidth, kPageHeight, start, to));
      starts.push_back(start ? *start : TEditPosition());
      pages.push_back(page.image);
    } while (start && reached.size() < 50);
    return reached;
  }
  Owner owner;
  TestEditor editor;
  std::vector<TEditPosition> starts;
};

TEST(EditorPrinting, PrintsPageAfterPageWithLinesWhole) {
  Printing p;
  TEditTextFormat* marked = format([](TEditTextFormat& f) {
    f.face = "Courier";
    f.style = TEditTextFormat::kBold;
    f.textColour = 0x000000C0;
    f.background = 0x0080FFFF;
  });
  p.editor.setBlock(0, makeBlock({"A printed comment, ", marked, "marked", new TEditTextFormat, "\tafter a tab.\r\n",
                                  picture(40, 30), " beside a picture."}));
  std::string long_;
  for (int i = 0; i < 40; ++i) long_ += "Line " + std::to_string(i) + " of the second comment.\r\n";
  p.editor.setBlock(1, makeBlock({long_}));

  std::vector<QImage> pages;
  std::vector<int> reached = p.printAll(pages);
  ASSERT_GE(pages.size(), 2u) << "forty lines of 50 pixels do not fit a page of 900";
  const QString path = QStringLiteral(EDITOR_SHOT_DIR "/editor-print-page1.png");
  ASSERT_TRUE(pages[0].save(path, "PNG")) << path.toStdString();
  EXPECT_TRUE(p.starts.back().isNone()) << "the last call says the end was printed";

  for (std::size_t i = 0; i < reached.size(); ++i) {
    EXPECT_LE(reached[i], kPageHeight) << "page " << i + 1 << ": no line crosses the foot";
    EXPECT_GT(reached[i], 0) << "page " << i + 1;
  }
  // Each next page starts at a line of the second block, one after the other.
  for (std::size_t i = 0; i + 1 < p.starts.size(); ++i) {
    EXPECT_EQ(p.starts[i].block, 1) << i;
    if (i > 0) {
      EXPECT_LT(p.starts[i - 1], p.starts[i]);
    }
    const std::string& text = static_cast<VString*>(p.editor.document().blockAt(1)->at(0))->str();
    ASSERT_LE(static_cast<std::size_t>(p.starts[i].offset), text.size());
    EXPECT_EQ(text.compare(static_cast<std::size_t>(p.starts[i].offset), 5, "Line "), 0)
        << "page " << i + 2 << " begins with a whole line";
  }

  // The picture at its printed size: 40 pixels at 100 a inch are 120 at 300.
  const QImage& first = pages[0];
  int blueLeft = -1, blueRight = -1, row = -1;
  for (int y = 0; y < 400 && row < 0; ++y)
    for (int x = 0; x < 400; ++x)
      if (rgb(first.pixel(x, y)) == 0x0000FFu) {
        row = y;
        break;
      }
  ASSERT_GE(row, 0) << "the picture is on the first page";
  for (int x = 0; x < kPageWidth; ++x) {
    if (rgb(first.pixel(x, row + 10)) != 0x0000FFu) continue;
    if (blueLeft < 0) blueLeft = x;
    blueRight = x;
  }
  EXPECT_EQ(blueRight - blueLeft + 1, 120);
  EXPECT_EQ(blueLeft, 9) << "the margin of 3 screen pixels, at 300 dots per inch";
  // The marked run's background, and white paper elsewhere.
  bool yellow = false;
  for (int y = 0; y < 100 && !yellow; ++y)
    for (int x = 0; x < kPageWidth && !yellow; ++x) yellow = rgb(first.pixel(x, y)) == 0xFFFF80u;
  EXPECT_TRUE(yellow);
  EXPECT_EQ(rgb(first.pixel(kPageWidth - 5, 5)), 0xFFFFFFu);
}

TEST(EditorPrinting, AShortDocumentOrARangeTakesOneCall) {
  Printing p;
  p.editor.setBlock(0, makeBlock({"one\r\ntwo\r\nthree"}));
  std::vector<QImage> pages;
  std::vector<int> reached = p.printAll(pages);
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_TRUE(p.starts[0].isNone());

  // Only "two": the page ends where the range does.
  TEditPosition from(0, 0, 5), to(0, 0, 8);
  std::vector<QImage> range;
  std::vector<int> rangeReached = p.printAll(range, &from, &to);
  ASSERT_EQ(rangeReached.size(), 1u);
  EXPECT_LT(rangeReached[0], reached[0]);
}

TEST(EditorPrinting, TheWindowShowsOnlyItsBackgroundMeanwhile) {
  Printing p;
  TEditTextFormat grey;
  grey.background = 0x00E0E0E0;
  p.editor.setDefaultFormat(grey);
  p.editor.setBlock(0, makeBlock({"Printed text that the window must not show."}));
  p.editor.document().appendBlock(std::make_unique<TEditBlock>(1));
  p.editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.editor.widget()));
  QWidget* viewport = static_cast<QAbstractScrollArea*>(p.editor.widget())->viewport();
  // The window paints while printing runs, when the second block is asked for.
  QImage during;
  p.owner.recipe = [&](std::int32_t) {
    during = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return makeBlock({"second"});
  };
  std::vector<QImage> pages;
  p.printAll(pages);
  ASSERT_FALSE(during.isNull());
  for (int y = 0; y < during.height(); ++y)
    for (int x = 0; x < during.width(); ++x) ASSERT_EQ(rgb(during.pixel(x, y)), 0xE0E0E0u) << x << "," << y;
  EXPECT_EQ(rgb(pages[0].pixel(kPageWidth - 5, 5)), 0xFFFFFFu) << "the page is printed on white";
  // Afterwards the window shows its text again.
  QImage after = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  bool ink = false;
  for (int x = 0; x < 200 && !ink; ++x)
    for (int y = 0; y < 15 && !ink; ++y) ink = rgb(after.pixel(x, y)) == 0;
  EXPECT_TRUE(ink);
  EXPECT_EQ(p.editor.defaultFormat()->background, 0x00E0E0E0);
}

TEST(EditorPrinting, LeavesTheWindowsLayoutAsItWas) {
  Printing p;
  TEditTextFormat* large = format([](TEditTextFormat& f) { f.size = 24; });
  p.editor.setBlock(0, makeBlock({large, "Large text on the window."}));
  p.editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.editor.widget()));
  static_cast<QAbstractScrollArea*>(p.editor.widget())->viewport()->grab();  // a paint lays the window out
  TEditBlock* b = p.editor.document().blockAt(0);
  ASSERT_NE(p.editor.layout().lines(b), nullptr);
  ASSERT_EQ(p.editor.currentFormat(), large);
  const TEditLine* firstLine = p.editor.layout().lineAt(b, 0);
  const std::size_t lines = p.editor.layout().lineCount(b);
  const int fonts = p.editor.fontsMade(), lineHeight = p.editor.lineHeight(), wrap = p.editor.wrapWidth();
  const int width = p.editor.editorClientWidth();

  std::vector<QImage> pages;
  p.printAll(pages);
  EXPECT_EQ(p.editor.currentFormat(), large) << "the window's port keeps its format";
  EXPECT_EQ(p.editor.fontsMade(), fonts) << "and its font";
  EXPECT_EQ(p.editor.lineHeight(), lineHeight);
  EXPECT_EQ(p.editor.wrapWidth(), wrap);
  EXPECT_EQ(p.editor.editorClientWidth(), width);
  EXPECT_EQ(p.editor.layout().lineAt(b, 0), firstLine) << "the window's lines stay";
  EXPECT_EQ(p.editor.layout().lineCount(b), lines);
}

TEST(EditorPrinting, ChineseJapaneseAndKoreanReadBackFromThePdf) {
  print_test::PdfPrinterSetting setting("editorprint");
  Printing p;
  p.editor.setBlock(0, makeBlock({"Roses: 日本語の薔薇, 한국어 장미, 中文玫瑰.\r\nThe end."}));
  VPrinter printer("Comment", false);
  ASSERT_TRUE(printer.hasDC());
  int width, height;
  printer.getSize(width, height);
  VPort port(&printer);
  ASSERT_TRUE(port.open());
  std::unique_ptr<TEditPosition> start;
  p.editor.printRange(port, width, height, start, nullptr);
  port.close();
  EXPECT_FALSE(start);
  const std::vector<std::string> pages = pdfread::pages(setting.pdf());
  ASSERT_EQ(pages.size(), 1u);
  for (const char* words : {"Roses:", "日本語", "薔薇", "한국어", "장미", "中文玫瑰", "The end."})
    EXPECT_NE(pages[0].find(words), std::string::npos) << words << " in\n" << pages[0];
  const std::string stem = std::string(EDITOR_SHOT_DIR) + "/editor-print-cjk";
  ASSERT_TRUE(pdfread::pageImage(setting.pdf(), 1, 150, stem));
}

}  // namespace
