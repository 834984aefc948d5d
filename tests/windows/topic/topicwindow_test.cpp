// Verifies the topic windows on a real store, opened by the frame: the
// root window with its picture only and a child window with panels or a
// gallery and its conversation; the grid cells of both styles, the arrow
// keys in reading order, the scroll range, re-numbered positions; the
// splitter and layouts; the reading state stored on closing; sending and
// saving with their failures; deleting comments; hold and release; the
// frame's opening of windows and its next updated topic; the frame's
// Environment switches over every window, kept in the user's record, and a
// subtopic's door dragged onto the toolbar; with screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <set>

#include "editor/twineditor.h"
#include "frame/jobs/cbktask.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "foundation/tstring.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/win/winmsgbox.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conffuncctree.h"
#include "store/server/server.h"
#include "tests/frame/framedoubles.h"
#include "tests/windows/topic/topicwindowfixture.h"
#include "tests/support/child.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "windows/controls/resizeview.h"
#include "windows/controls/tviewbutton.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/detail/cgvgalleryview.h"
#include "windows/topic/detail/cgvpanelview.h"
#include "windows/topic/cmdiview.h"

namespace {

using namespace frame_test;
using topic_test::TopicWindowTest;

TEST_F(TopicWindowTest, TheLoginOpensTheRootWindowWithItsPictureOnly) {
  // The frame logged in with the maker: the root's window is open.
  ASSERT_EQ(frame->topicWindows().size(), 1u);
  CMDIView* root = rootWindow();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isRootTopic());
  EXPECT_FALSE(root->hasConversation());
  root->closeBox();
  QApplication::processEvents();
  EXPECT_EQ(frame->topicWindows().size(), 1u) << "the root window cannot be closed";
  EXPECT_EQ(root->closeQuery(), 0) << "but lets the program end";
  EXPECT_NE(dynamic_cast<CGVPanelView*>(root->picture()), nullptr);
}

// The root window asks for its own size as it opens; opened maximised in a
// shown frame it must still fill the frame, and its picture the window's
// client area inside caption and border, maximised or not.
TEST_F(TopicWindowTest, TheRootPictureFillsTheClientMaximisedOrNot) {
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  Conference* topic = root->getConference();
  delete root;
  frame->resize(720, 540);
  frame->show();
  QTest::qWait(50);
  ASSERT_EQ(frame->openTopic(topic, -1, false), 1);
  QTest::qWait(50);
  root = rootWindow();
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->isZoomed());
  QWidget* area = frame->client()->area()->viewport();
  EXPECT_EQ(root->width(), area->width());
  EXPECT_EQ(root->height(), area->height());
  root->showNormal();
  QTest::qWait(50);
  EXPECT_EQ(root->width(), 600);
  EXPECT_EQ(root->height(), 400);
  for (const char* state : {"normal", "maximised"}) {
    if (state[0] == 'm') {
      root->widget()->showMaximized();
      QTest::qWait(50);
    }
    QWidget* client = root->childParent();
    EXPECT_EQ(root->clientWidth(), client->width()) << state;
    EXPECT_EQ(root->picture()->width(), client->width()) << state;
    EXPECT_EQ(root->picture()->height(), client->height()) << state;
  }
}

TEST_F(TopicWindowTest, OpeningAgainActivatesTheWindowAndALostServerRefuses) {
  CMDIView* lunch = open("Lunch");
  ASSERT_NE(lunch, nullptr);
  EXPECT_TRUE(lunch->hasConversation());
  open("News");
  lunch->showMinimized();
  std::size_t count = frame->topicWindows().size();
  EXPECT_EQ(frame->openTopic(loaded("Lunch"), -1, false), 1);
  EXPECT_EQ(frame->topicWindows().size(), count) << "no second window";
  EXPECT_EQ(frame->client()->activeChild(), lunch);
  EXPECT_FALSE(lunch->isIconic());
  frame->connectionLost();
  boxes.boxes.clear();
  EXPECT_EQ(frame->openTopic(loaded("Sports"), -1, false), 0);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_NE(boxes.boxes.back().text.find("lost connection"), std::string::npos);
}

// Opening a topic polls first: a comment that came since the last poll is
// counted before the window opens.
TEST_F(TopicWindowTest, OpeningATopicPollsFirst) {
  std::unique_ptr<Conference> elsewhere = server->manager()->openConfByName(VString("News"));
  ASSERT_TRUE(elsewhere);
  auto comment = std::make_unique<CAppend>();
  auto items = std::make_unique<VOrdCollect>();
  items->add(new VString("Fresh news"));
  comment->insertPart(CAppend::kContent, std::move(items));
  ASSERT_EQ(elsewhere->addAppend(std::move(comment)), 1);
  ASSERT_FALSE(loaded("News")->status & kConfUnread);
  ASSERT_NE(open("Lunch"), nullptr);
  EXPECT_TRUE(loaded("News")->status & kConfUnread);
  EXPECT_EQ(loaded("News")->unreadCount, 1);
}

TEST_F(TopicWindowTest, ATopicWithoutInformationMakesNoWindow) {
  ConfFuncCtree ghost(server->manager(), CHandle(999, 1, 1, 1), VString("Ghost"), false, VString());
  boxes.boxes.clear();
  EXPECT_EQ(maker.makeTopicWindow(*frame, ghost, VString(), false, true, -1), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.find("Could not open"), 0u);
}

