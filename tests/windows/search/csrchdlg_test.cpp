// Verifies the search window over a frame on a real database: the query
// text as it is formed, never losing its end to a long search text; a
// search typed in the window finds what the store's query finds, with its
// summary, history and scope; empty and faulty texts run nothing; a hit
// opens its topic at its first matching comment; the minimised box stops
// and closes; and the close box deletes the window, the next Search making
// a fresh one with fresh settings and the same history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "foundation/tree.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vcombobox.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"
#include "tests/store/support/conferencefixture.h"
#include "tests/windows/topiclists/topictree.h"
#include "tests/windows/windowshots.h"
#include "windows/search/detail/csmindlg.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/conversation/cdvconview.h"
#include "windows/search/csrchdlg.h"
#include "windows/topic/cmdiview.h"
#include "windows/topiclists/conftreebox.h"
#include "windows/topiclists/topiclistwindows.h"

namespace {

using namespace frame_test;
using lists_test::lines;

TEST(QueryText, IsFormedWithTheMarksTheCaseAndTheDates) {
  CSearchData parameters;
  parameters.setStartDate(1700000000);
  parameters.setEndDate(1731622399);
  EXPECT_EQ(CSrchDlg::queryText(VString("sales report"), parameters).str(),
            "T=~sales report~ K=I SD=1700000000 ED=1731622399");
  parameters.setCaseSensitive(true);
  EXPECT_EQ(CSrchDlg::queryText(VString("a AND (b OR c)"), parameters).str(),
            "T=~a AND (b OR c)~ K=R SD=1700000000 ED=1731622399");
  // The longest text the field takes, with the widest dates, keeps the
  // query's end.
  parameters.setStartDate(0xFFFFFFFFu);
  // The largest 32-bit value has ten digits, the most a date can take up in the query.
  parameters.setEndDate(0xFFFFFFFFu);
  std::string longest(CSrchDlg::kTextLimit, 'x');
  std::string query = CSrchDlg::queryText(VString(longest), parameters).str();
  // The part after the text is 33 characters: 5 for the closing tilde and K=R, and 14 for each
  // date with its name. Three more from the text make 36. With the 3 characters before the text
  // and the 218 bytes the refusal message names, the whole query is 254 long.
  EXPECT_EQ(query.substr(query.size() - 36), std::string(3, 'x') + "~ K=R SD=4294967295 ED=4294967295");
  EXPECT_LE(query.size(), CSrchDlg::kQueryLimit);
}

class SearchWindowTest : public FrameOnDatabase {
 protected:
  // Fills the database before the frame exists, so that the frame finds the topics when it starts.
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    // Each row is a topic's name followed by its comments 1 and 2. The word soup is in Lunch 1,
    // News 1 and News 2, which gives three hits in two topics; the counts and positions in the
    // tests below rest on this.
    const char* texts[][3] = {{"Lunch", "soup of the day", "bread and butter"},
                              {"News", "the soup is cold", "more soup tomorrow"},
                              {"Quiet", "nothing at all", "still nothing"}};
    for (auto& t : texts) {
      topics.push_back(m.createConf(VString(t[0]), root.get(), VString()));
      for (int i = 1; i < 3; ++i) {
        // The number returned is above zero when the comment was stored, and the same number is
        // then handed to the index.
        std::int32_t n = topics.back()->addAppend(makeComment("TESTER", t[i]));
        ASSERT_GT(n, 0);
        topics.back()->indexAppend(n, nullptr);
      }
    }
  }
  // Extends the base's set instead of replacing it, and the fixture with real topic windows
  // extends this one in the same way.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.lists = &lists;
    return n;
  }
  // The user joins the three topics.
  void SetUp() override {
    start();
    // Joining needs the frame's user, so it can happen only after start(). The frame is then told
    // to refresh its states, because the memberships changed behind its back.
    for (auto& topic : topics) ASSERT_EQ(topic->addMember(*frame->user()), 0);
    frame->refreshConfStates(nullptr, nullptr, false);
    // Drops whatever messages came up during the start, so that the tests see only those of the
    // search.
    boxes.boxes.clear();
  }
  // The topics are still held while the base takes down its part, and are released afterwards.
  void TearDown() override {
    FrameOnDatabase::TearDown();
    topics.clear();
  }
  // Looks the window up anew on each call and gives null once the search data no longer names one,
  // so it can be used after the window was closed.
  CSrchDlg* dialog() { return frame->searchData() ? static_cast<CSrchDlg*>(frame->searchData()->dialog()) : nullptr; }
  // Goes through the frame's own Search command, then enters the text and starts. The tests read
  // the results right after the return, so they count on start() having finished the search.
  CSrchDlg& search(const char* text) {
    frame->search();
    CSrchDlg* d = dialog();
    EXPECT_NE(d, nullptr);
    d->searchText().setEditText(VString(text));
    d->start();
    return *d;
  }
  TopicListWindows lists;
  std::vector<std::unique_ptr<Conference>> topics;
};

