// Verifies the frame's commands on topic windows and topics over a real
// database: Close and Close All (the root topic's window stays, a window
// that refuses stays), Send & Close with its question, New Comment, New
// with its questions and its depth limit, the four outcomes of making a
// subtopic, deleting a topic, and deleting comments with the timer paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

// Makes the double of a topic window in front, as the real window opens.
class WindowMaker : public TTopicWindowMaker {
 public:
  // The name is recorded before the refusal, so `opened` lists attempts, not windows. A topic of
  // priority 0 gets a window without conversation. The hook runs last, after activation, so it can
  // put another window in front before the caller goes on.
  TTopicWindow* makeTopicWindow(CTopView& frame, Conference& topic, const VString&, bool, bool, std::int32_t) override {
    opened.push_back(topic.name().str());
    if (refuse) return nullptr;
    auto* window = new TopicWindow(frame, &topic, topic.priority() != 0);
    frame.client()->activate(window);
    if (afterOpen) afterOpen();
    return window;
  }
  std::vector<std::string> opened;
  bool refuse = false;
  std::function<void()> afterOpen;  // run once the window is in front
};

class TopicInfo : public TFrameTopicInfo {
 public:
  // Notes whether the timer was paused at the moment the dialog was asked for, which could not be
  // seen after the command has returned.
  bool topicInfo(CTopView& frame, Conference& topic, VWindow*, bool editable, bool newTopic) override {
    shown.push_back({topic.name().str(), editable, newTopic, frame.pauseCount() > 0});
    return answer;
  }
  bool showTopicInfo(CTopView&, Conference&, VWindow*) override { return answer; }
  void activityLog(CTopView&, ConfManager&) override {}
  struct Shown {
    std::string topic;
    bool editable, newTopic, paused;
  };
  std::vector<Shown> shown;
  bool answer = true;
};

// The fixture has Lunch and News below the root topic, with TESTER, the frame's user, a member of
// both. Together with the root the frame starts with three loaded topics.
class TopicCommands : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    for (Conference* topic : {loaded("Lunch"), loaded("News")}) ASSERT_EQ(topic->addMember(*frame->user()), 0);
    // The login opened the root topic's window and asked for the pen name.
    frame->client()->deleteChildren();
    // The login has already used these doubles, so their records are emptied; the tests count
    // windows, questions, boxes and beeps from zero.
    maker.opened.clear();
    dialogs.asked.clear();
    boxes.boxes.clear();
    boxes.beeps.clear();
  }
  void beforeFrame() override {
    std::unique_ptr<Conference> root = manager().getRootConf();
    ASSERT_TRUE(manager().createConf(VString("Lunch"), root.get(), VString("TESTER")));
    ASSERT_TRUE(manager().createConf(VString("News"), root.get(), VString("TESTER")));
  }
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.topicWindows = &maker;
    n.topicInfo = &info;
    return n;
  }
  // Looks only at what the frame holds, and gives null for a topic it does not know. Tests pair it
  // with openConfByName, which asks the store, because the two differ until the frame polls.
  Conference* loaded(const std::string& name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    return nullptr;
  }
  Conference* home() { return frame->loadedConfs()[0]; }
  // The new window is put in front at once, since the commands act on the active window. A test
  // that wants it gone while it is still open deletes it itself.
  TopicWindow* windowOn(Conference* topic, bool conversation = true) {
    auto* window = new TopicWindow(*frame, topic, conversation);
    frame->client()->activate(window);
    return window;
  }
  // Compares addresses and never follows the pointer, so it may be asked about a window that has
  // already been closed and destroyed.
  bool isOpen(const TTopicWindow* window) {
    std::vector<TTopicWindow*> windows = frame->topicWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }
  ConfManager& manager() { return *server->manager(); }

  WindowMaker maker;
  TopicInfo info;
};

TEST_F(TopicCommands, CloseAndCloseAllLeaveTheRootWindowAndARefusingOne) {
  // With nothing to close the command still answers 1; only the beep tells that it did nothing.
  EXPECT_EQ(frame->closeTopic(), 1) << "no window";
  EXPECT_EQ(boxes.beeps.size(), 1u);

  std::vector<std::string> asked;
  TopicWindow* root = windowOn(home(), false);
  TopicWindow* lunch = windowOn(loaded("Lunch"));
  TopicWindow* news = windowOn(loaded("News"));
  // The three windows write to one shared list, which is what makes the order of asking visible.
  for (TopicWindow* w : {root, lunch, news}) w->closeLog = &asked;
  news->refuseClose = true;
  EXPECT_EQ(frame->closeAll(), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"News", "Lunch"})) << "last to first, the root window not asked";
  EXPECT_TRUE(isOpen(root));
  EXPECT_FALSE(isOpen(lunch));
  ASSERT_TRUE(isOpen(news));
  // One entry means it was asked once; the value 1 means the timer was paused exactly once at that
  // moment.
  EXPECT_EQ(news->pausesAtClose, std::vector<int>{1});

  // Emptied here so that the single beep expected at the end belongs to the root window: neither
  // the refusal by News nor its later closing may beep.
  boxes.beeps.clear();
  frame->client()->activate(news);
  EXPECT_EQ(frame->closeTopic(), 1);
  EXPECT_TRUE(isOpen(news)) << "it refused";
  news->refuseClose = false;
  EXPECT_EQ(frame->closeTopic(), 1);
  EXPECT_FALSE(isOpen(news));
  frame->client()->activate(root);
  EXPECT_EQ(frame->closeTopic(), 1);
  EXPECT_TRUE(isOpen(root)) << "the root topic's window cannot be closed";
  EXPECT_EQ(boxes.beeps.size(), 1u);
  EXPECT_EQ(frame->pauseCount(), 0);
}