TEST_F(TopicWindowTest, CellsOfBothStyles) {
  struct Case {
    int cell, x, y;
  };
  for (Case c : {Case{0, 8, 8}, Case{1, 122, 8}, Case{4, 464, 8}, Case{5, 8, 122}, Case{6, 122, 122}}) {
    int x, y;
    CGVPanelView::cellOrigin(c.cell, x, y);
    EXPECT_EQ(x, c.x) << "panel cell " << c.cell;
    EXPECT_EQ(y, c.y) << "panel cell " << c.cell;
  }
  for (Case c : {Case{1, 144, 8}, Case{4, 486, 8}, Case{5, 30, 182}, Case{6, 144, 182}}) {
    int x, y;
    CGVGalleryView::cellOrigin(c.cell, x, y);
    EXPECT_EQ(x, c.x) << "door cell " << c.cell;
    EXPECT_EQ(y, c.y) << "door cell " << c.cell;
  }
  // In the root window the first subtopic sits in cell 0; elsewhere cell 0
  // holds the conversation panel.
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->picture()->positions()[0]->left(), 8);
  EXPECT_EQ(root->picture()->positions()[0]->top(), 8);
  CMDIView* lunch = open("Lunch");
  ASSERT_TRUE(lunch);
  ASSERT_EQ(lunch->picture()->positions().size(), 1u);
  EXPECT_EQ(lunch->picture()->positions()[0]->left(), 122);
  EXPECT_EQ(lunch->picture()->special()->left(), 8);
  // The minimised window's picture: the icon on the topic's colour.
  ASSERT_TRUE(lunch->iconPicture() && lunch->iconPicture()->hasBitmap());
  int iw, ih;
  lunch->iconPicture()->getSize(iw, ih);
  EXPECT_EQ(iw, 36);
  EXPECT_EQ(ih, 36);
}

TEST_F(TopicWindowTest, PositionsAreRenumberedAndTheLastRowScrollsIntoView) {
  ConfManager& m = *server->manager();
  Conference* lunch = loaded("Lunch");
  for (int i = 0; i < 11; ++i)
    made.push_back(m.createConf(VString("Sub " + std::to_string(i)), lunch, VString("TESTER")));
  frame->validateStatus(false);
  lunch = loaded("Lunch");
  // Stored positions out of order, one with none yet.
  std::unique_ptr<VOrdCollect> children = frame->visibleChildren(lunch);
  ASSERT_TRUE(children);
  for (std::size_t i = 0; i < children->count(); ++i) {
    static_cast<Conference*>(children->at(i))->order = static_cast<std::int16_t>(40 - 3 * static_cast<int>(i));
  }
  auto* soup = static_cast<Conference*>(children->at(0));
  soup->order = 32000;
  const std::string lastName = soup->name().str();
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  CGraphicView* picture = w->picture();
  std::vector<int> positions;
  for (CTopicGraphic* g : picture->positions()) positions.push_back(frame->findLoadedConf(g->handle)->order);
  std::vector<int> dense(positions.size());
  for (std::size_t i = 0; i < dense.size(); ++i) dense[i] = static_cast<int>(i) + 1;
  EXPECT_EQ(positions, dense);
  EXPECT_EQ(frame->findLoadedConf(picture->positions().back()->handle)->name().str(), lastName)
      << "the topic without a position comes last";
  // Twelve panels and the conversation panel: the last row can be shown.
  auto* panels = dynamic_cast<CGVPanelView*>(picture);
  ASSERT_TRUE(panels);
  picture->resize(600, 200);
  picture->updateScrollRange();
  CTopicGraphic* last = picture->positions().back();
  int bottomReachable = picture->scrollMaximum(VScrollView::kVertical) + picture->clientHeight();
  EXPECT_GE(bottomReachable, last->top() + CGVPanelView::kPanel) << "range " << panels->scrollRange();
  // The doors' last row too, with its floor.
  w->setPictureKind(false);
  picture = w->picture();
  auto* doors = dynamic_cast<CGVGalleryView*>(picture);
  ASSERT_TRUE(doors);
  picture->resize(600, 200);
  picture->updateScrollRange();
  last = picture->positions().back();
  bottomReachable = picture->scrollMaximum(VScrollView::kVertical) + picture->clientHeight();
  EXPECT_GE(bottomReachable, last->top() + CGVGalleryView::kFloor) << "range " << doors->scrollRange();
}

TEST_F(TopicWindowTest, ArrowKeysMoveInReadingOrder) {
  CMDIView* w = rootWindow();
  ASSERT_TRUE(w);
  CGraphicView* picture = w->picture();
  // Seven topics in the root window: row 1 holds five, row 2 two.
  ASSERT_EQ(picture->positions().size(), 7u);
  auto at = [&](int i) { return picture->positions()[static_cast<std::size_t>(i)]; };
  struct Case {
    int from, key, to;  // -1: a beep, the selection kept
  };
  for (Case c :
       {Case{0, VK_RIGHT, 1}, Case{1, VK_LEFT, 0}, Case{0, VK_LEFT, -1}, Case{6, VK_RIGHT, -1}, Case{1, VK_DOWN, 6},
        Case{0, VK_DOWN, 5}, Case{6, VK_UP, 1}, Case{2, VK_UP, -1}, Case{4, VK_DOWN, 6}}) {
    picture->select(at(c.from));
    boxes.beeps.clear();
    picture->keyDown(c.key, "");
    if (c.to < 0) {
      EXPECT_EQ(picture->selected(), at(c.from)) << c.from << " key " << c.key;
      EXPECT_FALSE(boxes.beeps.empty()) << c.from << " key " << c.key;
    } else {
      EXPECT_EQ(picture->selected(), at(c.to)) << c.from << " key " << c.key;
    }
  }
}

