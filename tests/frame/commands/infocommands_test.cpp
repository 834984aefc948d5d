// Verifies the frame's commands that open the information dialogs: the
// active topic's information over its window, with the timer paused and a
// use of the window held; the activity log viewer runs on the home
// server's manager with the timer paused, and without the dialogs the
// command refuses with a beep.
#include <gtest/gtest.h>

#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class TopicInfoDouble : public TFrameTopicInfo {
 public:
  bool topicInfo(CTopView&, Conference& topic, VWindow*, bool editable, bool newTopic) override {
    infos.push_back({topic.name().str(), editable, newTopic});
    return answer;
  }
  bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) override {
    shown.push_back(topic.name().str());
    owners.push_back(owner);
    pausedMeanwhile = frame.pauseCount() > 0;
    if (auto* window = dynamic_cast<TopicWindow*>(owner)) usesMeanwhile = window->uses;
    return answer;
  }
  void activityLog(CTopView& frame, ConfManager& manager) override {
    ++logs;
    managers.push_back(&manager);
    pausedMeanwhile = frame.pauseCount() > 0;
  }
  struct Info {
    std::string topic;
    bool editable, newTopic;
  };
  std::vector<Info> infos;
  std::vector<std::string> shown;
  std::vector<VWindow*> owners;
  bool answer = true;
  int logs = 0;
  std::vector<ConfManager*> managers;
  bool pausedMeanwhile = false;
  int usesMeanwhile = 0;
};

class InfoCommands : public FrameOnDatabase {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.topicInfo = &info;
    return n;
  }
  TopicInfoDouble info;
};

TEST_F(InfoCommands, TheActivityLogRunsOnTheHomeManagerWithTheTimerPaused) {
  EXPECT_EQ(frame->runCommand(&CTopView::activityLog), 1) << "as the menu runs it";
  EXPECT_EQ(info.logs, 1);
  EXPECT_EQ(info.managers, (std::vector<ConfManager*>{server->manager()}));
  EXPECT_TRUE(info.pausedMeanwhile);
  EXPECT_EQ(frame->pauseCount(), 0);
}

TEST_F(InfoCommands, InformationShowsTheActiveTopicsDialogOverItsWindow) {
  boxes.beeps.clear();
  EXPECT_EQ(frame->info(), 1) << "no topic window: a beep, and done";
  EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
  Conference* home = frame->loadedConfs()[0];
  auto* window = new TopicWindow(*frame, home);
  frame->client()->activate(window);
  for (bool confirmed : {true, false}) {
    info.answer = confirmed;
    info.pausedMeanwhile = false;
    info.usesMeanwhile = 0;
    EXPECT_EQ(frame->info(), 1) << "done, confirmed or not";
    // No poll may take the topic or its window while the dialog is open.
    EXPECT_TRUE(info.pausedMeanwhile);
    EXPECT_EQ(frame->pauseCount(), 0);
    EXPECT_EQ(info.usesMeanwhile, 1);
    EXPECT_EQ(window->uses, 0);
  }
  EXPECT_EQ(info.shown, (std::vector<std::string>{home->name().str(), home->name().str()}));
  EXPECT_EQ(info.owners[0], window);
}

TEST_F(InfoCommands, WithoutTheDialogsTheCommandsBeep) {
  CTopView::Neighbours n = frame->neighbours();
  n.topicInfo = nullptr;
  frame->setNeighbours(n);
  boxes.beeps.clear();
  EXPECT_EQ(frame->activityLog(), 0);
  EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
}

// The Supervisor menu alone offers the log: anyone else is refused also
// by key or script.
TEST_F(InfoCommands, TheActivityLogIsTheSupervisorsAlone) {
  ASSERT_EQ(server->setSupervisorId(VString("SOMEONE")), 0);
  boxes.beeps.clear();
  EXPECT_EQ(frame->activityLog(), 0);
  EXPECT_EQ(info.logs, 0);
  EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
}

}  // namespace