// The window knew comment 5 before the send; `arrived` comments came in
// while it sent, its own among them.
TEST_F(TopicCommands, SendAndCloseAsksWhenOthersWroteMeanwhile) {
  // Unlike closeTopic, this answers 0 when there is no window, though it beeps as well.
  EXPECT_EQ(frame->sendClose(), 0) << "no window";
  EXPECT_EQ(boxes.beeps.size(), 1u);
  // An `answer` of 0 means that no box is expected and none is scripted. The question depends on
  // how far the last known comment moves during the send: from 5 to 6 is the user's own comment
  // alone, from 5 to 7 means somebody else wrote too.
  struct Case {
    const char* name;
    bool conversation;
    int sendResult, arrived, answer;
    int result;
    bool asked, closed;
  } cases[] = {
      {"a window without conversation", false, 1, 1, 0, 0, false, false},
      {"the send failed", true, 0, 0, 0, 0, false, false},
      {"only the user's own comment", true, 1, 1, 0, 1, false, true},
      {"another comment too, No", true, 1, 2, IDNO, 0, true, false},
      {"another comment too, Yes", true, 1, 2, IDYES, 1, true, true},
  };
  for (const Case& c : cases) {
    boxes.boxes.clear();
    boxes.beeps.clear();
    TopicWindow* window = windowOn(loaded("Lunch"), c.conversation);
    window->seen = 5;
    window->sendResult = c.sendResult;
    int pausedInSend = 0;
    // Runs inside the window's send, the only moment at which the arrival of comments can be
    // played and the pause be observed.
    window->onSend = [&] {
      window->seen += c.arrived;
      pausedInSend = frame->pauseCount();
    };
    if (c.answer) boxes.answer(c.answer);
    EXPECT_EQ(frame->sendClose(), c.result) << c.name;
    // Only the window without conversation is refused with a beep; a failed send returns 0
    // silently.
    EXPECT_EQ(boxes.beeps.size(), c.conversation ? 0u : 1u) << c.name;
    ASSERT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) {
      EXPECT_EQ(boxes.boxes[0].text, text(302)) << c.name;
      EXPECT_EQ(boxes.boxes[0].caption, text(322)) << c.name;
    }
    EXPECT_EQ(isOpen(window), !c.closed) << c.name;
    if (c.conversation) {
      EXPECT_GT(pausedInSend, 0) << c.name;
    }
    EXPECT_EQ(frame->pauseCount(), 0) << c.name;
    // A window that stayed open is removed so that the next row starts without it. The check comes
    // first because a closed window is already gone.
    if (isOpen(window)) delete window;
  }
}

TEST_F(TopicCommands, NewCommentGoesToTheActiveWindow) {
  EXPECT_EQ(frame->newAppend(), 0);
  EXPECT_TRUE(boxes.beeps.empty()) << "refused without a beep";
  TopicWindow* window = windowOn(loaded("News"));
  EXPECT_EQ(frame->newAppend(), 1);
  EXPECT_EQ(window->newComments, 1);
}