TEST_F(TopicWindowTest, ADoubleClickOrEnterOpensTheSubtopic) {
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  CGraphicView* picture = root->picture();
  CTopicGraphic* news = nullptr;
  for (CTopicGraphic* g : picture->positions()) {
    if (frame->findLoadedConf(g->handle)->name().str() == "News") news = g;
  }
  ASSERT_TRUE(news);
  // Empty space does nothing.
  picture->mouseDoubleClick(picture->clientWidth() - 2, picture->clientHeight() - 2, 0);
  EXPECT_EQ(window("News"), nullptr);
  picture->mouseDown(news->left() + 5, news->top() + 5, 0);
  picture->mouseUp(news->left() + 5, news->top() + 5, 0);
  EXPECT_EQ(picture->selected(), news);
  picture->mouseDoubleClick(news->left() + 5, news->top() + 5, 0);
  EXPECT_NE(window("News"), nullptr);
  delete window("News");
  picture->keyDown(VK_RETURN, "");
  EXPECT_NE(window("News"), nullptr);
}

TEST_F(TopicWindowTest, SplitterAndLayouts) {
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  w->resize(600, 400);
  QApplication::processEvents();
  int h = w->clientHeight();
  int left = 0, top = 0;
  vClientToScreen(w, left, top);
  w->splitterMoved(top + h / 5);
  EXPECT_EQ(w->splitPosition(), h / 5);
  struct Drag {
    int y, split;
  };
  for (Drag d : {Drag{-50, 0}, Drag{h + 100, h - 20}, Drag{100, 100}}) {
    w->splitterMoved(top + d.y);
    EXPECT_EQ(w->splitPosition(), d.split) << d.y;
  }
  w->setLayout(CTopicHost::kPictureOnly);
  EXPECT_TRUE(w->isPictureMaximized());
  EXPECT_FALSE(w->conversation()->isVisible());
  w->setLayout(CTopicHost::kBoth);
  EXPECT_FALSE(w->isPictureMaximized());
  EXPECT_TRUE(w->conversation()->isVisible());
  EXPECT_TRUE(w->picture()->isVisible());
  w->conversation()->maximize();
  EXPECT_FALSE(w->picture()->isVisible());
  w->conversation()->restore();
  EXPECT_TRUE(w->picture()->isVisible());
}

TEST_F(TopicWindowTest, TheReadingStateStoredOnClosing) {
  struct Case {
    const char* name;
    bool held, seenEnd, lostServer;
    bool advanced;
  };
  for (Case c : {Case{"seen end", false, true, false, true}, Case{"end not seen", false, false, false, false},
                 Case{"on hold", true, true, false, false}, Case{"server lost", false, true, true, false}}) {
    restart(true);
    for (Conference* t : frame->loadedConfs()) {
      if (t->priority() != 0 && !t->isMember(*frame->user())) {
        ASSERT_EQ(t->addMember(*frame->user()), 0);
      }
    }
    Conference* news = loaded("News");
    addComments(*news, 3);
    std::unique_ptr<ConfData> record = frame->getConfUserRec(news->handle(), true);
    record->lastRead = 1;
    frame->putConfUserRec(*record);
    frame->updateConfState(news, false);
    ASSERT_EQ(news->unreadCount, 2) << c.name;
    CMDIView* w = open("News");
    ASSERT_TRUE(w) << c.name;
    if (c.held) {
      ASSERT_EQ(w->setHold(true), 1) << c.name;
    }
    if (c.seenEnd) w->setUpdated(0);
    if (c.lostServer) frame->connectionLost();
    delete w;
    std::unique_ptr<ConfData> after = frame->getConfUserRec(news->handle(), false);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(after->lastRead, c.advanced ? 3 : 1) << c.name;
    EXPECT_EQ(news->unreadCount, c.advanced ? 0 : 2) << c.name;
    if (!c.lostServer) {
      EXPECT_EQ((after->holdFlags & ConfData::kHeld) != 0, c.held) << c.name;
    }
  }
}

TEST_F(TopicWindowTest, CaptionsOnHoldBeforeUpdated) {
  Conference* lunch = loaded("Lunch");
  addComments(*lunch, 2);
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  w->setUpdated(1);
  EXPECT_EQ(w->title().str(), "Lunch" + std::string(resString(328)));
  ASSERT_EQ(w->setHold(true), 1);
  EXPECT_EQ(w->title().str(), "Lunch <" + std::string(resString(347)) + ">");
  // Release works also once the new comments are gone.
  lunch->status &= ~kConfUnread;
  EXPECT_EQ(w->setHold(false), 1);
  EXPECT_FALSE(lunch->status & kConfHeld);
  EXPECT_EQ(w->setHold(true), 0) << "nothing new to hold back";

  // The Topic menu offers Release for a held topic without new comments.
  ASSERT_EQ(w->setHold(false), 0);
  lunch->status |= kConfHeld;
  frame->client()->activate(w);
  frame->menuOpening(frame->topicMenu());
  VMenuItem* release = nullptr;
  for (int i = 0; i < frame->topicMenu()->count(); ++i) {
    if (frame->topicMenu()->at(i)->text().str() == resString(361)) release = frame->topicMenu()->at(i);
  }
  ASSERT_NE(release, nullptr);
  EXPECT_TRUE(release->isEnabled());
  EXPECT_EQ(frame->releaseTopic(), 1);
}

