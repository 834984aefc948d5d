// Verifies the end: the close query asking the topic windows, the wait for
// a background job that cannot stop with its progress box, the final steps
// (status and directory entry saved, filter and hooks off, help quit, the
// clipboard file released), a lost connection writing nothing, and the
// out-of-memory handler's three answers, keeping a window whose comment
// could not be saved and asking no more once Yes has ended the program.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <new>

#include "foundation/tstring.h"
#include "frame/jobs/cbktask.h"
#include "frame/tstatusbar.h"
#include "platform/help/helprecorder.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

class ShutdownTest : public FrameOnDatabase {
 protected:
  std::unique_ptr<CUserData> storedRecord() {
    std::unique_ptr<TUser> user = server->directory()->findEntry(VString("TESTER"));
    return server->manager()->getUser(user->id(), 0, nullptr);
  }
};

TEST_F(ShutdownTest, AWindowThatKeepsItsCommentCancelsTheShutdown) {
  auto* window = new TopicWindow(*frame, frame->loadedConfs()[0]);
  window->refuseClose = true;
  EXPECT_EQ(frame->exit(), 1);
  EXPECT_EQ(window->closeQuestions, 1);
  EXPECT_FALSE(frame->isShuttingDown());
  EXPECT_EQ(frame->topicWindows().size(), 1u);
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShutdownTest, TheFinalStepsSaveTheStatusAndLetGoOfEverything) {
  HelpRecorder help;
  struct Filter : VMessageFilter {
    bool filterMessage(const VEvent&) override { return false; }
  } filter;
  VNotifier::instance().setMessageFilter(&filter);
  frame->setGeometry(70, 80, 610, 410);
  QTest::qWait(20);
  new TopicWindow(*frame, frame->loadedConfs()[0]);
  EXPECT_EQ(frame->shutDown(), 0);
  EXPECT_TRUE(frame->isShuttingDown());
  EXPECT_EQ(VNotifier::instance().messageFilter(), nullptr);
  EXPECT_FALSE(VNotifier::instance().messageHookMode());
  ASSERT_EQ(help.requests.size(), 1u);
  EXPECT_EQ(help.requests[0].command, unsigned(HELP_QUIT));
  EXPECT_EQ(items.releases, 1);
  EXPECT_EQ(mail.ends, 1);
  EXPECT_TRUE(frame->topicWindows().empty());
  EXPECT_EQ(dialogs.log.stickers, 0) << "the Stickers window is forgotten";
  EXPECT_EQ(frame->topicTree(), nullptr);
  EXPECT_NE(frame->userRecord(), nullptr) << "kept for the frame's destructor";
  std::unique_ptr<CUserData> stored = storedRecord();
  EXPECT_EQ(stored->frameRect(), (CUserData::Rect{70, 80, 610, 410}));
  EXPECT_FALSE(stored->getAskPenName()) << "the status was saved with the record";
  EXPECT_TRUE(server->manager()->getUConfs(stored->id())->tree()) << "the topic tree is stored";
}

TEST_F(ShutdownTest, WithTheConnectionLostNothingIsWritten) {
  frame->connectionLost();
  boxes.boxes.clear();
  frame->setGeometry(90, 95, 500, 400);
  QTest::qWait(20);
  EXPECT_EQ(frame->shutDown(), 0);
  std::unique_ptr<CUserData> stored = storedRecord();
  EXPECT_NE(stored->frameRect(), (CUserData::Rect{90, 95, 500, 400}));
  EXPECT_TRUE(boxes.boxes.empty()) << "no second lost-connection message";
}

