// Prints a topic of forty comments from a real database through the
// frame's Print and the comment editor to a PDF file, and reads it back:
// the page count, the header and footer of every page and the text of every
// comment, each once and in order. Saves the first page as
// topic-print-page1.png for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <regex>

#include "editor/teditorprintdocument.h"
#include "editor/twineditor.h"
#include "foundation/tstring.h"
#include "frame/printing/topicpages.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/kernel/vscrollview.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/pdfread.h"
#include "tests/support/tempdir.h"

namespace {

using namespace frame_test;

// Both the number of comments stored and the number of blocks announced to the editor, so the two
// must stay equal.
constexpr int kComments = 40;

std::string lineOf(int comment, int k) {
  return "Line " + std::to_string(k) + " of comment " + std::to_string(comment) + " about the roses.";
}
// Comment 1 has 2 lines, comment 3 has 4 and comment 4 has 1 again; the forty together make 100
// lines, plus a header line each.
int linesOf(int comment) { return 1 + comment % 4; }

// The conversation's pane: it serves comment n + 1 of the topic as block
// n, its header line first, as the conversation view does.
class ConversationPane : public VView {
 public:
  explicit ConversationPane(Conference& topic) : VView(nullptr, 0, 0, 500, 400), topic_(topic) {}
  // Blocks count from 0 and comments from 1, so block 0 fetches comment 1. If the topic does not
  // return exactly one comment, the block is left as it came in.
  void supply(std::int32_t n, std::unique_ptr<TEditBlock>& block) {
    ++served;
    std::unique_ptr<VOrdCollect> comments = topic_.getAppends(n + 1, n + 1);
    if (!comments || comments->count() != 1) return;
    std::unique_ptr<CAppend> comment(static_cast<CAppend*>(comments->removeAt(0)));
    block = std::make_unique<TEditBlock>();
    const auto* author = static_cast<const VString*>(comment->part(CAppend::kAuthor));
    // The line end closes the header, so that the text added after it starts on a line of its own.
    block->add(new VString("#" + std::to_string(comment->number()) + " " + (author ? author->str() : "") + "\r\n"));
    // The content is detached because the comment is freed when this function returns, while its
    // pieces go on living in the block. Content that is no collection leaves the block with its
    // header alone.
    std::unique_ptr<VObject> content = comment->detachPart(CAppend::kContent);
    if (auto* items = dynamic_cast<VOrdCollect*>(content.get())) {
      while (items->count() > 0) block->add(items->removeAt(0));
    }
  }
  int served = 0;

 private:
  // Not owned: the topic must outlive the pane.
  Conference& topic_;
};

// The body of a page at 300 dots per inch, printed onto an image.
class BodyImage : public VDisplay {
 public:
  BodyImage(int width, int height) : image(width, height, QImage::Format_RGB32) {
    image.fill(Qt::white);
    // 300 dots per inch divided by 0.0254 metres per inch gives 11811 dots per metre, the
    // resolution the layout is computed for in the test.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
  }
  QPaintDevice* beginPaint() override { return &image; }
  const QPaintDevice* device() const override { return &image; }
  // Says printer although the paint device is an image, so that drawing code which asks gets the
  // same answer as on paper.
  bool isPrinter() const override { return true; }
  QImage image;
};

class TopicPrinting : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    std::unique_ptr<Conference> topic = m.createConf(VString("Rose Garden"), root.get(), VString("TESTER"));
    ASSERT_TRUE(topic);
    for (int i = 1; i <= kComments; ++i) {
      std::string body;
      for (int k = 1; k <= linesOf(i); ++k) body += lineOf(i, k) + "\r\n";
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString(body));
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
      comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Tess"));
      comment->insertPart(CAppend::kContent, std::unique_ptr<VObject>(items.release()));
      // The numbers must run from 1 without a gap, since the pane turns block numbers into comment
      // numbers by adding 1.
      ASSERT_EQ(topic->addAppend(std::move(comment)), i);
    }
  }
  // Keeps the neighbours of the base fixture except for printing, which becomes the real editor
  // printing.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.printing = &printing;
    return n;
  }
  std::string pdf() const { return dirs.file("rose-garden.pdf"); }

  UserDirs dirs{"topicprint"};
  TEditorPrinting printing;
};

