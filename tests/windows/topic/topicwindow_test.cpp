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
#include <QTest>
#include <algorithm>
#include <set>

#include "editor/twineditor.h"
#include "frame/jobs/cbktask.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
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
#include "windows/conversation/cconfviewer.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/cgvgalleryview.h"
#include "windows/topic/cgvpanelview.h"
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
  for (int i = 0; i < 11; ++i) made.push_back(m.createConf(VString("Sub " + std::to_string(i)), lunch, VString("TESTER")));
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
  for (Case c : {Case{0, VK_RIGHT, 1}, Case{1, VK_LEFT, 0}, Case{0, VK_LEFT, -1}, Case{6, VK_RIGHT, -1},
                 Case{1, VK_DOWN, 6}, Case{0, VK_DOWN, 5}, Case{6, VK_UP, 1}, Case{2, VK_UP, -1}, Case{4, VK_DOWN, 6}}) {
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
  for (std::size_t i = 0; i < left->count(); ++i) numbers += std::to_string(static_cast<CAppend*>(left->at(i))->number()) + " ";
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
  frame->show();
  CMDIView* root = rootWindow();
  CMDIView* lunch = open("Lunch");
  ASSERT_TRUE(root && lunch);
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
    // The Environment menu checks the one in force: Gallery, Panels, Text Only.
    VPopupMenu& menu = *frame->environmentMenu();
    frame->updateMenus(&menu);
    EXPECT_EQ(menu.at(0)->isChecked(), !s.textOnly && !s.panels) << s.name;
    EXPECT_EQ(menu.at(1)->isChecked(), !s.textOnly && s.panels) << s.name;
    EXPECT_EQ(menu.at(2)->isChecked(), s.textOnly) << s.name;
  }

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

}  // namespace
