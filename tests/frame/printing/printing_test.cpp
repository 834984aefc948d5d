// Verifies the frame's Print and Print Setup over a document double: the
// page geometry, the page-range and copies table read back from the PDF,
// the header and footer of each page, the frame disabled and the timer
// paused meanwhile, hidden blocks released, a cancel mid-job, the dialog's
// cancel, and the printer errors with their messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <regex>

#include "foundation/tstring.h"
#include "frame/printing/topicpages.h"
#include "platform/print/vprintabort.h"
#include "platform/views/pictures/vport.h"
#include "store/manager/confmanager.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/pdfread.h"
#include "tests/support/tempdir.h"

namespace {

using namespace frame_test;

// A document of `pages` pages; each page draws its number at the body's
// corner and says what the frame was like.
class Pages : public TPrintDocument {
 public:
  // What one printPage call saw of the frame. It is sampled inside the job because print() has
  // enabled the frame again by the time a test can look.
  struct Seen {
    int page;
    bool frameEnabled;
    int pauses;
    bool abortBox;
  };
  // The job owns the document and a test never holds it, so its records go by reference into
  // vectors of the fixture that are still there after print().
  Pages(CTopView& frame, int pages, std::vector<Seen>& seen, std::vector<bool>& releases)
      : frame_(frame), pages_(pages), seen_(seen), releases_(releases) {}
  // Page numbers start at 1, so a first page of 0 stands for no selection.
  bool hasSelection() override { return selection.first > 0; }
  void useSelection() override { selected_ = true; }
  // Reads selected_, so useSelection has to come first for a selection to start at its own first
  // page.
  void rewind() override { page_ = selected_ ? selection.first : 1; }
  void printPage(VPort& port, int, int) override {
    // Looks through the visible top-level windows for the abort box; other windows fail the cast
    // and leave the flag as it was.
    bool box = false;
    for (QWidget* top : QApplication::topLevelWidgets())
      box = box || (top->isVisible() && dynamic_cast<VPrintAbort*>(VWindow::fromWidget(top)));
    seen_.push_back({page_, frame_.isEnabled(), frame_.pauseCount(), box});
    port.drawText(0, 0, "Body" + std::to_string(page_));
    // Runs once the body text is drawn, so a cancel made here finds this page already in progress.
    if (onPage) onPage(page_);
  }
  // Steps first and then tells whether that page exists. With the selection 3 to 4, rewind gives
  // 3, the first call moves to 4 and returns true, the second moves to 5 and returns false. page_
  // is then past the end until the next rewind.
  bool nextPage() override {
    const int last = selected_ ? selection.second : pages_;
    return ++page_ <= last;
  }
  void releaseHiddenBlocks(bool relayout) override { releases_.push_back(relayout); }

  // First and last page, both included.
  std::pair<int, int> selection{0, 0};
  std::function<void(int)> onPage;

