// Verifies plain-text printing read back from the PDF: Courier 12 with its
// lines per page, margins and page numbers in the progress box; the line
// ends and long lines; printing a file; no printer; and a cancel that
// stops the pages. Saves the abort box as print-abort-box.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/print/printout.h"
#include "platform/print/vprintabort.h"
#include "platform/views/pictures/vdrawtools.h"
#include "tests/platform/print/printfixture.h"
#include "tests/support/modal.h"

namespace {

using print_test::PdfPrinterSetting;

// Each page's words as rows counted from the first row of the page, by the
// line height.
std::vector<std::map<int, std::string>> rows(const std::string& pdf, const PrintOut::Layout& layout) {
  std::vector<std::map<int, std::string>> result;
  const double pitch = layout.lineHeight * 72.0 / 300;
  for (const std::vector<pdfread::Word>& page : pdfread::words(pdf)) {
    std::map<int, std::string> lines;
    for (const pdfread::Word& w : page) {
      const int row = static_cast<int>(std::lround((w.y - page.front().y) / pitch));
      std::string& line = lines[row];
      line += line.empty() ? w.text : " " + w.text;
    }
    result.push_back(lines);
  }
  return result;
}

QWidget* abortBox() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == "Printing") return top;
  return nullptr;
}

TEST(PrintOut, CourierTwelveOnTheirLinesPerPage) {
  PdfPrinterSetting setting("printout");
  PrintOut out("Script", nullptr, nullptr);
  ASSERT_EQ(out.print("x", nullptr, PrintOut::kText), 1);
  const PrintOut::Layout first = out.lastLayout();
  EXPECT_EQ(first.leftMargin, 30);
  EXPECT_EQ(first.topMargin, 150);
  EXPECT_EQ(first.linesPerPage, static_cast<int>(300 * 9.75 / first.lineHeight));
  EXPECT_GT(first.lineHeight, 50) << "12 points are 50 pixels at 300 dots per inch";
  const std::vector<std::vector<pdfread::Word>> one = pdfread::words(setting.pdf());
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].size(), 1u);
  const double paperLeft = out.dc()->pageLayout().paintRectPoints().left();
  EXPECT_NEAR(one[0][0].x - paperLeft, 0.1 * 72, 1.5) << "a tenth of an inch from the printable left";
  EXPECT_NE(pdfread::fonts(setting.pdf()).find("DejaVuSansMono"), std::string::npos)
      << "Courier is the program's fixed-pitch face";

  // A page full, then one line more.
  const int n = first.linesPerPage;
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line" + std::to_string(i) + "\r\n";
  std::vector<int> pagesSeen;
  for (const std::string& t : {text, text + "extra"}) {
    ASSERT_EQ(out.print(t, nullptr, PrintOut::kText), 1);
    auto pages = rows(setting.pdf(), out.lastLayout());
    pagesSeen.push_back(static_cast<int>(pages.size()));
    EXPECT_EQ(out.lastLayout().pages, static_cast<int>(pages.size()));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].size(), static_cast<std::size_t>(n));
    EXPECT_EQ(pages[0].rbegin()->second, "line" + std::to_string(n));
  }
  EXPECT_EQ(pagesSeen, (std::vector<int>{1, 2}));
  EXPECT_EQ(rows(setting.pdf(), out.lastLayout())[1].begin()->second, "extra");
}

TEST(PrintOut, LineEndsAndLongLines) {
  PdfPrinterSetting setting("printout");
  PrintOut out("Script", nullptr, nullptr);
  // Small enough that 511 characters fit across the page.
  const VFont small("Courier", 2);
  const std::string long600(600, 'w');
  struct Case {
    std::string text;
    std::map<int, std::string> rows;
  } cases[] = {
      {"a\r\n\r\nb", {{0, "a"}, {2, "b"}}},
      {"a\rb", {{0, "a"}, {1, "b"}}},
      {"a\nb", {{0, "a"}, {1, "b"}}},
      {"a\n\n\nb\r\r\rc", {{0, "a"}, {3, "b"}, {4, "c"}}},
      {"a\nb\rc", {{0, "a"}, {1, "b"}, {2, "c"}}},
      {long600, {{0, std::string(511, 'w')}, {1, std::string(89, 'w')}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(out.print(c.text, &small, PrintOut::kText), 1);
    auto pages = rows(setting.pdf(), out.lastLayout());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], c.rows) << c.text.substr(0, 20);
  }
}

TEST(PrintOut, PrintsAFileOrNothing) {
  PdfPrinterSetting setting("printout");
  PrintOut out("Trace", nullptr, nullptr);
  // Two buffers' worth exactly: the last read finds nothing more.
  std::string text;
  for (int i = 0; i < 10; ++i) text += "row" + std::to_string(1000 + i) + std::string(60, 'y') + "\r\n";
  text += std::string(1022 - text.size() - 2, 'z') + "\r\n";
  ASSERT_EQ(text.size(), 1022u);
  const std::string file = setting.dirs.file("trace.txt");
  std::ofstream(file, std::ios::binary) << text;
  ASSERT_EQ(out.print(file, nullptr, PrintOut::kFile), 1);
  auto pages = rows(setting.pdf(), out.lastLayout());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].begin()->second, "row1000" + std::string(60, 'y'));
  EXPECT_EQ(pages[0].rbegin()->second.front(), 'z');
  EXPECT_EQ(pages[0].size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));

  // A file that is not there: the document starts and ends empty.
  std::filesystem::remove(setting.pdf());
  EXPECT_EQ(out.print(setting.dirs.file("missing.txt"), nullptr, PrintOut::kFile), 1);
  EXPECT_TRUE(std::filesystem::exists(setting.pdf()));

  // No printer: nothing at all.
  setting.device("lp0");
  PrintOut none("Trace", nullptr, nullptr);
  EXPECT_EQ(none.print("text", nullptr, PrintOut::kText), 0);
}

TEST(PrintOut, ACancelStopsThePagesAndSaysSoAtOnce) {
  PdfPrinterSetting setting("printout");
  PrintOut out("Long", nullptr, nullptr);
  std::string text;
  for (int i = 0; i < 400; ++i) text += "row" + std::to_string(i) + "\n";
  std::vector<std::string> progress;
  std::string captionAfter;
  // Runs at the first yield of the job, as page 2 begins.
  QTimer::singleShot(0, [&] {
    QWidget* box = abortBox();
    ASSERT_TRUE(box);
    progress.push_back(box->findChild<QLabel*>("message")->text().toStdString());
    box->grab().save(QStringLiteral(PRINT_SHOT_DIR "/print-abort-box.png"), "PNG");
    clickButton(box, "cancel");
    captionAfter = box->windowTitle().toStdString();
  });
  ASSERT_EQ(out.print(text, nullptr, PrintOut::kText), 1);
  EXPECT_EQ(captionAfter, "Abort Print Job!");
  EXPECT_EQ(progress, (std::vector<std::string>{"Printing Page 1 of"}));
  EXPECT_EQ(pdfread::pages(setting.pdf()).size(), 1u) << "no page after the cancel";
  EXPECT_TRUE(VPrintAbort::aborted());
  EXPECT_FALSE(abortBox()) << "the box is gone";
}

}  // namespace
