// Verifies the drop bridge on a real widget: the window takes drops only
// while a sink is registered, the toolkit's drag events reach the sink with
// the key state and the pointer in screen coordinates, and the sink's
// answer becomes the drop action the source hears — a move told as a copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/views/drag/vdropsink.h"
#include "platform/views/kernel/vwindow.h"

namespace {

class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 200, 100) {}
};

// What the sink heard, kept outside the sink because the window takes ownership of the sink and
// may destroy it first. The calls pile up in order; the other fields hold only the values of the
// latest call that carried data.
struct Heard {
  std::vector<std::string> calls;
  std::uint32_t keys = 0;
  int x = 0, y = 0;
  std::string text;
  bool deleted = false;
};

// Answers what it is told to and writes down what it heard.
class RecordingSink : public VDropSink {
 public:
  RecordingSink(Heard& heard, std::uint32_t answer) : heard_(heard), answer_(answer) {}
  ~RecordingSink() override { heard_.deleted = true; }
  std::uint32_t dragEnter(const QMimeData& data, std::uint32_t keys, int x, int y) override {
    return note("enter", &data, keys, x, y);
  }
  std::uint32_t dragOver(const QMimeData& data, std::uint32_t keys, int x, int y) override {
    return note("over", &data, keys, x, y);
  }
  // A leave brings neither data, keys nor point and wants no answer, so it only adds its name and
  // leaves the last noted values standing.
  void dragLeave() override { heard_.calls.push_back("leave"); }
  std::uint32_t drop(const QMimeData& data, std::uint32_t keys, int x, int y) override {
    return note("drop", &data, keys, x, y);
  }

 private:
  // The shared body of enter, over and drop: it records the call and returns the fixed answer, so
  // a test picks the drop action by the answer it gives the constructor.
  std::uint32_t note(const char* call, const QMimeData* data, std::uint32_t keys, int x, int y) {
    heard_.calls.push_back(call);
    heard_.keys = keys;
    heard_.x = x;
    heard_.y = y;
    heard_.text = data->text().toStdString();
    return answer_;
  }
  Heard& heard_;
  std::uint32_t answer_;
};

class DropBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // Moving the window off the origin makes screen and widget coordinates differ, so a point
    // passed on unconverted would not match.
    pane_.widget()->move(30, 40);
    pane_.show();
    data_.setText("dragged");
  }
  QWidget* widget() { return pane_.widget(); }
  // One drag event of the type at a point of the widget; the event after
  // the bridge handled it.
  template <class Event>
  std::unique_ptr<Event> send(QPoint at, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = Qt::LeftButton) {
    // The source offers copy, move and link together, so the action seen afterwards is not
    // narrowed by what was on offer. The event points to data_, which lives as long as the
    // fixture.
    auto event = std::make_unique<Event>(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data_, buttons, keys);
    // The event starts out ignored, so if it ends accepted, the handling accepted it. sendEvent
    // handles it before returning, which lets the caller read the result at once.
    event->ignore();
    QApplication::sendEvent(widget(), event.get());
    return event;
  }

  Pane pane_;
  QMimeData data_;
  Heard heard_;
};