TEST_F(TopicWindowTest, SendingAndItsFailures) {
  Conference* lunch = loaded("Lunch");
  addComments(*lunch, 1);
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  w->setUpdated(0);
  type(w, "Hello all");
  ASSERT_EQ(w->sendUpdate(), 1);
  EXPECT_EQ(lunch->lastAppendNumber(), 2);
  ASSERT_EQ(frame->jobCount(), 1) << "the new comment is indexed";
  // The frame's timer runs the jobs; here the job is let go by hand.
  CBkTask* job = frame->jobs()[0];
  frame->taskProgress(job, 100);
  delete job;
  EXPECT_FALSE(w->isUpdateModified());
  EXPECT_FALSE(w->conversation()->hasUpdate());
  EXPECT_FALSE(w->isUpdated()) << "one's own comment marks nothing updated";
  EXPECT_EQ(w->title().str(), "Lunch");
  EXPECT_EQ(w->lastSeen(), 2);

  // An empty editor sends nothing.
  EXPECT_EQ(w->sendUpdate(), 1);
  EXPECT_EQ(lunch->lastAppendNumber(), 2);

  // The store refuses (the topic was deleted elsewhere): 2512, and the text
  // and its flag stay for another try.
  type(w, "Still here");
  ConfManager& m = *server->manager();
  ASSERT_EQ(m.deleteConf(*lunch), 0);
  boxes.boxes.clear();
  EXPECT_EQ(w->sendUpdate(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could not append to `Lunch`.");
  EXPECT_TRUE(w->isUpdateModified());
  EXPECT_TRUE(w->conversation()->hasUpdate());
}

TEST_F(TopicWindowTest, SavingKeepsTheCommentAndAClosedWindowBringsItBack) {
  CMDIView* w = open("News");
  ASSERT_TRUE(w);
  type(w, "For later");
  EXPECT_EQ(w->saveUpdate(), 0);
  EXPECT_FALSE(w->isUpdateModified());
  delete w;
  std::unique_ptr<ConfData> record = frame->getConfUserRec(loaded("News")->handle(), true);
  ASSERT_TRUE(record && record->savedAppend());
  w = open("News");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->conversation()->hasUpdate());
  EXPECT_TRUE(w->conversation()->isEditorOpen());
  // Saving an empty editor erases it.
  w->conversation()->commentEditor()->selectAll();
  w->conversation()->commentEditor()->deleteSel(true);
  EXPECT_EQ(w->saveUpdate(), 0);
  record = frame->getConfUserRec(loaded("News")->handle(), true);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->savedAppend(), nullptr);
}

TEST_F(TopicWindowTest, DeletingARangeOfComments) {
  Conference* lunch = loaded("Lunch");
  addComments(*lunch, 4);
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  dialogs.answers = {std::string("abc"), std::string("2"), std::string("0"), std::string("3")};
  boxes.answer(IDYES);
  EXPECT_EQ(w->deleteAppends(), 1);
  std::unique_ptr<VOrdCollect> left = lunch->getAppends(1, 4);
  ASSERT_TRUE(left);
  std::string numbers;
  for (std::size_t i = 0; i < left->count(); ++i)
    numbers += std::to_string(static_cast<CAppend*>(left->at(i))->number()) + " ";
  EXPECT_EQ(numbers, "1 4 ");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, std::string(resString(300)) + " 2 - 3?");
  left->deleteAll();
  // Cancel at the first question deletes nothing.
  dialogs.answers = {std::nullopt};
  EXPECT_EQ(w->deleteAppends(), 0);
  dialogs.answers = {std::string("1"), std::nullopt};
  EXPECT_EQ(w->deleteAppends(), 0);
  // The store refuses a bad range: 2514.
  dialogs.answers = {std::string("9"), std::string("3")};
  boxes.answer(IDYES);
  boxes.boxes.clear();
  EXPECT_EQ(w->deleteAppends(), 0);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text.find("Could not delete appends 9 - 3"), 0u) << boxes.boxes.back().text;
}

// The conversation finds the count of new comments it was handed stale and
// has every topic's state refreshed while its window is still being made:
// the window takes no notice until it is whole.
TEST_F(TopicWindowTest, AStaleCountOfNewCommentsIsRefreshedAsTheWindowOpens) {
  Conference* lunch = loaded("Lunch");
  addComments(*lunch, 2);
  frame->checkUpdates();
  lunch = loaded("Lunch");
  lunch->unreadCount = 0;
  CMDIView* w = open("Lunch");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 2) << "refreshed from the store";
  EXPECT_TRUE(w->hasConversation() && w->topicInfo());
}

TEST_F(TopicWindowTest, TheLastReleaseDeletesTheWindowOnlyAfterwards) {
  CMDIView* w = open("Travel");
  ASSERT_TRUE(w);
  std::size_t before = frame->topicWindows().size();
  w->addUse();  // a topic dialog runs on it
  w->release();
  EXPECT_EQ(w->useCount(), 1);
  // The refresh of a gone topic releases the window's own use while the
  // frame walks its windows: it must still be there when the walk goes on.
  w->release();
  EXPECT_EQ(frame->topicWindows().size(), before);
  for (int i = 0; i < 20 && frame->topicWindows().size() == before; ++i) VNotifier::instance().waitYield(10);
  EXPECT_EQ(frame->topicWindows().size(), before - 1);
}

