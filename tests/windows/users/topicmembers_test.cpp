// Verifies the topic window's operations over a real database: renaming
// asks again for an empty name with the same prompt and for a taken one
// with "Name already used", and a rename the store refuses is reported,
// as is a topic that a poll took away while the name was asked for;
// the member list counts a member through a group and applies what the
// list changed; the moderator right ignores the letter case of the stored
// name; and a topic without its information shows no member list.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <deque>
#include <string>
#include <vector>

#include "foundation/terrormgr.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "windows/prompts/cinput.h"
#include "windows/users/culstdlg.h"
#include "windows/users/topicmembers.h"

namespace {

using namespace frame_test;

// Answers the next input boxes in turn (nullopt: Cancel), noting each
// prompt and first text.
struct Answers {
  std::vector<std::string> prompts, initials;
  void answer(std::deque<std::optional<std::string>> next) {
    if (next.empty()) return;
    whenModal([this, next](QWidget* box) mutable {
      auto* input = dynamic_cast<CInput*>(VWindow::fromWidget(box));
      auto* edit = box->findChild<QLineEdit*>("edit");
      if (input) prompts.push_back(input->prompt().str());
      if (edit) initials.push_back(edit->text().toStdString());
      std::optional<std::string> typed = next.front();
      next.pop_front();
      answer(next);
      if (!typed) return clickButton(box, "cancel");
      edit->setText(QString::fromStdString(*typed));
      clickButton(box, "ok");
    });
  }
};

class TopicOperations : public FrameOnDatabase {
 protected:
  void SetUp() override {
    FrameOnDatabase::SetUp();
    root = server->manager()->getRootConf();
    harbour = server->manager()->createConf(VString("Harbour"), root.get(), VString("tester"));
    quay = server->manager()->createConf(VString("Quay"), root.get(), VString("BOB"));
    ASSERT_TRUE(harbour && quay);
  }
  std::unique_ptr<Conference> root, harbour, quay;
};

TEST_F(TopicOperations, RenamingAsksAgainForAnEmptyOrTakenName) {
  Answers answers;
  answers.answer({std::string(""), std::string("Quay"), std::string("Lighthouse")});
  EXPECT_EQ(renameTopic(*frame, *harbour, nullptr), 1);
  EXPECT_EQ(answers.prompts,
            (std::vector<std::string>{"Enter the name:", "Enter the name:", "Name already used - try another."}));
  EXPECT_EQ(answers.initials.front(), "Harbour");
  EXPECT_EQ(harbour->name().str(), "Lighthouse");
  EXPECT_TRUE(server->manager()->openConfByName(VString("Lighthouse")));
}

TEST_F(TopicOperations, RenamingRefusesANameWithAControlCharacter) {
  ScriptedMessageBoxes boxes;
  Answers answers;
  answers.answer({std::string("Pier\nx = 1"), std::string("Pier")});
  EXPECT_EQ(renameTopic(*frame, *harbour, nullptr), 1);
  EXPECT_EQ(answers.prompts, (std::vector<std::string>{"Enter the name:", "Enter the name:"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "A topic's name may not hold line ends or other control characters.");
  EXPECT_EQ(harbour->name().str(), "Pier");
}

TEST_F(TopicOperations, CancelRenamesNothingAndARefusalIsReported) {
  Answers cancel;
  cancel.answer({std::nullopt});
  EXPECT_EQ(renameTopic(*frame, *harbour, nullptr), 0);
  EXPECT_EQ(harbour->name().str(), "Harbour");
  // A topic deleted meanwhile: the store refuses, and says so.
  ASSERT_EQ(server->manager()->deleteConf(*quay), 0);
  ScriptedMessageBoxes boxes;
  Answers answers;
  answers.answer({std::string("Jetty")});
  EXPECT_EQ(renameTopic(*frame, *quay, nullptr), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The topic could not be renamed to `Jetty`.");
}

// The frame's own topic object goes with the poll that finds it deleted
// while the new name is asked for.
TEST_F(TopicOperations, ATopicDeletedWhileTheNameIsAskedForIsReportedGone) {
  frame->checkUpdates();
  Conference* held = frame->findLoadedConf(harbour->handle());
  ASSERT_TRUE(held);
  whenModal([this](QWidget* box) {
    EXPECT_EQ(server->manager()->deleteConf(*harbour), 0);
    frame->checkUpdates();
    box->findChild<QLineEdit*>("edit")->setText("Pier");
    clickButton(box, "ok");
  });
  boxes.boxes.clear();
  EXPECT_EQ(renameTopic(*frame, *held, nullptr), 0);
  EXPECT_EQ(frame->findLoadedConf(harbour->handle()), nullptr) << "the poll took the topic";
  EXPECT_EQ(boxTexts(),
            std::vector<std::string>{"The `Harbour` conference is not available; it may have been deleted."});
  EXPECT_FALSE(server->manager()->openConfByName(VString("Pier")));
}

TEST_F(TopicOperations, TheModeratorRightIgnoresCase) {
  // The supervisor may always; another user only by the moderator's name.
  EXPECT_TRUE(mayModerateTopic(*frame, *quay));
  ASSERT_EQ(server->setSupervisorId(VString("SOMEONE")), 0);
  EXPECT_TRUE(mayModerateTopic(*frame, *harbour)) << "stored as \"tester\", logged in as TESTER";
  EXPECT_FALSE(mayModerateTopic(*frame, *quay));
}

TEST_F(TopicOperations, AMemberThroughAGroupCountsAndTheListIsApplied) {
  ASSERT_EQ(server->setSupervisorId(VString("SOMEONE")), 0);
  std::unique_ptr<TUser> tester = server->directory()->findEntry(VString("TESTER"));
  std::unique_ptr<TUser> bob = server->directory()->getUser(VString("BOB"));
  std::unique_ptr<TUser> gone = server->directory()->getUser(VString("GONE"));
  std::unique_ptr<TUserGroup> crew = server->directory()->getGroup(VString("CREW"));
  crew->addMember(tester->id());
  ASSERT_EQ(server->directory()->updateEntry(*crew), 0);
  ASSERT_EQ(quay->addMember(*crew), 0);
  ASSERT_EQ(quay->addMember(*gone), 0);
  ASSERT_EQ(server->directory()->removeEntry(gone.get()), 0);
  // The list shows the Close form with Unjoin greyed: a member through
  // CREW; the entry of GONE is left out.
  whenModal([](QWidget* box) {
    auto* list = dynamic_cast<CULstDlg*>(VWindow::fromWidget(box));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text("join").str(), "Un&join");
    EXPECT_FALSE(list->isControlEnabled("join"));
    EXPECT_EQ(list->entries().size(), 1u);
    clickButton(box, "cancel");
  });
  EXPECT_EQ(editTopicMembers(*frame, *quay, false, nullptr), 1);
  // An ordinary member joins and confirms: the topic has the user.
  ASSERT_EQ(quay->removeMember(crew->id()), 0);
  whenModal([](QWidget* box) {
    clickButton(box, "join");
    clickButton(box, "ok");
  });
  EXPECT_EQ(editTopicMembers(*frame, *quay, false, nullptr), 1);
  EXPECT_TRUE(quay->isMember(*tester));
  EXPECT_EQ(frame->pauseCount(), 0);
}

TEST_F(TopicOperations, NoInformationNoMemberList) {
  ASSERT_EQ(server->manager()->deleteConf(*quay), 0);
  EXPECT_EQ(editTopicMembers(*frame, *quay, true, nullptr), 0);
}

}  // namespace
