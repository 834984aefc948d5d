// Verifies the Information command on a topic window whose topic is
// deleted while the dialog is open: the poll that its member list runs
// takes the topic away, yet the dialog and its window stay usable; OK then
// reports the topic gone and writes nothing, and the window goes once the
// dialog is done.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "platform/views/kernel/vdialog.h"
#include "store/manager/confmanager.h"
#include "store/topics/confdata.h"
#include "tests/support/modal.h"
#include "tests/windows/topic/topicwindowfixture.h"
#include "windows/users/topicmembers.h"

namespace {

using namespace frame_test;

// The information dialog as the program wires it to the frame.
class InformationDialogs : public TFrameTopicInfo {
 public:
  bool topicInfo(CTopView&, Conference&, VWindow*, bool, bool) override { return false; }
  bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) override {
    return ::showTopicInfo(frame, topic, owner, false);
  }
  void activityLog(CTopView&, ConfManager&) override {}
};

class GoneTopicTest : public topic_test::TopicWindowTest {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = TopicWindowTest::neighbours();
    n.topicInfo = &information;
    return n;
  }
  bool isOpen(CMDIView* w) {
    std::vector<TTopicWindow*> windows = frame->topicWindows();
    return std::find(windows.begin(), windows.end(), w) != windows.end();
  }
  InformationDialogs information;
};

TEST_F(GoneTopicTest, InformationOnATopicDeletedWhileItsDialogIsOpen) {
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  const CHandle handle = loaded("Lunch")->handle();
  bool stillOpen = false;
  whenModal([&](QWidget* dialog) {
    auto* info = dynamic_cast<VDialog*>(VWindow::fromWidget(dialog));
    if (!info) {
      ADD_FAILURE() << "not the information dialog";
      return clickButton(dialog, "cancel");
    }
    // The topic is deleted while the member list is open; the list's OK
    // polls the change log, and the topic goes with that poll.
    whenModal([this](QWidget* list) {
      std::unique_ptr<Conference> lunch = server->manager()->openConfByName(VString("Lunch"));
      EXPECT_TRUE(lunch && server->manager()->deleteConf(*lunch) == 0);
      clickButton(list, "ok");
    });
    info->press("members");
    QCoreApplication::processEvents();
    stillOpen = isOpen(w);
    dialog->findChild<QScrollBar*>("red")->setValue(40);
    clickButton(dialog, "ok");
  });
  boxes.boxes.clear();
  EXPECT_EQ(frame->info(), 0) << "nothing was changed";
  EXPECT_EQ(frame->findLoadedConf(handle), nullptr) << "the poll took the topic";
  EXPECT_TRUE(stillOpen) << "the dialog holds its window";
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"The `Lunch` conference is not available; it may have been deleted."});
  std::unique_ptr<ConfData> record = server->manager()->getConfUserRec(handle, frame->user()->id(), true);
  EXPECT_TRUE(!record || record->colour == ConfData::kNoColour) << "no look stored for a deleted topic";
  for (int i = 0; i < 20 && isOpen(w); ++i) VNotifier::instance().waitYield(10);
  EXPECT_FALSE(isOpen(w)) << "the window of the deleted topic goes after the dialog";
}

}  // namespace