// Validate Status puts new topic objects in place of the old ones: the
// open windows find theirs again and stay; only a gone topic's closes.
TEST_F(TopicWindowTest, ValidatingTheStatusKeepsTheOpenWindows) {
  CMDIView* travel = open("Travel");
  ASSERT_TRUE(travel && open("Books"));
  ASSERT_EQ(server->manager()->deleteConf(*loaded("Books")), 0);
  ASSERT_EQ(frame->validateStatus(false), 1);
  for (int i = 0; i < 5; ++i) VNotifier::instance().waitYield(10);
  EXPECT_EQ(window("Travel"), travel);
  EXPECT_EQ(travel->getConference(), loaded("Travel"));
  std::vector<TTopicWindow*> windows = frame->topicWindows();
  EXPECT_EQ(windows.size(), 2u) << "the root's and Travel's";
}

// A new subtopic opens in a window of its own in front, whose topic the
// information dialog then shows.
TEST_F(TopicWindowTest, ANewSubtopicOpensInFrontForItsInformation) {
  struct Info : TFrameTopicInfo {
    bool topicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool, bool) override {
      TTopicWindow* active = frame.activeTopicWindow();
      shown.push_back(topic.name().str() + (active && active == owner ? " over its window" : " elsewhere"));
      return true;
    }
    bool showTopicInfo(CTopView&, Conference&, VWindow*) override { return true; }
    void activityLog(CTopView&, ConfManager&) override {}
    std::vector<std::string> shown;
  } info;
  CTopView::Neighbours n = frame->neighbours();
  n.topicInfo = &info;
  frame->setNeighbours(n);
  ASSERT_TRUE(open("Lunch"));
  EXPECT_EQ(frame->createTopic(VString("Pasta"), loaded("Lunch"), server->manager(), true), CTopView::kTopicCreated);
  EXPECT_EQ(info.shown, std::vector<std::string>{"Pasta over its window"});
  EXPECT_TRUE(window("Pasta"));
}

TEST_F(TopicWindowTest, TheNextUpdatedTopicHeldLast) {
  Conference* lunch = loaded("Lunch");
  Conference* news = loaded("News");
  Conference* books = loaded("Books");
  addComments(*lunch, 1);
  addComments(*news, 1);
  addComments(*books, 1);
  news->status |= kConfHeld;
  Conference* first = frame->nextUpdated(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, news) << "a held topic comes last";
  Conference* second = frame->nextUpdated(first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, news);
  EXPECT_EQ(frame->nextUpdated(second), news);
  EXPECT_EQ(frame->nextUpdated(news), first) << "wraps to the start";
}

TEST_F(TopicWindowTest, OpeningSeveralTopicsWithProgressAndStop) {
  auto topics = std::make_unique<VOrdCollect>();
  for (const char* name : {"News", "Sports", "Books"}) topics->add(loaded(name));
  std::size_t before = frame->topicWindows().size();
  frame->openTopics(std::move(topics));
  EXPECT_EQ(frame->topicWindows().size(), before + 3);
  const auto& texts = dialogs.log.progressTexts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Opening `Sports`..."), texts.end());
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  // Stop pressed: nothing more opens.
  dialogs.log.stopPressed = true;
  topics = std::make_unique<VOrdCollect>();
  for (const char* name : {"Music", "Garden"}) topics->add(loaded(name));
  frame->openTopics(std::move(topics));
  EXPECT_EQ(frame->topicWindows().size(), before + 3);
  frame->openTopics(nullptr);
}

// Each opening polls: a topic deleted elsewhere goes from the loaded topics
// at the first opening, and the later ones are found again by handle.
TEST_F(TopicWindowTest, OpeningSeveralSkipsATopicThatTheFirstPollRemoved) {
  auto topics = std::make_unique<VOrdCollect>();
  for (const char* name : {"News", "Sports", "Books"}) topics->add(loaded(name));
  std::unique_ptr<Conference> gone = server->manager()->openConfByName(VString("Sports"));
  ASSERT_TRUE(gone);
  ASSERT_EQ(server->manager()->deleteConf(*gone), 0);
  frame->openTopics(std::move(topics));
  EXPECT_NE(window("News"), nullptr);
  EXPECT_NE(window("Books"), nullptr);
  EXPECT_EQ(window("Sports"), nullptr);
}

TEST_F(TopicWindowTest, RestoringTheFrameOpensTheNextUpdatedTopic) {
  addComments(*loaded("Garden"), 1);
  frame->userRecord()->setShowNextUpdate(true);
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  frame->client()->activate(root);
  frame->restoredFromMinimised();
  for (int i = 0; i < 20 && !window("Garden"); ++i) VNotifier::instance().waitYield(10);
  EXPECT_NE(window("Garden"), nullptr);
  // Without the option nothing opens.
  addComments(*loaded("Music"), 1);
  frame->userRecord()->setShowNextUpdate(false);
  frame->client()->activate(root);
  frame->restoredFromMinimised();
  QApplication::processEvents();
  EXPECT_EQ(window("Music"), nullptr);
}

