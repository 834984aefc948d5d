// Verifies the toolbar's drops of topics on a logged-in frame over a real
// database: a picture that stands for a topic (by its handle or as the
// topic) becomes the topic's button where it falls and the user's record
// keeps it; anything else, a drop the toolbar did not accept, one after the
// drag left and one whose topic is gone make nothing. The button's door is
// tinted in the user's colour for the topic, else in the topic's own.
#include <gtest/gtest.h>

#include <QImage>

#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// A dragged picture standing for whatever object it is given.
class Dragged : public TMoveableGraphic {
 public:
  explicit Dragged(const VObject* data) : data_(data) {}
  const VObject* dataObject() const override { return data_; }

 private:
  const VObject* data_;
};

class TopicDrops : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    for (const char* name : {"Lunch", "Say \"hi\""})
      ASSERT_TRUE(m.createConf(VString(name), root.get(), VString("TESTER")));
  }
  Conference* loaded(const std::string& name) {
    for (Conference* t : frame->loadedConfs()) {
      if (t->name().str() == name) return t;
    }
    ADD_FAILURE() << "not loaded: " << name;
    return nullptr;
  }
  TToolbar& toolbar() { return *frame->toolbarView(); }
  // Drops the picture on the toolbar's button at the index, left of its
  // middle, through the toolbar as a drag reaches it.
  int drop(TMoveableGraphic& picture, int index) {
    TGraphicButton* at = toolbar().buttonAt(index);
    toolbar().canAcceptGraphic(&picture);
    return toolbar().dropGraphic(&picture, at->left() + 1, at->top() + 2);
  }
  std::vector<std::string> labels(const VOrdCollect* buttons) {
    std::vector<std::string> out;
    for (std::size_t i = 0; buttons && i < buttons->count(); ++i) {
      auto* b = dynamic_cast<TGraphicButton*>(buttons->at(i));
      out.push_back(b ? b->label().str() : "?");
    }
    return out;
  }
  std::unique_ptr<CUserData> stored() { return server->manager()->getUser(frame->user()->id(), kPartBig, nullptr); }
};

TEST_F(TopicDrops, ATopicDroppedOnTheToolbarBecomesItsButtonThere) {
  Conference* lunch = loaded("Lunch");
  Conference* quoted = loaded("Say \"hi\"");
  std::vector<std::string> before = labels(toolbar().buttons());
  ASSERT_GT(before.size(), 3u);

  // By its handle, as a topic window's picture carries it, before the
  // second button; as the topic itself, on the first.
  Dragged byHandle(&lunch->handle()), byTopic(quoted);
  EXPECT_EQ(toolbar().canAcceptGraphic(&byHandle), 1);
  EXPECT_EQ(drop(byHandle, 1), 1);
  EXPECT_EQ(drop(byTopic, 0), 1);

  std::vector<std::string> expected = before;
  expected.insert(expected.begin() + 1, "Lunch");
  expected.insert(expected.begin(), "Say \"hi\"");
  EXPECT_EQ(labels(toolbar().buttons()), expected);
  TGraphicButton* button = toolbar().buttonAt(0);
  EXPECT_EQ(button->command().str(), "OpenTopic(\"Say \\\"hi\\\"\")");
  EXPECT_EQ(button->statusText().str(), "Open the Say \"hi\" topic");
  EXPECT_EQ(toolbar().buttonAt(2)->command().str(), "OpenTopic(\"Lunch\")");

  // The user's record holds them at once; releasing the button runs its
  // command.
  std::unique_ptr<CUserData> record = stored();
  ASSERT_TRUE(record);
  EXPECT_EQ(labels(record->getToolbarButtons()), expected);
  button->mouseDown(button->left() + 2, button->top() + 2);
  button->mouseUp(button->left() + 2, button->top() + 2, nullptr);
  EXPECT_EQ(scripts.run, std::vector<std::string>{"OpenTopic(\"Say \\\"hi\\\"\")"});
  EXPECT_EQ(boxTexts(), std::vector<std::string>{});
}

TEST_F(TopicDrops, WhatIsNoTopicOrWasNotAcceptedMakesNoButton) {
  std::vector<std::string> before = labels(toolbar().buttons());
  VString text("Lunch");
  Dragged sticker(nullptr), words(&text);
  EXPECT_EQ(toolbar().canAcceptGraphic(&sticker), 0);
  EXPECT_EQ(toolbar().canAcceptGraphic(&words), 0);
  EXPECT_EQ(drop(sticker, 0), 0);
  EXPECT_EQ(drop(words, 0), 0);

  Conference* lunch = loaded("Lunch");
  Dragged topic(&lunch->handle()), other(&lunch->handle());
  // Accepted, then the drag left the toolbar.
  EXPECT_EQ(toolbar().canAcceptGraphic(&topic), 1);
  toolbar().graphicDragLeave();
  EXPECT_EQ(toolbar().dropGraphic(&topic, 2, 2), 0);
  // Accepted, but another picture is dropped.
  EXPECT_EQ(toolbar().canAcceptGraphic(&topic), 1);
  EXPECT_EQ(toolbar().dropGraphic(&other, 2, 2), 0);
  // A topic that went away while it was dragged.
  CHandle gone(999, 1, 2, 3);
  Dragged lost(&gone);
  EXPECT_EQ(drop(lost, 0), 0);
  EXPECT_EQ(labels(toolbar().buttons()), before);
}

TEST_F(TopicDrops, TheDoorTakesTheUsersColourElseTheTopics) {
  Conference* lunch = loaded("Lunch");
  std::unique_ptr<CInfo> info = lunch->getInfo();
  ASSERT_TRUE(info);
  info->colour = vRgb(200, 0, 0);
  ASSERT_EQ(lunch->putInfo(std::move(info)), 0);
  struct Case {
    const char* name;
    std::uint32_t own;  // the user's colour for the topic
    QRgb door;          // inside the door's opening
  } cases[] = {
      {"no colour of the user's", ConfData::kNoColour, 0xC80000},
      {"the user's own colour", vRgb(0, 128, 0), 0x008000},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ConfData> record = frame->getConfUserRec(lunch->handle(), true);
    if (!record) record = std::make_unique<ConfData>(lunch->handle());
    record->colour = c.own;
    ASSERT_EQ(frame->putConfUserRec(*record), 0) << c.name;
    std::unique_ptr<TGraphicButton> button = frame->makeConfButton(*lunch);
    ASSERT_TRUE(button->bitmap() && button->bitmap()->image()) << c.name;
    EXPECT_EQ(button->bitmap()->image()->pixel(9, 8) & 0xFFFFFF, c.door) << c.name;
    EXPECT_EQ(button->bitmap()->image()->pixel(1, 1) & 0xFFFFFF, button->bitmap()->image()->pixel(20, 20) & 0xFFFFFF)
        << c.name << ": round the door the face stays the same";
  }
}

}  // namespace