 private:
  CTopView& frame_;
  int pages_;
  std::vector<Seen>& seen_;
  std::vector<bool>& releases_;
  bool selected_ = false;
  int page_ = 1;
};

// Hands out a document only for the one item a test named as the comment editor; null for another
// item, or while make is empty.
class Printing : public TFramePrinting {
 public:
  std::unique_ptr<TPrintDocument> document(void* item) override {
    if (item != editor || !make) return nullptr;
    return make();
  }
  void* editor = nullptr;
  std::function<std::unique_ptr<TPrintDocument>()> make;
};

// The dialog's answer: the page range (0, 0 for all), copies, collation.
struct Answer {
  int from = 0, to = 0, copies = 1;
  bool collate = false;
};

// Called before print() or printSetup(), which open the dialog. The answer is captured by value,
// because the callback runs after this function has returned and a temporary such as {} is gone.
void answerDialog(const Answer& a) {
  whenModal([a](QWidget* dialog) {
    if (a.from > 0) {
      dialog->findChild<QRadioButton*>("printRange")->click();
      dialog->findChild<QSpinBox*>("to")->setValue(a.to);
      dialog->findChild<QSpinBox*>("from")->setValue(a.from);
    }
    dialog->findChild<QSpinBox*>("copies")->setValue(a.copies);
    // The box is looked up by name and may be absent, in which case collation is left alone.
    if (auto* collate = dialog->findChild<QCheckBox*>("collate")) collate->setChecked(a.collate);
    // Queued, so the dialog closes from its event loop after this callback has returned and not in
    // the middle of it.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
}

class FramePrinting : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    ASSERT_TRUE(m.createConf(VString("Garden Club"), root.get(), VString("TESTER")));
  }
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    // The frame gets a pointer into the fixture, so a test can change make or editor between two
    // prints and the next one uses the change.
    n.printing = &printing;
    return n;
  }
  void SetUp() override {
    // Written before start() so that the default printer is in place when the frame comes up. Its
    // last field is the file that printed() reads back.
    dirs.writeWinIni("[windows]\nDevice=PDF file,PDF," + pdf() + "\n");
    start();
    // The topic window supplies the name expected in the page header and in the job's document
    // name.
    for (Conference* topic : frame->loadedConfs())
      if (topic->name().str() == "Garden Club") new TopicWindow(*frame, topic);
    // The same address goes to both sides: document() compares the frame's current editor with
    // this one.
    printing.editor = &editorItem;
    frame->setCurrentEditor(&editorItem);
    usePages(2);
  }
  void usePages(int n, std::pair<int, int> selection = {0, 0}) {
    // Each print builds a new document, with its page and selection state reset. n and selection
    // are fixed here, but onPage is read through this when the print starts, so a test may set it
    // after usePages.
    printing.make = [this, n, selection] {
      auto pages = std::make_unique<Pages>(*frame, n, seen, releases);
      pages->selection = selection;
      pages->onPage = onPage;
      return pages;
    };
  }
  std::string pdf() const { return dirs.file("topic.pdf"); }
  // Each printed page's footer number and body page.
  std::vector<std::pair<int, int>> printed() const {
    std::vector<std::pair<int, int>> result;
    // The footer carries the number the job gave the page, the body the document's own; the two
    // differ when a selection is printed.
    const std::regex footer(R"(Page (\d+))"), body(R"(Body(\d+))");
    for (const std::string& page : pdfread::pages(pdf())) {
      std::smatch f, b;
      const bool hasFooter = std::regex_search(page, f, footer), hasBody = std::regex_search(page, b, body);
      // A missing text counts as 0, which no real page has, so it shows up as a mismatch.
      result.push_back({hasFooter ? std::stoi(f[1]) : 0, hasBody ? std::stoi(b[1]) : 0});
    }
    return result;
  }

  UserDirs dirs{"frameprint"};
  Printing printing;
  VObject editorItem;
  std::vector<Pages::Seen> seen;
  std::vector<bool> releases;
  std::function<void(int)> onPage;
};