TEST_F(TopicWindowTest, ACommentSentHereIsReadByAnotherProcess) {
  CMDIView* w = open("Sports");
  ASSERT_TRUE(w);
  type(w, "Match on Friday");
  ASSERT_EQ(w->sendUpdate(), 1);
  for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
    frame->taskProgress(job, 100);
    delete job;
  }
  const std::string config = (dir / "QORVCT.CFG").string();
  Child reader([&](int) {
    ScriptedMessageBoxes quiet;
    ServerFunc other(config);
    if (other.status() != 0 || !other.manager()) return 2;
    std::unique_ptr<Conference> sports = other.manager()->openConfByName(VString("Sports"));
    if (!sports) return 3;
    std::unique_ptr<VOrdCollect> read = sports->getAppends(1, 1);
    if (!read || read->count() != 1) return 4;
    auto* comment = static_cast<CAppend*>(read->at(0));
    auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
    bool same = items && items->count() == 1 && static_cast<VString*>(items->at(0))->str() == "Match on Friday" &&
                comment->textPart(CAppend::kAuthor)->str() == "TESTER";
    read->deleteAll();
    return same ? 0 : 1;
  });
  EXPECT_EQ(reader.wait(), 0);
}

TEST_F(TopicWindowTest, Screenshots) {
  Conference* lunch = loaded("Lunch");
  Conference* news = loaded("News");
  addComments(*lunch, 3);
  addComments(*news, 1);
  news->status |= kConfHeld;
  frame->resize(800, 600);
  frame->show();
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  root->resize(620, 420);
  root->picture()->rebuild();
  QTest::qWait(50);
  ASSERT_TRUE(windows_test::save(windows_test::shot(*root), "topic-root-panels.png"));
  root->setPictureKind(false);
  QTest::qWait(50);
  ASSERT_TRUE(windows_test::save(windows_test::shot(*root), "topic-root-gallery.png"));
  CMDIView* child = open("Lunch");
  ASSERT_TRUE(child);
  child->resize(620, 460);
  QTest::qWait(50);
  ASSERT_TRUE(windows_test::save(windows_test::shot(*child), "topic-child-window.png"));
}

// The colours the picture part shows left of its scroll bar.
std::size_t coloursOf(CGraphicView* picture) {
  QImage image = windows_test::shot(*picture);
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width() - 24; x += 3) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

TEST_F(TopicWindowTest, TheEnvironmentsChangeEveryTopicWindowAndAreStored) {
  frame->resize(760, 560);
  ASSERT_NO_FATAL_FAILURE(windows_test::showExposed(frame->widget()));
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  // The user was in the root window's picture before opening Lunch, and
  // is in Lunch's conversation now.
  root->picture()->setFocus();
  CMDIView* lunch = open("Lunch");
  ASSERT_TRUE(lunch);
  lunch->conversation()->takeFocus();
  CUserData& record = *frame->userRecord();
  ASSERT_EQ(record.getPictureStyle(), CUserData::kPanels);
  QTest::qWait(50);
  std::string caption = frame->title().str();

  struct Step {
    const char* name;
    int (CTopView::*command)();
    bool textOnly, panels;
  } steps[] = {
      {"gallery", &CTopView::viewGallery, false, false},
      {"text only", &CTopView::viewTextOnly, true, false},
      {"panels", &CTopView::viewPanels, false, true},
      {"panels again", &CTopView::viewPanels, false, true},
  };
  for (const Step& s : steps) {
    EXPECT_EQ((frame.get()->*s.command)(), 1) << s.name;
    EXPECT_EQ(record.getPicturesOff(), s.textOnly) << s.name;
    EXPECT_EQ(record.getPictureStyle(), s.panels ? CUserData::kPanels : CUserData::kGallery) << s.name;
    QTest::qWait(50);
    for (CMDIView* w : {root, lunch}) {
      EXPECT_EQ(dynamic_cast<CGVPanelView*>(w->picture()) != nullptr, s.panels) << s.name;
      EXPECT_EQ(dynamic_cast<CGVGalleryView*>(w->picture()) != nullptr, !s.panels) << s.name;
      // Text only leaves the picture part plain: its colour alone.
      EXPECT_EQ(coloursOf(w->picture()) == 1, s.textOnly) << s.name;
    }
    EXPECT_EQ(frame->title().str(), caption) << s.name << ": the caption is back";
    EXPECT_EQ(frame->client()->activeChild(), lunch) << s.name << ": the window the user is in stays in front";
    // The Environment menu checks the one in force: Gallery, Panels, Text Only.
    VPopupMenu& menu = *frame->environmentMenu();
    frame->updateMenus(&menu);
    EXPECT_EQ(menu.at(0)->isChecked(), !s.textOnly && !s.panels) << s.name;
    EXPECT_EQ(menu.at(1)->isChecked(), !s.textOnly && s.panels) << s.name;
    EXPECT_EQ(menu.at(2)->isChecked(), s.textOnly) << s.name;
  }

  // The window behind, brought to the front, has its new picture focused
  // as the old one was.
  frame->client()->activate(root);
  QTest::qWait(50);
  EXPECT_EQ(vFocusWindow(), root->picture());

  // The sign-off stores the record with the choice.
  record.setPictureStyle(CUserData::kGallery);
  ASSERT_EQ(frame->viewTextOnly(), 1);
  ASSERT_EQ(frame->saveStatus(true), 1);
  std::unique_ptr<CUserData> stored = server->manager()->getUser(frame->user()->id(), 0, nullptr);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->getPicturesOff());
  EXPECT_EQ(stored->getPictureStyle(), CUserData::kGallery);
}

