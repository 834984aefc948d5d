// Verifies Send as Mail on a logged-in frame over a real database: refused
// with a beep without a mailbox, with an object in place or while the
// PostMaster runs; otherwise the current editor's selection, or else the
// comment being written in the active topic window, goes to the mail
// gateway with the topic's name in the subject, and the send's result is
// the command's.
#include <gtest/gtest.h>

#include "store/manager/confmanager.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class SendMail : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    ASSERT_TRUE(server->manager()->createConf(VString("Lunch"), root.get(), VString("TESTER")));
  }
  void SetUp() override {
    FrameOnDatabase::SetUp();
    boxes.beeps.clear();
  }
  Conference* lunch() {
    for (Conference* t : frame->loadedConfs()) {
      if (t->name().str() == "Lunch") return t;
    }
    return nullptr;
  }
};

TEST_F(SendMail, RefusedWithABeepWhenNoMailCanGoOut) {
  auto* window = new TopicWindow(*frame, lunch());
  window->pending = {"soup"};
  struct Case {
    const char* name;
    bool gateway, mailbox, inPlace, running;
  } cases[] = {
      {"no mail gateway", false, false, false, false},
      {"no mailbox", true, false, false, false},
      {"an object in place", true, true, true, false},
      {"the PostMaster runs", true, true, false, true},
  };
  for (const Case& c : cases) {
    CTopView::Neighbours n = neighbours();
    if (!c.gateway) n.mail = nullptr;
    frame->setNeighbours(n);
    mail.mailbox = c.mailbox;
    mail.running = c.running;
    frame->setObjectUIActive(c.inPlace, false);
    boxes.beeps.clear();
    EXPECT_EQ(frame->sendMail(), 0) << c.name;
    EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND}) << c.name;
    EXPECT_EQ(frame->pauseCount(), 0) << c.name;
    frame->setObjectUIActive(false, false);
  }
  EXPECT_TRUE(mail.sent.empty());
  delete window;
}

TEST_F(SendMail, TheSelectionOrElseThePendingCommentGoesOutWithTheTopicsName) {
  mail.mailbox = true;
  mail.sendAnswer = 7;
  int editor = 0;
  struct Case {
    const char* name;
    bool window, conversation;
    std::vector<std::string> selection, pending;
    std::string subject;
    std::vector<std::string> items;
  } cases[] = {
      {"the selection", true, true, {"chosen"}, {"soup"}, "Konferra: Lunch", {"chosen"}},
      {"the pending comment", true, true, {}, {"soup", "salad"}, "Konferra: Lunch", {"soup", "salad"}},
      {"the root window", true, false, {"chosen"}, {}, "", {"chosen"}},
      {"no topic window", false, false, {"chosen"}, {}, "", {}},
  };
  for (const Case& c : cases) {
    TopicWindow* window = c.window ? new TopicWindow(*frame, lunch(), c.conversation) : nullptr;
    if (window) window->pending = c.pending;
    items.selection = c.selection;
    frame->setCurrentEditor(&editor);
    mail.sent.clear();
    EXPECT_EQ(frame->sendMail(), 7) << c.name;
    ASSERT_EQ(mail.sent.size(), 1u) << c.name;
    EXPECT_EQ(mail.sent[0].subject, c.subject) << c.name;
    EXPECT_EQ(mail.sent[0].items, c.items) << c.name;
    EXPECT_EQ(frame->pauseCount(), 0) << c.name;
    delete window;
  }
  EXPECT_TRUE(boxes.beeps.empty());
}

}  // namespace
