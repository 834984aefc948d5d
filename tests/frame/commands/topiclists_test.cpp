// Verifies the frame's list commands against doubles of the dialogs: Open
// hands the Directory the user's list options and filter and stores what
// changed; Updates runs with the timer paused; Move needs a topic window;
// Search makes its parameters once, brings an open window to the front
// and makes a new one after the old was closed.
#include <gtest/gtest.h>

#include "store/records/cuserdata.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class Lists : public TFrameLists {
 public:
  struct Window : TSearchWindow {
    explicit Window(Lists& lists) : lists_(lists) {}
    bool activate() override {
      ++lists_.activations;
      return !lists_.closed;
    }
    void enable(bool on) override { lists_.enabled.push_back(on); }
    Lists& lists_;
  };
  Chosen directory(CTopView& frame, bool& alphabetical, bool& joinedOnly, VString& filter) override {
    seen = {alphabetical, joinedOnly, filter.str()};
    pausedInside = frame.pauseCount();
    alphabetical = answerAlphabetical;
    joinedOnly = answerJoined;
    filter = VString("N*");
    return nullptr;
  }
  Chosen updates(CTopView& frame) override {
    pausedInside = frame.pauseCount();
    ++updateRuns;
    return nullptr;
  }
  void move(CTopView&, const Conference& topic, ConfManager&) override { moved.push_back(topic.name().str()); }
  std::unique_ptr<TSearchWindow> search(CTopView&, CSearchData& parameters) override {
    ++searchWindows;
    parameters.setDialog(this);
    closed = false;
    return std::make_unique<Window>(*this);
  }
  struct Seen {
    bool alphabetical, joinedOnly;
    std::string filter;
  } seen{};
  bool answerAlphabetical = false, answerJoined = false;
  int pausedInside = 0, updateRuns = 0, searchWindows = 0, activations = 0;
  bool closed = false;
  std::vector<bool> enabled;  // the search window taken and given its input
  std::vector<std::string> moved;
};

class ListCommands : public FrameOnDatabase {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.lists = &lists;
    return n;
  }
  void beforeFrame() override {
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    lunch = server->manager()->createConf(VString("Lunch"), root.get(), VString());
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    lunch.reset();
  }
  Lists lists;
  std::unique_ptr<Conference> lunch;
};

TEST_F(ListCommands, OpenPassesTheListOptionsAndStoresWhatChanged) {
  CUserData* record = frame->userRecord();
  record->setListType(false);    // alphabetical
  record->setListInclude(true);  // every topic
  lists.answerAlphabetical = false;
  lists.answerJoined = true;
  EXPECT_EQ(frame->runCommand(&CTopView::open), 1) << "as the menu and Ctrl+O run it";
  EXPECT_TRUE(lists.seen.alphabetical);
  EXPECT_FALSE(lists.seen.joinedOnly);
  EXPECT_EQ(lists.seen.filter, "*") << "the frame's topic filter";
  EXPECT_EQ(lists.pausedInside, 1) << "the timer waits while the dialog runs";
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(record->getListType()) << "now hierarchical";
  EXPECT_FALSE(record->getListInclude()) << "now joined topics only";
  EXPECT_EQ(frame->topicFilter().str(), "N*");
  std::unique_ptr<CUserData> stored = server->manager()->getUser(frame->user()->id(), 13, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->getListType());
  EXPECT_FALSE(stored->getListInclude());
}

TEST_F(ListCommands, UpdatesRunWithTheTimerPausedAndMoveNeedsATopicWindow) {
  EXPECT_EQ(frame->updates(), 1);
  EXPECT_EQ(lists.updateRuns, 1);
  EXPECT_EQ(lists.pausedInside, 1);
  boxes.beeps.clear();
  EXPECT_EQ(frame->moveTopic(), 0);
  EXPECT_TRUE(lists.moved.empty());
  EXPECT_EQ(boxes.beeps.size(), 1u);
  ASSERT_FALSE(frame->loadedConfs().empty());
  Conference* topic = frame->loadedConfs().front();
  new TopicWindow(*frame, topic);
  EXPECT_EQ(frame->moveTopic(), 1);
  EXPECT_EQ(lists.moved, std::vector<std::string>{topic->name().str()});
}

// Move is the moderator's or the supervisor's, by the Moderator menu's
// rule, however it is reached.
TEST_F(ListCommands, MoveByTheModeratorMenusRule) {
  ASSERT_FALSE(frame->loadedConfs().empty());
  Conference* topic = frame->loadedConfs().front();
  struct Case {
    bool supervisor, moderator, conversation, moves;
  } cases[] = {
      {false, false, true, false},
      {false, true, true, true},
      {true, false, true, true},
      {true, true, false, false},  // the root topic's window
  };
  for (const Case& c : cases) {
    ASSERT_EQ(server->setSupervisorId(VString(c.supervisor ? "TESTER" : "SOMEONE")), 0);
    auto* window = new TopicWindow(*frame, topic, c.conversation);
    window->moderator = c.moderator;
    lists.moved.clear();
    boxes.beeps.clear();
    EXPECT_EQ(frame->moveTopic(), c.moves ? 1 : 0) << c.supervisor << c.moderator << c.conversation;
    EXPECT_EQ(lists.moved.size(), c.moves ? 1u : 0u);
    EXPECT_EQ(boxes.beeps.size(), c.moves ? 0u : 1u);
    delete window;
  }
}

TEST_F(ListCommands, SearchKeepsItsParametersAndOneWindow) {
  EXPECT_EQ(frame->searchData(), nullptr);
  EXPECT_EQ(frame->search(), 1);
  CSearchData* parameters = frame->searchData();
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(lists.searchWindows, 1);
  EXPECT_EQ(frame->search(), 1);
  EXPECT_EQ(lists.searchWindows, 1) << "the open window comes to the front";
  EXPECT_EQ(lists.activations, 1);
  // The window closed itself and left the parameters.
  lists.closed = true;
  parameters->setDialog(nullptr);
  EXPECT_EQ(frame->search(), 1);
  EXPECT_EQ(lists.searchWindows, 2);
  EXPECT_EQ(frame->searchData(), parameters) << "the parameters live as long as the frame";

  // An object's modal dialog takes the open search window's input and
  // gives it back.
  frame->enableModeless(false);
  frame->enableModeless(true);
  EXPECT_EQ(lists.enabled, (std::vector<bool>{false, true}));
}

}  // namespace