TEST_F(TopicWindowTest, ADoorDraggedOntoTheToolbarBecomesTheTopicsButton) {
  frame->resize(760, 560);
  frame->show();
  CMDIView* root = rootWindow();
  ASSERT_TRUE(root);
  QTest::qWait(50);
  CGraphicView* picture = root->picture();
  CTopicGraphic* news = nullptr;
  for (CTopicGraphic* g : picture->positions()) {
    if (g->hasHandle && frame->findLoadedConf(g->handle)->name().str() == "News") news = g;
  }
  ASSERT_TRUE(news);
  TToolbar& toolbar = *frame->toolbarView();
  int count = toolbar.buttonCount();
  TGraphicButton* second = toolbar.buttonAt(1);
  int x = news->left() + 10, y = news->top() - picture->scrollOffset() + 10;
  int overX = second->left() + 2, overY = second->top() + 4;
  vClientToScreen(&toolbar, overX, overY);
  vScreenToClient(picture, overX, overY);
  picture->mouseDown(x, y, 0);
  picture->mouseMove(x + 4, y + 4, 0);
  picture->mouseMove(overX, overY, 0);
  picture->mouseUp(overX, overY, 0);

  ASSERT_EQ(toolbar.buttonCount(), count + 1);
  TGraphicButton* made = toolbar.buttonAt(1);
  EXPECT_EQ(made->label().str(), "News");
  EXPECT_EQ(made->command().str(), "OpenTopic(\"News\")");
  EXPECT_EQ(toolbar.buttonAt(2), second);
  EXPECT_EQ(frame->pauseCount(), 0) << "the drag gave the timer back";
  QTest::qWait(50);
  EXPECT_TRUE(windows_test::save(windows_test::shot(toolbar), "toolbar-topic-button.png"));
}

TEST_F(TopicWindowTest, ScreenshotsOfTheThreeEnvironments) {
  addComments(*loaded("Lunch"), 2);
  frame->resize(760, 600);
  frame->show();
  CMDIView* lunch = open("Lunch");
  ASSERT_TRUE(lunch);
  lunch->showNormal();
  lunch->resize(620, 520);
  struct Shot {
    int (CTopView::*command)();
    const char* file;
  } shots[] = {
      {&CTopView::viewPanels, "topic-environment-panels.png"},
      {&CTopView::viewGallery, "topic-environment-gallery.png"},
      {&CTopView::viewTextOnly, "topic-environment-textonly.png"},
  };
  for (const Shot& s : shots) {
    ASSERT_EQ((frame.get()->*s.command)(), 1);
    QTest::qWait(80);
    EXPECT_TRUE(windows_test::save(windows_test::shot(*lunch), s.file)) << s.file;
  }
}

// What the screen shows of the widget now, as painted last (a grab of
// the widget would paint it anew).
QImage onScreen(QWidget* widget) {
  QWidget* top = widget->window();
  QPoint at = widget->mapTo(top, QPoint(0, 0));
  QPixmap shown = top->screen()->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height());
  return shown.toImage().convertToFormat(QImage::Format_RGB32);
}
QImage onScreen(VWindow& window) { return onScreen(window.widget()); }

// Rows of the picture that hold dark (text) pixels, left of the scroll bar.
int inkRows(const QImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width() - 24; ++x) {
      if (qGray(image.pixel(x, y)) < 100) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// A comment sent in the window, or added by another workstation and read
// by the poll, is laid out and painted at once where the view showed the
// end, in a restored and in a maximised window, and the tape leads to it;
// a view up in the conversation stays where the reader is.
TEST_F(TopicWindowTest, ANewCommentShowsAtOnceAndTheTapeLeadsToIt) {
  struct Case {
    const char* topic;
    int comments, read;
    bool maximised, sent, follows;
    const char* shot;
  };
  frame->resize(800, 600);
  windows_test::showExposed(frame->widget());
  for (Case c : {Case{"News", 3, 3, false, true, true, "topic-sent-restored.png"},
                 Case{"Sports", 3, 3, true, true, true, "topic-sent-maximised.png"},
                 Case{"Travel", 3, 3, false, false, true, "topic-polled-restored.png"},
                 Case{"Books", 1, 1, true, false, true, "topic-polled-maximised.png"},
                 Case{"Music", 12, 12, false, true, true, "topic-sent-after-many.png"},
                 Case{"Garden", 12, 0, false, false, false, "topic-polled-reading-above.png"}}) {
    Conference* topic = loaded(c.topic);
    addComments(*topic, c.comments);
    std::unique_ptr<ConfData> record = frame->getConfUserRec(topic->handle(), true);
    record->lastRead = c.read;
    ASSERT_EQ(frame->putConfUserRec(*record), 0);
    frame->updateConfState(topic, false);
    CMDIView* w = open(c.topic);
    ASSERT_TRUE(w) << c.topic;
    if (c.maximised) {
      w->widget()->showMaximized();
    } else {
      w->showNormal();
      w->resize(620, 460);
    }
    QTest::qWait(50);
    CConfViewer* viewer = w->conversation()->viewer();
    TWinEditor* shown = viewer->editor();
    ASSERT_EQ(shown->isEndVisible(), c.follows) << c.topic;
    const std::int32_t top = shown->topPosition().block;
    const int ink = inkRows(onScreen(*shown));
    if (c.sent) {
      type(w, "Sent from here");
      // The user looks at what was typed before choosing Send.
      QTest::qWait(50);
      ASSERT_EQ(frame->send(), 1) << c.topic;
    } else {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("BOB"));
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString("From elsewhere"));
      comment->insertPart(CAppend::kContent, std::move(items));
      auto other = std::find_if(made.begin(), made.end(), [&](auto& t) { return t->name().str() == c.topic; });
      ASSERT_GT((*other)->addAppend(std::move(comment)), 0) << c.topic;
      frame->checkUpdates();
    }
    QTest::qWait(50);
    const std::int32_t added = c.comments;
    ASSERT_EQ(viewer->count(), added + 1) << c.topic;
    EXPECT_TRUE(windows_test::save(onScreen(*w), c.shot)) << c.shot;
    if (c.follows) {
      EXPECT_TRUE(shown->isEndVisible()) << c.topic;
      EXPECT_EQ(shown->bottomPosition().block, added) << c.topic;
      EXPECT_GT(inkRows(onScreen(*shown)), ink) << c.topic << ": the new comment is painted";
    } else {
      EXPECT_EQ(shown->topPosition().block, top) << c.topic;
      EXPECT_FALSE(shown->isEndVisible()) << c.topic;
    }
    EXPECT_LT(shown->topPosition().block, added) << c.topic << ": comments above it still show";
    EXPECT_TRUE(w->conversation()->tapeButton(CDVConView::kEnd)->isEnabled()) << c.topic;
    EXPECT_TRUE(w->conversation()->tapeButton(CDVConView::kForward)->isEnabled()) << c.topic;
    for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
      frame->taskProgress(job, 100);
      delete job;
    }
    delete w;
  }
}