TEST_F(TopicPrinting, FortyCommentsReadBackFromThePdf) {
  // The Device entry has the form name, driver, port; the port is the path of the PDF, so the
  // output lands where pdf() looks for it. It must be there before print() is called.
  dirs.writeWinIni("[windows]\nDevice=PDF file,PDF," + pdf() + "\n");
  Conference* topic = nullptr;
  for (Conference* loaded : frame->loadedConfs())
    if (loaded->name().str() == "Rose Garden") topic = loaded;
  ASSERT_TRUE(topic);
  new TopicWindow(*frame, topic);
  ConversationPane pane(*topic);
  TWinEditor editor(&pane, 0, 0, 500, 400, "Read conversation", 4, true, TEditor::kVerticalScrollBar);
  TEditor::Callbacks callbacks;
  // The callback holds a bare pointer to the pane, which is declared before the editor and so
  // outlives it.
  callbacks.blockSupply = std::bind_front(&ConversationPane::supply, &pane);
  editor.setCallbacks(callbacks);
  editor.document().reset();
  // The document gets one block built from the number 40 instead of forty texts; the texts come
  // through blockSupply. The cast selects the constructor that takes a number.
  editor.document().appendBlock(std::make_unique<TEditBlock>(static_cast<long>(kComments)));
  frame->setCurrentEditor(static_cast<VObject*>(&editor));

  // Set up before print(), which does not return while its dialog is open. The queued call accepts
  // the dialog from within the dialog's own event loop.
  whenModal([](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); });
  ASSERT_EQ(frame->print(), 1);
  EXPECT_TRUE(boxes.boxes.empty());

  const std::vector<std::string> pages = pdfread::pages(pdf());
  ASSERT_GE(pages.size(), 3u) << "forty comments of one to four lines fill pages";
  // As many pages as the conversation laid out on bodies of that size.
  int w, h;
  frame->printer()->getSize(w, h);
  const TopicPageLayout layout = TopicPageLayout::of(w, h, 300, 300);
  std::size_t laidOut = 0;
  std::unique_ptr<TEditPosition> start;
  do {
    BodyImage body(layout.body.width, layout.body.height);
    VPort port(&body);
    // A null start means the beginning. Each call moves start to where the next page begins and
    // leaves it null after the last one, which ends the loop; the limit of 100 stops a layout that
    // makes no progress.
    editor.printRange(port, layout.body.width, layout.body.height, start, nullptr);
    ++laidOut;
  } while (start && laidOut < 100);
  EXPECT_EQ(pages.size(), laidOut);
  const std::regex date(R"(\d\d/\d\d/\d\d, +\d+:\d\d)");
  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string& page = pages[p];
    EXPECT_TRUE(std::regex_search(page, std::regex("Topic: +Rose Garden"))) << "page " << p + 1;
    EXPECT_TRUE(std::regex_search(page, date)) << "page " << p + 1;
    std::smatch footer;
    // Fatal on a miss, because the next line converts the captured number and std::stoul throws on
    // an empty string.
    ASSERT_TRUE(std::regex_search(page, footer, std::regex(R"(Page (\d+)\s*$)"))) << page;
    EXPECT_EQ(std::stoul(footer[1]), p + 1);
    all += page;
  }
  EXPECT_NE(pdfread::fonts(pdf()).find("DejaVuSans-Bold"), std::string::npos) << "Arial bold, substituted";
  // Every comment's header and lines, once each and in order.
  std::size_t at = 0;
  for (int i = 1; i <= kComments; ++i) {
    // The name after the number keeps "#1 TESTER" from matching in "#10 TESTER".
    const std::string header = "#" + std::to_string(i) + " TESTER";
    // The search goes forward from the last match, so a comment printed too early is not found;
    // the search after it, from found + 1, catches a repeat.
    const std::size_t found = all.find(header, at);
    ASSERT_NE(found, std::string::npos) << header << "\n" << all.substr(0, 600);
    EXPECT_EQ(all.find(header, found + 1), std::string::npos) << header << " twice";
    at = found;
    for (int k = 1; k <= linesOf(i); ++k) {
      const std::size_t line = all.find(lineOf(i, k), at);
      ASSERT_NE(line, std::string::npos) << lineOf(i, k);
      EXPECT_EQ(all.find(lineOf(i, k), line + 1), std::string::npos) << lineOf(i, k) << " twice";
      // The position carries over to the next line and then to the next comment's header, which
      // makes the order one chain through all pages.
      at = line;
    }
  }

  const std::string stem = std::string(FRAME_SHOT_DIR) + "/topic-print-page1";
  ASSERT_TRUE(pdfread::pageImage(pdf(), 1, 100, stem));
  QImage page1(QString::fromStdString(stem + ".png"));
  ASSERT_FALSE(page1.isNull());
  // The mask drops the alpha byte that QImage::pixel returns above the colour.
  EXPECT_EQ(page1.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu) << "white paper";
}

}  // namespace