// A new subtopic of the active topic: blank names and names in use ask
// again, the new topic is the user's, opens and shows its information.
TEST_F(TopicCommands, NewAsksForANameUntilOneIsFree) {
  // The active topic becomes the parent, which is why the prompts name Lunch.
  windowOn(loaded("Lunch"));
  // Three rounds: the blanks trim to nothing and repeat the first prompt, News is taken and
  // changes the prompt, and the last answer is trimmed to Pasta, which is free.
  dialogs.answers = {std::string("   "), std::string("News"), std::string("  Pasta ")};
  EXPECT_EQ(frame->newTopic(), 1);
  const std::string first = "Please enter the name of the new topic. This will be a subtopic of `Lunch`.";
  const std::string again =
      "That name is already used; please enter a different name. This will be a subtopic of `Lunch`.";
  ASSERT_EQ(dialogs.asked.size(), 3u);
  EXPECT_EQ(dialogs.asked[0].prompt, first);
  EXPECT_EQ(dialogs.asked[1].prompt, first) << "a blank name asks again";
  EXPECT_EQ(dialogs.asked[2].prompt, again);
  for (const auto& asked : dialogs.asked) {
    EXPECT_EQ(asked.title, "New");
    // The suggestion starts afresh each time; a rejected name is not offered again.
    EXPECT_EQ(asked.initial, "Untitled");
  }
  Conference* pasta = loaded("Pasta");
  ASSERT_NE(pasta, nullptr) << "the poll loaded it";
  EXPECT_TRUE(pasta->status & kConfJoined);
  std::unique_ptr<Conference> parent = manager().getParentConf(*pasta);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->name().str(), "Lunch");
  EXPECT_EQ(maker.opened, std::vector<std::string>{"Pasta"});
  ASSERT_EQ(info.shown.size(), 1u);
  EXPECT_EQ(info.shown[0].topic, "Pasta");
  // The information opens for editing, marked as a new topic, and with the timer paused while it
  // is up.
  EXPECT_TRUE(info.shown[0].editable && info.shown[0].newTopic && info.shown[0].paused);
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(boxes.boxes.empty());

  dialogs.asked.clear();
  // An empty optional stands for Cancel. The command still returns 1, and the count stays at four:
  // the root, Lunch, News and Pasta.
  dialogs.answers = {std::nullopt};
  EXPECT_EQ(frame->newTopic(), 1) << "cancelled";
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(frame->loadedConfs().size(), 4u);
}

TEST_F(TopicCommands, NewRefusesANameWithALineEndAndAsksAgain) {
  windowOn(loaded("Lunch"));
  // The first name has a line feed in its middle and is refused with a box; the second only ends
  // in a carriage return, which trimming removes, so it becomes Pasta. The prompt stays the first
  // one, as neither name was in use.
  dialogs.answers = {std::string("Pasta\nx = 1"), std::string("Pasta\r")};
  EXPECT_EQ(frame->newTopic(), 1);
  const std::string first = "Please enter the name of the new topic. This will be a subtopic of `Lunch`.";
  ASSERT_EQ(dialogs.asked.size(), 2u);
  for (const auto& asked : dialogs.asked) EXPECT_EQ(asked.prompt, first);
  const std::string refused = "A topic's name may not hold line ends or other control characters.";
  EXPECT_EQ(boxTexts(), std::vector<std::string>{refused}) << "a trailing line end is trimmed off";
  EXPECT_EQ(manager().openConfByName(VString("Pasta\nx = 1")), nullptr);
  EXPECT_TRUE(manager().openConfByName(VString("Pasta")));
}