// Horizontal measures follow the x resolution and vertical ones the y resolution, which the third
// case separates with 600 by 300. At 300 the side margin is 225, three quarters of the resolution.
// At 150 that is 112.5: the left edge is cut to 112, while the width loses the full 225, giving
// 1200 - 225 = 975.
TEST(TopicPageLayout, TheGeometryFollowsTheResolution) {
  struct Case {
    int w, h, x, y;
    TopicPageLayout::Box header, body, footer;
    int headerRule, footerRule;
  } cases[] = {
      {2400, 3150, 300, 300, {225, 0, 1950, 240}, {225, 300, 1950, 2625}, {225, 2985, 1935, 165}, 255, 2970},
      {1200, 1575, 150, 150, {112, 0, 975, 120}, {112, 150, 975, 1313}, {112, 1493, 968, 82}, 127, 1485},
      {4800, 6300, 600, 300, {450, 0, 3900, 240}, {450, 300, 3900, 5775}, {450, 6135, 3870, 165}, 255, 6120},
  };
  auto same = [](const TopicPageLayout::Box& a, const TopicPageLayout::Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  for (const Case& c : cases) {
    TopicPageLayout page = TopicPageLayout::of(c.w, c.h, c.x, c.y);
    EXPECT_TRUE(same(page.header, c.header)) << c.x << ": " << page.header.x << " " << page.header.width;
    EXPECT_TRUE(same(page.body, c.body)) << c.x << ": " << page.body.x << " " << page.body.y << " " << page.body.width
                                         << " " << page.body.height;
    EXPECT_TRUE(same(page.footer, c.footer))
        << c.x << ": " << page.footer.y << " " << page.footer.width << " " << page.footer.height;
    EXPECT_EQ(page.headerRuleY, c.headerRule);
    EXPECT_EQ(page.footerRuleY, c.footerRule);
    EXPECT_EQ(page.ruleLeft, c.header.x);
    // Measured from the page's right edge, not from the box: at 150 the rule ends at 1200 - 112 =
    // 1088, one past the header box's 112 + 975 = 1087.
    EXPECT_EQ(page.ruleRight, c.w - c.header.x);
  }
}

// A page range keeps the document's numbers in the footer, so pages 2 to 3 are numbered 2 and 3. A
// range reaching past the end, 4 to 9 of 5, stops at page 5 without a message.
TEST_F(FramePrinting, PageRangesAndCopies) {
  struct Case {
    const char* name;
    int pages;
    Answer answer;
    std::vector<std::pair<int, int>> printed;  // footer, body
  } cases[] = {
      {"all", 2, {}, {{1, 1}, {2, 2}}},
      {"two copies uncollated", 2, {0, 0, 2, false}, {{1, 1}, {1, 1}, {2, 2}, {2, 2}}},
      {"two copies collated", 2, {0, 0, 2, true}, {{1, 1}, {2, 2}, {1, 1}, {2, 2}}},
      {"pages 2 to 3 of 5", 5, {2, 3, 1, false}, {{2, 2}, {3, 3}}},
      {"pages 4 to 9 of 5", 5, {4, 9, 1, false}, {{4, 4}, {5, 5}}},
      {"page 2 twice collated", 3, {2, 2, 2, true}, {{2, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    usePages(c.pages);
    answerDialog(c.answer);
    ASSERT_EQ(frame->print(), 1) << c.name;
    EXPECT_EQ(printed(), c.printed) << c.name;
  }
  // The file holds the last case's job, whose first sheet is page 2, so the header is seen on a
  // page other than the document's first.
  const std::string first = pdfread::pages(pdf()).at(0);
  EXPECT_NE(first.find("Topic:"), std::string::npos);
  EXPECT_NE(first.find("Garden Club"), std::string::npos);
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(\d+/\d+/\d+, \d+:\d\d)"))) << "the date and time: " << first;
  EXPECT_EQ(frame->printer()->docName(), "Konferra:  Garden Club");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(boxes.beeps.empty());
}

TEST_F(FramePrinting, TheJobDisablesTheFramePausesTheTimerAndReleasesBlocks) {
  usePages(12);
  answerDialog({});
  ASSERT_EQ(frame->print(), 1);
  ASSERT_EQ(seen.size(), 12u);
  for (const Pages::Seen& s : seen) {
    EXPECT_FALSE(s.frameEnabled) << s.page;
    EXPECT_EQ(s.pauses, 1) << s.page;
    EXPECT_TRUE(s.abortBox) << s.page;
  }
  EXPECT_TRUE(frame->isEnabled());
  EXPECT_EQ(frame->pauseCount(), 0);
  // False for the releases during the job, true for the one that ends it.
  EXPECT_EQ(releases, (std::vector<bool>{false, false, true})) << "after pages 5 and 10, and at the end";
  EXPECT_EQ(printed().size(), 12u);
  const std::string picture = dirs.file("page");
  ASSERT_TRUE(pdfread::pageImage(pdf(), 1, 60, picture));
}

TEST_F(FramePrinting, ASelectionIsNumberedFromOneAndStopsAtItsEnd) {
  // Six pages in the document, so stopping after page 4 comes from the selection and not from the
  // document's end.
  usePages(6, {3, 4});
  whenModal([](QWidget* dialog) {
    // The dialog opens with the selection already chosen, so accepting it unchanged prints the
    // selection.
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("printSelection")->isChecked());
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  ASSERT_EQ(frame->print(), 1);
  EXPECT_EQ(printed(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}}));
}

TEST_F(FramePrinting, ACancelMidJobStopsAfterThePageInProgress) {
  usePages(5);
  // The click comes from within page 2's printPage. The title changes at once, page 2 still
  // reaches the file with its footer, and page 3 is never begun.
  onPage = [](int page) {
    if (page != 2) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && dynamic_cast<VPrintAbort*>(VWindow::fromWidget(top))) {
        EXPECT_EQ(top->windowTitle().toStdString(), "Konferra");
        clickButton(top, "cancel");
        EXPECT_EQ(top->windowTitle().toStdString(), "Abort Print Job!");
      }
  };
  answerDialog({});
  EXPECT_EQ(frame->print(), 1) << "a job the user aborted ran";
  EXPECT_EQ(printed(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
  EXPECT_TRUE(frame->isEnabled());
  EXPECT_EQ(frame->pauseCount(), 0);
  // The closing release happens after a cancel too.
  EXPECT_EQ(releases.back(), true);
}

TEST_F(FramePrinting, NoCommentEditorOrACancelledDialogPrintsNothing) {
  VObject editLine;
  frame->setCurrentEditor(&editLine);
  EXPECT_EQ(frame->print(), 0);
  // The beeps are not cleared in this test, so the counts add up: one, two, and still two after
  // the cancelled dialog.
  EXPECT_EQ(boxes.beeps.size(), 1u) << "not a comment editor: a beep";
  frame->setCurrentEditor(nullptr);
  EXPECT_EQ(frame->print(), 0);
  EXPECT_EQ(boxes.beeps.size(), 2u) << "no editor at all: a beep";
  frame->setCurrentEditor(&editorItem);

  whenModal([](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); });
  EXPECT_EQ(frame->print(), 0);
  EXPECT_EQ(boxes.beeps.size(), 2u) << "a cancel is silent";
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(seen.empty());
  // A cancelled dialog leaves the frame without a printer, unlike an accepted setup.
  EXPECT_EQ(frame->printer(), nullptr);
}

TEST_F(FramePrinting, SetupKeepsThePrinterAndAPrinterGoneFallsBack) {
  answerDialog({});
  EXPECT_EQ(frame->printSetup(), 1);
  ASSERT_NE(frame->printer(), nullptr);
  VPrinter* kept = frame->printer();

  // The kept printer goes away: 2533, then the dialog again on the
  // default printer, which prints.
  auto gone = std::make_unique<QPrinter>();
  gone->setPrinterName("No such printer");
  // Swaps the device inside the printer the frame kept, so the frame still holds a printer but one
  // that is no longer available.
  kept->setDC(std::move(gone));
  ASSERT_FALSE(kept->isAvailable());
  answerDialog({});
  ASSERT_EQ(frame->print(), 1);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Printer error, using default printer."});
  EXPECT_EQ(printed().size(), 2u);

  // Neither the kept printer nor the default one: 2534 with the code.
  auto again = std::make_unique<QPrinter>();
  again->setPrinterName("No such printer");
  // The printer is fetched from the frame again instead of using kept, since the print in between
  // fell back to another one.
  frame->printer()->setDC(std::move(again));
  // Changed while the frame is running: the fallback has to meet the new default, not the one
  // present at start.
  dirs.writeWinIni("[windows]\nDevice=Gone,cups,lpt1:\n");
  boxes.boxes.clear();
  // No dialog answer is prepared, as both printers fail before a dialog would open.
  EXPECT_EQ(frame->print(), 0);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Printer error, using default printer.",
                                                  "Cannot print - printer error `4104`."}));
  // After both have failed the frame keeps no printer, and the timer's pause has been taken back.
  EXPECT_EQ(frame->printer(), nullptr);
  EXPECT_EQ(frame->pauseCount(), 0);
}

}  // namespace