TEST_F(SearchWindowTest, FindsWhatTheStoresQueryFinds) {
  CSrchDlg& d = search("soup");
  // The home topic under the tree's root is joined and searched too.
  EXPECT_EQ(lines(d.results()), (std::vector<std::string>{"    Lunch", "    News"}));
  EXPECT_EQ(d.title().str(), "Search results: 2 of 4 topics matched");
  EXPECT_EQ(d.shortTitle().str(), "2 of 4 matched");
  EXPECT_TRUE(d.isControlEnabled("open"));
  EXPECT_FALSE(d.isControlShown("stop"));
  // The first line is chosen without any click, which is why Open is enabled at once.
  EXPECT_EQ(d.results().selectedIndexes(), std::vector<int>{0});
  // The store's own query over the same marks gives the same comments.
  CQuery same(d.lastQuery());
  same.run(*frame->topicTree());
  // Has to hold before the loop, which uses one index for both results. The loop then compares the
  // order as well as the content.
  ASSERT_EQ(same.count(), d.query().count());
  EXPECT_EQ(same.count(), 3);
  for (std::int32_t i = 0; i < same.count(); ++i) {
    EXPECT_EQ(same.results().numberAt(i), d.query().results().numberAt(i)) << i;
    EXPECT_EQ(same.results().topicAt(i)->name().str(), d.query().results().topicAt(i)->name().str()) << i;
  }
  d.widget()->show();
  ASSERT_TRUE(windows_test::save(windows_test::framed(d), "search.png"));
  // Case is ignored by default, so this finds the same comments, and the history takes it for the
  // entry it already has.
  d.searchText().setEditText(VString("SOUP"));
  d.start();
  EXPECT_EQ(d.searchText().count(), 1) << "a text differing only in case adds no history entry";
  d.searchText().setEditText(VString("nothing"));
  d.start();
  EXPECT_EQ(d.searchText().count(), 2);
  EXPECT_EQ(d.searchText().text(0).str(), "nothing") << "newest first";
  EXPECT_EQ(lines(d.results()), std::vector<std::string>{"    Quiet"});
  // Both words have to be in the same comment. Butter is only in Lunch 2 and cold only in News 1,
  // so nothing matches.
  d.searchText().setEditText(VString("butter AND cold"));
  d.start();
  EXPECT_EQ(d.title().str(), "Search results: 0 of 4 topics matched");
  EXPECT_EQ(d.statusBox().text().str(), "No comments found that match your request");
  EXPECT_TRUE(lines(d.results()).empty());
}

TEST_F(SearchWindowTest, TheButtonsWalkTheHitsAndTheListFollows) {
  CSrchDlg& d = search("soup");
  ASSERT_EQ(d.query().count(), 3) << "Lunch 1, News 1, News 2";
  EXPECT_EQ(d.query().position(), 0);
  EXPECT_FALSE(d.isControlEnabled("previous"));
  EXPECT_FALSE(d.isControlEnabled("first"));
  EXPECT_TRUE(d.isControlEnabled("last"));
  d.press("next");
  EXPECT_EQ(d.query().position(), 1);
  EXPECT_EQ(d.currentLine(), 1) << "the next hit is in News: its line is chosen";
  EXPECT_EQ(d.results().selectedIndexes(), std::vector<int>{1});
  EXPECT_TRUE(d.isControlEnabled("previous"));
  // Goes from News 1 to News 2, so the position moves while the chosen line stays. Now both the
  // last hit and the last line are reached, and both buttons go off.
  d.press("next");
  EXPECT_EQ(d.query().position(), 2);
  EXPECT_FALSE(d.isControlEnabled("next")) << "the last hit";
  EXPECT_FALSE(d.isControlEnabled("last")) << "the last line";
  d.press("first");
  EXPECT_EQ(d.currentLine(), 0);
  EXPECT_EQ(d.query().position(), 0) << "the line's topic at its first hit";
  EXPECT_EQ(d.results().selectedIndexes(), std::vector<int>{0});
}

TEST_F(SearchWindowTest, TheResultOutlivesARebuildOfTheFramesTree) {
  CSrchDlg& d = search("soup");
  // The results were found over the tree that is replaced here. Going to another line afterwards
  // must still reach the right topic.
  ASSERT_EQ(frame->validateStatus(false), 1) << "the frame builds its topic tree anew";
  d.press("last");
  EXPECT_EQ(d.currentLine(), 1);
  EXPECT_EQ(d.query().results().topicAt(d.query().position())->name().str(), "News")
      << "the line's topic is found again through the frame";
}

TEST_F(SearchWindowTest, EmptyAndFaultyTextsRunNothing) {
  CSrchDlg& d = search("");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, "Please enter the search text.");
  EXPECT_EQ(d.searchText().count(), 0);
  // The parenthesis is never closed. The text is refused before a query is kept, so the history
  // and the last query both stay empty.
  d.searchText().setEditText(VString("soup AND (cold"));
  d.start();
  EXPECT_EQ(boxes.boxes.back().text, "Extra left parentheses or missing right parentheses.");
  EXPECT_EQ(d.searchText().count(), 0) << "nothing kept, nothing run";
  EXPECT_TRUE(d.lastQuery().isEmpty());
}