// An index job cannot stop: the first close request hides nothing and
// comes back; the next shows the box with 309 until the job has reported
// 100, and the program ends without a further question.
TEST_F(ShutdownTest, AnIndexJobStillRunningIsWaitedForWithTheProgressBox) {
  ConfManager& manager = *server->manager();
  std::unique_ptr<Conference> topic = manager.createConf(VString("Lunch"), frame->loadedConfs()[0], VString("TESTER"));
  ASSERT_TRUE(topic);
  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
  auto items = std::make_unique<VOrdCollect>();
  items->add(new VString("soup of the day is lentil"));
  comment->insertPart(CAppend::kContent, std::move(items));
  std::int32_t number = topic->addAppend(std::move(comment));
  ASSERT_GT(number, 0);
  frame->startIndexing(topic.get(), number);
  ASSERT_EQ(frame->jobCount(), 1);
  EXPECT_EQ(frame->statusBar()->activityBox()->text().str(), text(329));
  CBkTask* job = frame->jobs()[0];
  dialogs.log.percents.clear();
  dialogs.log.progressTexts.clear();
  bool hiddenWhileWaiting = false;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(frame->exit(), 1);
    EXPECT_TRUE(frame->isShuttingDown());
    EXPECT_TRUE(frame->isVisible()) << "the first request only posts the close again";
    job->post();
  });
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (dialogs.log.progressOpen) hiddenWhileWaiting = hiddenWhileWaiting || !frame->isVisible();
  });
  watch.start();
  EXPECT_EQ(VNotifier::instance().run(), 0);
  EXPECT_TRUE(frame->jobs().empty());
  ASSERT_FALSE(dialogs.log.progressTexts.empty());
  EXPECT_EQ(dialogs.log.progressTexts.back(), text(309));
  EXPECT_EQ(dialogs.log.progressOpen, 0) << "the box is closed at the end";
  EXPECT_TRUE(hiddenWhileWaiting);
  ASSERT_FALSE(dialogs.log.percents.empty());
  EXPECT_EQ(dialogs.log.percents.front(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  std::unique_ptr<TString> query = manager.makeQuery(TString("T=~lentil~ K=I"));
  EXPECT_EQ(topic->searchFirst(*query), number) << "the job indexed the comment";
}

class LowMemoryTest : public ShutdownTest {
 protected:
  TopicWindow* open(bool conversation = true) {
    auto* window = new TopicWindow(*frame, frame->loadedConfs()[0], conversation);
    frame->client()->activate(window);
    return window;
  }
};

TEST_F(LowMemoryTest, AWindowThatFreesSomethingOnlyWarns) {
  TopicWindow* inactive = open();
  open();
  inactive->frees = 1;
  EXPECT_EQ(frame->lowMemory(), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, text(2557));
  EXPECT_EQ(boxes.boxes[0].caption, "Konferra");
  EXPECT_TRUE(boxes.boxes[0].style & MB_SYSTEMMODAL);
  EXPECT_EQ(frame->topicWindows().size(), 2u);
}

// Closing inactive windows keeps their unsent comments first; a window
// whose comment the store refused stays open with it.
TEST_F(LowMemoryTest, InactiveWindowsCloseAndTheirUnsentCommentsAreSaved) {
  for (bool refused : {false, true}) {
    if (refused) restart(true);
    open(false);  // the root topic's window stays
    TopicWindow* writing = open();
    writing->modified = true;
    writing->saveResult = refused ? -1 : 0;
    int saved = 0;
    writing->saveCounter = &saved;
    open();
    TopicWindow* active = open();
    EXPECT_EQ(frame->lowMemory(), 1) << refused;
    ASSERT_EQ(boxes.boxes.size(), 1u) << refused;
    EXPECT_EQ(boxes.boxes[0].text, text(2558)) << refused;
    std::vector<TTopicWindow*> left = frame->topicWindows();
    ASSERT_EQ(left.size(), refused ? 3u : 2u) << refused;
    EXPECT_FALSE(left[0]->hasConversation()) << refused;
    if (refused) {
      EXPECT_EQ(left[1], writing) << "its comment would be lost";
    }
    EXPECT_EQ(left.back(), active) << refused;
    EXPECT_EQ(saved, 1) << refused << ": the unsent comment was saved before its window went";
  }
}

// What operator new does with an allocation that can never succeed: it
// asks the handler again until the handler gives up. How often it asked
// (the limit: it never gave up).
int askedUntilTheAllocationFails(int limit) {
  for (int asked = 1; asked <= limit; ++asked) {
    std::new_handler handler = std::get_new_handler();
    if (!handler) return asked;
    try {
      handler();
    } catch (const std::bad_alloc&) {
      return asked;
    }
  }
  return limit;
}

TEST_F(LowMemoryTest, WithTwoWindowsAndNothingFreedItAsksToCloseOnce) {
  open();
  TopicWindow* writing = open();
  boxes.answer(IDNO);
  EXPECT_EQ(frame->lowMemory(), 1) << "No tries again";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, text(2559));
  EXPECT_EQ(boxes.boxes[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
  EXPECT_FALSE(frame->isShuttingDown());
  // Yes while a window keeps its comment: the program goes on, and the
  // next try may be answered again.
  writing->refuseClose = true;
  boxes.answer(IDYES);
  EXPECT_EQ(frame->lowMemory(), 1);
  EXPECT_FALSE(frame->isShuttingDown());
  EXPECT_EQ(frame->topicWindows().size(), 2u);
  // Yes with every window agreeing closes them all; what still fails then
  // fails to its caller, without the box again.
  writing->refuseClose = false;
  boxes.boxes.clear();
  for (int i = 0; i < 4; ++i) boxes.answer(IDYES);
  EXPECT_EQ(askedUntilTheAllocationFails(4), 1);
  EXPECT_TRUE(frame->isShuttingDown()) << "Yes runs the close request";
  EXPECT_TRUE(frame->topicWindows().empty());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{text(2559)});
  EXPECT_EQ(frame->lowMemory(), 0);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{text(2559)});
}

}  // namespace
