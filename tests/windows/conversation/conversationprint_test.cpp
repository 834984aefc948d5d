// Prints a topic of forty comments as its conversation view shows it: the
// frame's Print over the comment viewer's editor, read back from the PDF.
// Every page carries the topic's header and its page number, and every
// comment's text is there once, in order. Saves the first page as
// conversation-print-page1.png for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <regex>

#include "editor/teditorprintdocument.h"
#include "editor/twineditor.h"
#include "tests/support/pdfread.h"
#include "tests/support/tempdir.h"
#include "tests/windows/conversation/conversationfixture.h"
#include "windows/conversation/cconfviewer.h"

namespace {

using conversation_test::ConversationTest;

class ConversationPrint : public ConversationTest {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = ConversationTest::neighbours();
    n.printing = &printing;
    return n;
  }
  UserDirs dirs{"conversationprint"};
  TEditorPrinting printing;
};

TEST_F(ConversationPrint, FortyCommentsAsTheViewShowsThem) {
  const std::string pdf = dirs.file("lunch.pdf");
  dirs.writeWinIni("[windows]\nDevice=PDF file,PDF," + pdf + "\n");
  join(0);
  addComments(40);
  open(560, 360, 1);
  new frame_test::TopicWindow(*frame, topic());
  frame->setCurrentEditor(static_cast<VObject*>(view->viewer()->editor()));

  whenModal([](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); });
  ASSERT_EQ(frame->print(), 1);
  EXPECT_TRUE(boxes.boxes.empty());

  const std::vector<std::string> pages = pdfread::pages(pdf);
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_TRUE(std::regex_search(pages[p], std::regex("Topic: +Lunch"))) << "page " << p + 1;
    std::smatch footer;
    ASSERT_TRUE(std::regex_search(pages[p], footer, std::regex(R"(Page (\d+)\s*$)"))) << pages[p];
    EXPECT_EQ(std::stoul(footer[1]), p + 1);
    all += pages[p];
  }
  std::size_t at = 0;
  for (int i = 1; i <= 40; ++i) {
    const std::string text = "Comment " + std::to_string(i) + "\n";
    const std::size_t found = all.find(text, at);
    ASSERT_NE(found, std::string::npos) << text;
    EXPECT_EQ(all.find(text, found + 1), std::string::npos) << text << " twice";
    at = found;
  }
  const std::string stem = std::string(KONFERRA_SHOTS_DIR) + "/conversation-print-page1";
  ASSERT_TRUE(pdfread::pageImage(pdf, 1, 100, stem));
  EXPECT_FALSE(QImage(QString::fromStdString(stem + ".png")).isNull());
}

}  // namespace