// A topic window opened without a size takes three quarters of the
// frame's client, and never less than its tool bar and a few comments
// need, inside the client where there is room.
TEST_F(TopicWindowTest, ANewWindowOpensBigEnoughForItsToolBarAndSomeComments) {
  addComments(*loaded("Lunch"), 4);
  struct Case {
    int frameWidth, frameHeight;
  };
  for (Case c : {Case{800, 600}, Case{640, 480}, Case{1280, 960}}) {
    // Nothing read (closing the window before marked all read): the view
    // opens on the first comment.
    std::unique_ptr<ConfData> record = frame->getConfUserRec(loaded("Lunch")->handle(), true);
    record->lastRead = 0;
    ASSERT_EQ(frame->putConfUserRec(*record), 0);
    frame->updateConfState(loaded("Lunch"), false);
    frame->resize(c.frameWidth, c.frameHeight);
    windows_test::showExposed(frame->widget());
    QTest::qWait(20);
    CMDIView* w = open("Lunch");
    ASSERT_TRUE(w) << c.frameWidth;
    // The root window opens maximised, and so would this one beside it.
    w->showNormal();
    QTest::qWait(50);
    const int areaWidth = frame->client()->width(), areaHeight = frame->client()->height();
    int x, y, width, height;
    w->getGeometry(x, y, width, height);
    // The least: the tool bar whole and a few comments below it.
    EXPECT_EQ(width, std::max(560, areaWidth * 3 / 4)) << c.frameWidth;
    EXPECT_EQ(height, std::max(420, areaHeight * 3 / 4)) << c.frameWidth;
    if (width <= areaWidth) {
      EXPECT_LE(x + width, areaWidth) << c.frameWidth;
    }
    if (height <= areaHeight) {
      EXPECT_LE(y + height, areaHeight) << c.frameWidth;
    }
    CDVConView* conversation = w->conversation();
    VWindow* box = conversation->statusBox();
    EXPECT_LE(box->x() + box->width(), conversation->width()) << c.frameWidth << ": the tool bar shows whole";
    // The first comments show, three at least.
    TWinEditor* shown = conversation->viewer()->editor();
    EXPECT_EQ(shown->topPosition().block, 0) << c.frameWidth;
    EXPECT_GE(shown->bottomPosition().block, 3) << c.frameWidth;
    if (c.frameWidth == 800) {
      EXPECT_TRUE(windows_test::save(onScreen(*w), "topic-first-size.png"));
    }
    delete w;
  }
}

// Minimize gives the window to the picture, whose conversation picture
// brings the conversation back; with Text Only there is no picture, so
// the conversation stays, and a window minimised before Text Only gets it
// back.
TEST_F(TopicWindowTest, TextOnlyNeverLeavesTheWindowWithoutItsConversation) {
  addComments(*loaded("Lunch"), 2);
  frame->resize(800, 600);
  frame->show();
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  w->conversation()->minimizeView();
  ASSERT_TRUE(w->isPictureMaximized());
  ASSERT_EQ(frame->viewTextOnly(), 1);
  EXPECT_FALSE(w->isPictureMaximized());
  EXPECT_TRUE(w->conversation()->isVisible());
  EXPECT_GT(w->conversation()->height(), CDVConView::kToolHeight);

  w->conversation()->minimizeView();
  EXPECT_FALSE(w->isPictureMaximized());
  EXPECT_TRUE(w->conversation()->isVisible());
  QTest::qWait(50);
  EXPECT_TRUE(windows_test::save(onScreen(*w), "topic-textonly-minimize.png"));

  // With the pictures back, Minimize works as before.
  ASSERT_EQ(frame->viewPanels(), 1);
  w = window("Lunch");
  w->conversation()->minimizeView();
  EXPECT_TRUE(w->isPictureMaximized());
}

}  // namespace