TEST_F(TopicCommands, NewStopsFortyLevelsBelowTheRoot) {
  // HOME lies one level below the tree's root.
  std::unique_ptr<Conference> parent = manager().getRootConf();
  // The root topic has depth 1, so the topic called Level n lies at depth n, and each new topic
  // becomes the parent of the next.
  for (int level = 2; level <= 40; ++level) {
    parent = manager().createConf(VString("Level " + std::to_string(level)), parent.get(), VString("TESTER"));
    ASSERT_TRUE(parent);
  }
  // The topics were made directly in the store, so the frame must poll before it can find them or
  // tell their depth.
  frame->checkUpdates();
  ASSERT_EQ(frame->topicTree()->depth(loaded("Level 40")), 40);
  windowOn(loaded("Level 40"));
  // The depth is checked before the name is asked for: the user gets the message and no question.
  EXPECT_EQ(frame->newTopic(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The `Level 40` topic is already as deeply nested as allowed; it may not have any subtopics.");
  EXPECT_TRUE(dialogs.asked.empty());
  // A subtopic here would lie at depth 40, which is still allowed. No answer is scripted, and the
  // result is 1 as for a cancelled question.
  windowOn(loaded("Level 39"));
  EXPECT_EQ(frame->newTopic(), 1);
  EXPECT_EQ(dialogs.asked.size(), 1u) << "one level higher asks for the name";
}

TEST_F(TopicCommands, TheFourOutcomesOfMakingASubtopic) {
  // The new topic is taken back only when its information was shown and cancelled. Pie and Cake
  // also have infoAnswer false, yet they stay: with no window, or with another one in front, the
  // information is never asked for. For News, `stays` refers to the topic that already had the
  // name.
  struct Case {
    const char* name;
    const char* topic;
    bool open, infoAnswer, windowRefused, otherInFront;
    int outcome;
    bool stays;
    std::size_t infos;
  } cases[] = {
      {"made, not opened", "Salad", false, true, false, false, CTopView::kTopicCreated, true, 0},
      {"made, opened, information confirmed", "Soup", true, true, false, false, CTopView::kTopicCreated, true, 1},
      {"information cancelled", "Stew", true, false, false, false, CTopView::kTopicRemoved, false, 1},
      {"the window did not open", "Pie", true, false, true, false, CTopView::kTopicCreated, true, 0},
      {"another window in front", "Cake", true, false, false, true, CTopView::kTopicCreated, true, 0},
      {"the name is used", "News", true, true, false, false, CTopView::kTopicNameUsed, true, 0},
      {"no name", "", true, true, false, false, CTopView::kTopicFailed, false, 0},
  };
  TopicWindow* news = windowOn(loaded("News"));
  for (const Case& c : cases) {
    info.shown.clear();
    info.answer = c.infoAnswer;
    boxes.boxes.clear();
    maker.refuse = c.windowRefused;
    // Set in each row, to nothing where it is not wanted, so that the hook of one row cannot act
    // in the next.
    maker.afterOpen = c.otherInFront ? std::function<void()>([&] { frame->client()->activate(news); }) : nullptr;
    EXPECT_EQ(frame->createTopic(VString(c.topic), loaded("Lunch"), &manager(), c.open), c.outcome) << c.name;
    // The row without a name has nothing to look up.
    if (*c.topic) {
      EXPECT_EQ(manager().openConfByName(VString(c.topic)) != nullptr, c.stays) << c.name;
      // Store and frame must agree: a topic taken back has to vanish from the loaded topics too,
      // not just from the database.
      EXPECT_EQ(loaded(c.topic) != nullptr, c.stays) << c.name;
    }
    EXPECT_EQ(info.shown.size(), c.infos) << c.name;
    EXPECT_TRUE(boxes.boxes.empty()) << c.name;
  }
  EXPECT_NE(loaded("News"), nullptr) << "cancelling never took another topic";

  // The store refuses: the parent was deleted elsewhere.
  ASSERT_EQ(manager().deleteConf(*loaded("Lunch")), 0);
  // Lunch was deleted in the store without a poll, so the frame still holds it and can pass it as
  // parent. This failure is reported in a box, whereas the empty name above fails silently.
  EXPECT_EQ(frame->createTopic(VString("Bread"), loaded("Lunch"), &manager(), true), CTopView::kTopicFailed);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could not create `Bread`.");
}

TEST_F(TopicCommands, DeletingTheActiveTopic) {
  windowOn(loaded("Lunch"));
  boxes.answer(IDNO);
  // Answering No also gives 1, so the result does not tell whether the topic was deleted; the
  // store is asked instead.
  EXPECT_EQ(frame->deleteTopic(), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Delete `Lunch`?");
  EXPECT_EQ(boxes.boxes[0].caption, text(322));
  // The mask keeps only the two flags of interest, so both must be set while other style bits may
  // vary.
  EXPECT_EQ(boxes.boxes[0].style & (MB_YESNO | MB_ICONSTOP), unsigned{MB_YESNO | MB_ICONSTOP});
  EXPECT_TRUE(manager().openConfByName(VString("Lunch")));

  boxes.answer(IDYES);
  // Taken before the deletion and compared after it: whatever the title shows in between, it must
  // be put back.
  std::string caption = frame->title().str();
  EXPECT_EQ(frame->deleteTopic(), 1);
  EXPECT_FALSE(manager().openConfByName(VString("Lunch")));
  EXPECT_EQ(loaded("Lunch"), nullptr) << "the poll took it out";
  // One question from the refused attempt and one from this; a third box would be an error
  // message.
  EXPECT_EQ(boxes.boxes.size(), 2u) << "no error";
  EXPECT_EQ(frame->title().str(), caption);
  EXPECT_EQ(frame->pauseCount(), 0);

  // Another workstation deleted it first.
  windowOn(loaded("News"));
  // The store loses News while the frame still holds it, so the question is asked as usual and
  // only the deletion fails. The second box reports that, and the result is 1 all the same.
  ASSERT_EQ(manager().deleteConf(*loaded("News")), 0);
  boxes.boxes.clear();
  boxes.answer(IDYES);
  EXPECT_EQ(frame->deleteTopic(), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "Could not delete `News`.");
}

TEST_F(TopicCommands, DeletingCommentsRunsInTheWindowWithTheTimerPaused) {
  TopicWindow* window = windowOn(loaded("Lunch"));
  // Both results are tried to show that the command passes on the window's own answer.
  for (int result : {1, 0}) {
    window->deleteResult = result;
    EXPECT_EQ(frame->deleteAppends(), result);
  }
  // A count of 1 both times means that the first pause was released before the second call;
  // otherwise the second entry would be 2.
  EXPECT_EQ(window->pausesAtDelete, (std::vector<int>{1, 1}));
  EXPECT_EQ(frame->pauseCount(), 0);
}

}  // namespace