TEST_F(DropBridge, EventsBecomeTheFourCallsWithKeysAndScreenPoint) {
  ASSERT_FALSE(widget()->acceptDrops()) << "no window takes drops of itself";
  // The order matters here: acceptance is off before registration, on after it, and a second sink
  // for the same window is refused while the first stays in place.
  ASSERT_TRUE(vRegisterDropSink(&pane_, std::make_unique<RecordingSink>(heard_, kDropCopy)));
  EXPECT_TRUE(widget()->acceptDrops());
  EXPECT_FALSE(vRegisterDropSink(&pane_, std::make_unique<RecordingSink>(heard_, kDropCopy))) << "one sink a window";

  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    std::uint32_t keys;
  } cases[] = {
      {"no key", Qt::NoModifier, Qt::LeftButton, kDropLeftButton},
      {"Shift", Qt::ShiftModifier, Qt::LeftButton, kDropLeftButton | kDropShift},
      {"Ctrl", Qt::ControlModifier, Qt::LeftButton, kDropLeftButton | kDropControl},
      {"Ctrl and Shift", Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton,
       kDropLeftButton | kDropShift | kDropControl},
      {"the right button", Qt::NoModifier, Qt::RightButton, kDropRightButton},
  };
  const QPoint at(5, 7);
  const QPoint screen = widget()->mapToGlobal(at);
  // The five entries follow each other without a leave between them, and each still reaches the
  // sink as its own call.
  for (const Case& c : cases) {
    send<QDragEnterEvent>(at, c.modifiers, c.buttons);
    EXPECT_EQ(heard_.keys, c.keys) << c.name;
    EXPECT_EQ(heard_.x, screen.x()) << c.name;
    EXPECT_EQ(heard_.y, screen.y()) << c.name;
    EXPECT_EQ(heard_.text, "dragged") << c.name;
  }
  // The point moves by one pixel each way, so the sink must hear a fresh position, one more than
  // the screen point of the entries.
  send<QDragMoveEvent>(at + QPoint(1, 1), Qt::NoModifier);
  EXPECT_EQ(heard_.x, screen.x() + 1);
  QDragLeaveEvent leave;
  QApplication::sendEvent(widget(), &leave);
  send<QDragEnterEvent>(at, Qt::NoModifier);
  send<QDropEvent>(at, Qt::NoModifier);
  // Five entries from the table, then the move, the leave, one more entry and the drop.
  EXPECT_EQ((std::vector<std::string>{"enter", "enter", "enter", "enter", "enter", "over", "leave", "enter", "drop"}),
            heard_.calls);

  EXPECT_TRUE(vRevokeDropSink(&pane_));
  EXPECT_TRUE(heard_.deleted);
  EXPECT_FALSE(widget()->acceptDrops());
  EXPECT_FALSE(vRevokeDropSink(&pane_));
  // The history is emptied first, so a call recorded after this could only come from the drop sent
  // to the revoked window.
  heard_.calls.clear();
  send<QDropEvent>(at, Qt::NoModifier);
  EXPECT_TRUE(heard_.calls.empty()) << "a revoked window hears nothing";
}

TEST_F(DropBridge, TheAnswerIsTheActionAndAMoveIsToldAsACopy) {
  struct Case {
    const char* name;
    std::uint32_t answer;
    Qt::DropAction action;
    bool dropAccepted;
  } cases[] = {
      {"copy", kDropCopy, Qt::CopyAction, true},
      // The source must not delete what the window holds only a copy of.
      {"move", kDropMove, Qt::CopyAction, true},
      {"link", kDropLink, Qt::LinkAction, true},
      {"none", kDropNone, Qt::IgnoreAction, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vRegisterDropSink(&pane_, std::make_unique<RecordingSink>(heard_, c.answer))) << c.name;
    auto enter = send<QDragEnterEvent>({5, 5}, Qt::ShiftModifier);
    EXPECT_EQ(enter->dropAction(), c.action) << c.name;
    // Qt sends move events only to a widget that accepted the entry. An answer of none is
    // therefore accepted on entry with the ignore action, and is refused on the moves and the
    // drop.
    EXPECT_TRUE(enter->isAccepted()) << c.name << ": an entry is taken, so the moves keep coming";
    auto move = send<QDragMoveEvent>({6, 6}, Qt::ShiftModifier);
    EXPECT_EQ(move->dropAction(), c.action) << c.name;
    EXPECT_EQ(move->isAccepted(), c.dropAccepted) << c.name;
    auto drop = send<QDropEvent>({6, 6}, Qt::ShiftModifier);
    EXPECT_EQ(drop->dropAction(), c.action) << c.name;
    EXPECT_EQ(drop->isAccepted(), c.dropAccepted) << c.name;
    // A window holds one sink at a time, so the next case can register only after this one is
    // revoked.
    EXPECT_TRUE(vRevokeDropSink(&pane_));
  }
}

TEST_F(DropBridge, AWindowWithoutAWidgetTakesNoSink) {
  // A bare VWindow has no Qt widget to receive drag events, so registration fails, and the sink
  // handed over is destroyed instead of coming back to the caller.
  VWindow bare;
  EXPECT_FALSE(vRegisterDropSink(&bare, std::make_unique<RecordingSink>(heard_, kDropCopy)));
  EXPECT_TRUE(heard_.deleted) << "the sink not taken goes at once";
  EXPECT_EQ(vDropSinkOf(&bare), nullptr);
}

}  // namespace
