// The topic windows' tests share this: a frame logged in on a real store
// with seven topics under the root and one below "Lunch", every one joined,
// the program's own topic windows, and helpers to find, open and type.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/twineditor.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "store/server/server.h"
#include "tests/frame/framedoubles.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/cmdiview.h"

namespace topic_test {

using namespace frame_test;

class TopicWindowTest : public FrameOnDatabase {
 protected:
  // Takes the base fixture's set and replaces just the window maker, so opening a topic builds the
  // program's own windows; maker is a member because its address is handed out here.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.topicWindows = &maker;
    return n;
  }
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    for (const char* name : {"Lunch", "News", "Sports", "Travel", "Books", "Music", "Garden"}) {
      made.push_back(m.createConf(VString(name), root.get(), VString("TESTER")));
      ASSERT_TRUE(made.back());
    }
    // Lunch was created first, so made[0] is the parent of Soup.
    made.push_back(m.createConf(VString("Soup"), made[0].get(), VString("TESTER")));
  }
  void SetUp() override {
    FrameOnDatabase::SetUp();
    for (Conference* t : frame->loadedConfs()) {
      // A topic of priority 0 is not joined, though its state is still refreshed below.
      if (t->priority() != 0 && !t->isMember(*frame->user())) {
        ASSERT_EQ(t->addMember(*frame->user()), 0);
      }
      frame->updateConfState(t, false);
    }
  }
  void TearDown() override {
    // The topic windows go while the frame and the store still stand; made is emptied last, after
    // the base has taken both down. The frame may be null if SetUp failed early.
    if (frame && frame->client()) frame->client()->deleteChildren();
    FrameOnDatabase::TearDown();
    made.clear();
  }
  Conference* loaded(const char* name) {
    for (Conference* t : frame->loadedConfs()) {
      if (t->name().str() == name) return t;
    }
    ADD_FAILURE() << "not loaded: " << name;
    return nullptr;
  }
  void addComments(Conference& topic, int n) {
    for (int i = 0; i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("ALICE"));
      comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Al"));
      auto items = std::make_unique<VOrdCollect>();
      // The text carries the number the comment is about to get: in a topic whose last is 2, the
      // next reads "Comment 3".
      items->add(new VString("Comment " + std::to_string(topic.lastAppendNumber() + 1)));
      comment->insertPart(CAppend::kContent, std::move(items));
      ASSERT_GT(topic.addAppend(std::move(comment)), 0);
    }
    frame->updateConfState(&topic, false);
  }
  // Returns null without a failure when no such window is open, so a test can also check for
  // absence; loaded() does record one.
  CMDIView* window(const char* name) {
    for (TTopicWindow* w : frame->topicWindows()) {
      Conference* t = w->getConference();
      if (t && t->name().str() == name) return dynamic_cast<CMDIView*>(w);
    }
    return nullptr;
  }
  CMDIView* rootWindow() {
    for (TTopicWindow* w : frame->topicWindows()) {
      auto* view = dynamic_cast<CMDIView*>(w);
      if (view && view->isRootTopic()) return view;
    }
    return nullptr;
  }
  CMDIView* open(const char* name, std::int32_t comment = -1) {
    EXPECT_EQ(frame->openTopic(loaded(name), comment, false), 1) << name;
    return window(name);
  }
  // Opens a new comment before asking for its editor. Each byte goes in as one character, so the
  // text must be plain ASCII.
  void type(CMDIView* w, const std::string& text) {
    w->newAppend();
    TWinEditor* editor = w->conversation()->commentEditor();
    for (char c : text) editor->insertChar(c, std::string(1, c));
  }

  CTopicWindows maker;
  std::vector<std::unique_ptr<Conference>> made;
};

}  // namespace topic_test
