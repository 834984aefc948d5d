// What the conversation tests share: a logged-in frame on a real database
// with a topic the user has joined, comments added to it, and a window
// that hosts a conversation view and notes what the view asks of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/window/ctopview.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "windows/conversation/cdvconview.h"

namespace conversation_test {

// A plain window in the place of the topic window.
class Host : public VView, public CTopicHost {
 public:
  Host(CTopView& frame, const CHandle& topic, int width, int height)
      : VView(nullptr, 0, 0, width, height), frame_(frame), topic_(topic) {}
  Conference* hostConference() override { return gone ? nullptr : frame_.findLoadedConf(topic_); }
  void setLayout(int kind) override { layouts.push_back(kind); }
  void setUpdated(bool flag) override { updated.push_back(flag ? 1 : 0); }
  int sendUpdate() override { return ++sends; }
  int saveUpdate() override { return ++saves, 0; }
  void bringToFront() override { ++fronts; }
  VWindow* hostWindow() override { return this; }
  void setFocusChild(VWindow*) override {}
  void childGotFocus(VWindow*) override {}
  void childLostFocus(VWindow*) override {}

  bool gone = false;
  std::vector<int> layouts, updated;
  int sends = 0, saves = 0, fronts = 0;

 private:
  CTopView& frame_;
  CHandle topic_;
};

class ConversationTest : public frame_test::FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    lunch_ = m.createConf(VString("Lunch"), root.get(), VString("TESTER"));
    ASSERT_TRUE(lunch_);
  }
  void TearDown() override {
    view.reset();
    host.reset();
    FrameOnDatabase::TearDown();
    lunch_.reset();
  }
  Conference* topic() {
    for (Conference* t : frame->loadedConfs()) {
      if (t->name().str() == "Lunch") return t;
    }
    ADD_FAILURE() << "Lunch is not loaded";
    return nullptr;
  }
  // n comments by ALICE ("Al"), the text "Comment i" in each.
  void addComments(int n, const char* author = "ALICE") {
    for (int i = 0; i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
      comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Al"));
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString("Comment " + std::to_string(topic()->lastAppendNumber() + 1)));
      comment->insertPart(CAppend::kContent, std::move(items));
      ASSERT_GT(topic()->addAppend(std::move(comment)), 0);
    }
  }
  // The user joins the topic and has read up to `lastRead`.
  void join(std::int32_t lastRead) {
    if (!topic()->isMember(*frame->user())) {
      ASSERT_EQ(topic()->addMember(*frame->user()), 0);
    }
    std::unique_ptr<ConfData> record = frame->getConfUserRec(topic()->handle(), true);
    ASSERT_TRUE(record);
    record->lastRead = lastRead;
    ASSERT_EQ(frame->putConfUserRec(*record), 0);
    frame->updateConfState(topic(), false);
  }
  // A record of the topic holding an unsent comment of one text.
  std::unique_ptr<ConfData> savedState(const char* text) {
    auto state = std::make_unique<ConfData>(topic()->handle());
    auto saved = std::make_unique<CAppend>();
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(text));
    saved->insertPart(CAppend::kContent, std::move(items));
    state->setAppend(std::move(saved));
    return state;
  }
  void open(int width = 560, int height = 360, std::int32_t start = -1, const ConfData* state = nullptr) {
    view.reset();
    host = std::make_unique<Host>(*frame, topic()->handle(), width, height);
    std::unique_ptr<CInfo> info = topic()->getInfo();
    view = std::make_unique<CDVConView>(*topic(), *frame, *host, info.get(), state, start);
  }

  std::unique_ptr<Host> host;
  std::unique_ptr<CDVConView> view;

 private:
  std::unique_ptr<Conference> lunch_;
};

}  // namespace conversation_test