TEST_F(SearchWindowTest, AHitOpensItsTopicAtItsFirstMatchingComment) {
  // Cold is in News 1 and tomorrow in News 2, so one topic has two hits, and the lower comment
  // number is the one to open.
  CSrchDlg& d = search("tomorrow OR cold");
  std::vector<std::pair<std::string, std::int32_t>> opened;
  // Stands in for the frame and notes what it is asked to open. Its result of 1 counts as opened,
  // and the search then minimises itself.
  d.setOpener([&opened](Conference* topic, std::int32_t comment) {
    opened.push_back({topic->name().str(), comment});
    return 1;
  });
  ASSERT_EQ(lines(d.results()), std::vector<std::string>{"    News"});
  d.results().setSel(0, true);
  d.openSelected();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::pair<std::string, std::int32_t>{"News", 1})) << "comment 1 is the first hit";
  EXPECT_TRUE(d.isMinimised()) << "opening minimises the search";
  ASSERT_NE(d.minimisedBox(), nullptr);
  ASSERT_TRUE(windows_test::save(windows_test::framed(*d.minimisedBox()), "minimised.png"));
  EXPECT_EQ(d.minimisedBox()->text("second").str(), "&Close");
  d.restore();
  EXPECT_FALSE(d.isMinimised());
  // Without a window of the topic the frame's own opener refuses; the
  // frame still is the one asked.
  d.setOpener([this, &opened](Conference* topic, std::int32_t comment) {
    opened.push_back({topic->name().str(), comment});
    return frame->openTopic(topic, comment, true);
  });
  QListWidget* list = static_cast<QListWidget*>(d.results().widget());
  windows_test::showExposed(d.widget());
  ASSERT_EQ(list->count(), 1);
  list->setCurrentRow(0);
  // Raises the list's own signal, so that the path from a double click to the opener is tested
  // without working out a mouse position.
  emit list->itemDoubleClicked(list->item(0));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].second, 1);
}

// With the real topic windows.
class SearchAndOpen : public SearchWindowTest {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = SearchWindowTest::neighbours();
    n.topicWindows = &maker;
    return n;
  }
  CTopicWindows maker;
};

TEST_F(SearchAndOpen, OpeningAHitShowsThatCommentInItsTopicWindow) {
  CSrchDlg& d = search("tomorrow");
  ASSERT_EQ(lines(d.results()), std::vector<std::string>{"    News"});
  d.results().setSel(0, true);
  d.openSelected();
  CMDIView* shown = nullptr;
  // The frame may have windows for other topics too, so the right one is found by its topic's
  // name. The cast gives null for a window of another kind, which the check below would report.
  for (TTopicWindow* w : frame->topicWindows()) {
    Conference* topic = w->getConference();
    if (topic && topic->name().str() == "News") shown = dynamic_cast<CMDIView*>(w);
  }
  ASSERT_NE(shown, nullptr) << "the hit's topic has a window";
  ASSERT_NE(shown->conversation(), nullptr);
  CQuery* conversation = shown->conversation()->viewer()->query();
  ASSERT_NE(conversation, nullptr);
  // Positions count from 0, while comments count from 1.
  EXPECT_EQ(conversation->position(), 1) << "the window shows comment 2, the hit";
}

TEST_F(SearchWindowTest, TheCloseBoxDeletesTheWindowAndTheNextSearchStartsAfresh) {
  CSrchDlg& d = search("soup");
  // Changes a setting from its default, so that the check below can tell fresh settings from kept
  // ones.
  frame->searchData()->setCaseSensitive(true);
  QCloseEvent closing;
  // The event is delivered before the call returns. From here on d may name a deleted window, so
  // the test asks dialog() again instead.
  QApplication::sendEvent(d.widget(), &closing);
  EXPECT_EQ(dialog(), nullptr) << "the parameters no longer name it";
  QApplication::processEvents();
  frame->search();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_FALSE(frame->searchData()->caseSensitive()) << "fresh settings";
  EXPECT_EQ(dialog()->searchText().count(), 1) << "the same history";
  EXPECT_EQ(dialog()->searchText().editText().str(), "soup");
}

TEST_F(SearchWindowTest, APastedTextTooLongForAQueryIsRefused) {
  frame->search();
  CSrchDlg& d = *dialog();
  auto* edit = static_cast<QComboBox*>(d.searchText().widget())->lineEdit();
  // Five characters over the limit. The paste is refused as a whole: the field stays empty instead
  // of keeping the first part.
  QApplication::clipboard()->setText(QString(static_cast<int>(CSrchDlg::kTextLimit) + 5, 'y'));
  edit->setFocus();
  edit->paste();
  QApplication::processEvents();
  EXPECT_TRUE(d.searchText().editText().isEmpty());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, "The search text is too long: it may hold at most 218 bytes.");
  // Exactly the limit, to show that the bound itself is still allowed.
  QApplication::clipboard()->setText(QString(static_cast<int>(CSrchDlg::kTextLimit), 'y'));
  edit->paste();
  EXPECT_EQ(d.searchText().editText().length(), CSrchDlg::kTextLimit) << "the longest text is taken";
}

}  // namespace
