// Verifies the message loop (depth, yield, posted messages, quit from a
// nested loop), timers, key codes, accelerators, the input tracker, the
// message filter and hooks, menus and the dialog base, on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/modal.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmdi.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/kernel/vtimer.h"
#include "platform/win/winmsgbox.h"

namespace {

// One notifier serves every test in the program. A test that installs a clock, filter, handler,
// accelerator or active object must take it out again, above all when it refers to the test's
// local variables.
VNotifier& notifier() { return VNotifier::instance(); }

// Runs each posted message's action.
class Actions : public VMessageTarget {
 public:
  // The message carries only the action's index. Actions are never removed from the vector, so an
  // index stays valid however late its message arrives.
  void post(std::function<void()> action) {
    actions_.push_back(std::move(action));
    notifier().post(this, 1, actions_.size() - 1);
  }
  void postedMessage(unsigned, std::uintptr_t index, std::intptr_t) override { actions_[index](); }

 private:
  std::vector<std::function<void()>> actions_;
};

// Runs the action inside the main loop and returns the loop's exit code.
int inMainLoop(std::function<void()> action) {
  Actions actions;
  // The message is posted before the loop starts and waits in the queue until run() dispatches it.
  // Capturing by reference works because run() returns only after the action and its quit, while
  // the locals still exist.
  actions.post([&] {
    action();
    notifier().quit(0);
  });
  return notifier().run();
}

struct KeyCase {
  const char* name;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  int code;
};

// A code is the virtual key in the low byte with modifier bits above it: 0x1000 for Alt, 0x2000
// for Ctrl, 0x4000 for Shift. Ctrl+Alt+N is 0x2000 + 0x1000 + 0x4E = 0x304E. A key without a code
// gives 0, which is why zero is not converted back.
TEST(VKeys, ConvertsQtKeysToViewsCodesAndBack) {
  const KeyCase cases[] = {
      {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, 0x2045},
      {"F1", Qt::Key_F1, Qt::NoModifier, 0x70},
      {"Ctrl+Alt+N", Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, 0x304E},
      {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, 0x4074},
      {"Shift+F4", Qt::Key_F4, Qt::ShiftModifier, 0x4073},
      {"Alt+F4", Qt::Key_F4, Qt::AltModifier, 0x1073},
      {"Ctrl+7", Qt::Key_7, Qt::ControlModifier, 0x2037},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, 0x1B},
      {"Enter on the keypad", Qt::Key_Enter, Qt::NoModifier, 0x0D},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, 0x2E},
      {"a key without a code", Qt::Key_Question, Qt::ControlModifier, 0},
      {"a lone modifier", Qt::Key_Control, Qt::ControlModifier, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(vKeyFromQt(c.qtKey, static_cast<int>(c.modifiers)), c.code) << c.name;
    // Keypad Enter comes back as Return: both are VK_RETURN.
    if (c.code && c.qtKey != Qt::Key_Enter) {
      EXPECT_EQ(vKeyToQt(c.code), c.qtKey | static_cast<int>(c.modifiers)) << c.name;
    }
  }
}

// Each loop that dispatches adds one: the main loop is 1, and a message run by a yield inside it
// sees 2. The modal loop is also 2, since the earlier yield has ended by then, and a yield inside
// the dialog makes 3.
TEST(VNotifier, DispatchDepthCountsEveryNestedLoop) {
  Actions actions;
  struct Seen {
    const char* where;
    int depth;
  };
  std::vector<Seen> seen;
  seen.push_back({"outside every loop", notifier().dispatchDepth()});
  inMainLoop([&] {
    seen.push_back({"main loop", notifier().dispatchDepth()});
    actions.post([&] { seen.push_back({"yield", notifier().dispatchDepth()}); });
    notifier().yield();
    // The action must be set up before runModal, which blocks. It runs once the dialog is modal
    // and has to end it, or the test would hang.
    whenModal([&](QWidget*) {
      seen.push_back({"modal dialog", notifier().dispatchDepth()});
      actions.post([&] { seen.push_back({"yield in a modal dialog", notifier().dispatchDepth()}); });
      notifier().yield();
      VDialog::running()->cancel();
    });
    VDialog dialog(nullptr, "Depth", 10, 10, 200, 100);
    dialog.runModal();
  });
  const Seen expected[] = {
      {"outside every loop", 0}, {"main loop", 1}, {"yield", 2}, {"modal dialog", 2}, {"yield in a modal dialog", 3}};
  // The sizes must agree before the loop, which indexes both lists together.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_STREQ(seen[i].where, expected[i].where);
    EXPECT_EQ(seen[i].depth, expected[i].depth) << expected[i].where;
  }
}

TEST(VNotifier, PostedMessagesArriveInOrderAndNeverAtADeadTarget) {
  std::vector<int> order;
  auto dead = std::make_unique<Actions>();
  Actions live;
  inMainLoop([&] {
    for (int i = 0; i < 5; ++i) live.post([&order, i] { order.push_back(i); });
    dead->post([&order] { order.push_back(-1); });
    // The target dies with its message still queued. The notifier must drop that message, as
    // delivering it would call into a destroyed object; a delivered one would put -1 into the
    // order.
    dead.reset();
    notifier().yield();
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(VNotifier, QuitInsideAModalDialogEndsTheMainLoopOnlyAfterTheDialog) {
  Actions actions;
  bool stillOpen = false;
  actions.post([&] {
    whenModal([&](QWidget* dialog) {
      // The quit is asked for two loops deep. The yield gives it the chance to take effect, yet
      // the dialog must still be visible afterwards; once the dialog is cancelled, the main loop
      // ends with the 7 asked for here.
      notifier().quit(7);
      notifier().yield();
      stillOpen = dialog->isVisible();
      VDialog::running()->cancel();
    });
    VDialog dialog(nullptr, "Quit", 10, 10, 200, 100);
    dialog.runModal();
  });
  EXPECT_EQ(notifier().run(), 7);
  EXPECT_TRUE(stillOpen);
}

TEST(VNotifier, QuitBeforeRunEndsTheNextRunAtOnce) {
  // The request is remembered with its code. The next run() uses it up and returns 3 instead of
  // waiting for messages.
  notifier().quit(3);
  EXPECT_EQ(notifier().run(), 3);
}

TEST(VNotifier, WaitingYieldReturnsWithinItsBound) {
  // Nothing waits: the bound ends the wait (the margin is for a loaded
  // machine; without the bound it would wait for ever).
  QElapsedTimer clock;
  clock.start();
  notifier().waitYield(50);
  EXPECT_LT(clock.elapsed(), 5000);

  // An event that arrives ends the wait long before a far bound, and runs.
  bool ran = false;
  QTimer::singleShot(10, [&] { ran = true; });
  clock.restart();
  notifier().waitYield(60000);
  EXPECT_TRUE(ran);
  // Thirty seconds is half the bound, so passing shows that the timer event ended the wait and not
  // the bound.
  EXPECT_LT(clock.elapsed(), 30000);
}

// Suspensions are counted: two suspends need two resumes before ticks reach the callback again.
// Meanwhile the ticks that fall due are counted as dropped and are not delivered later.
TEST(VTimer, SuspensionsNestAndDropTheirTicks) {
  int ticks = 0;
  VTimer timer(VCallback(std::function<void()>([&] { ++ticks; })));
  timer.start(5);
  EXPECT_TRUE(timer.isRunning());
  timer.suspend();
  timer.suspend();
  EXPECT_FALSE(timer.isRunning());
  // Sixty milliseconds leave room for several 5 ms intervals, so ticks do fall due and are
  // dropped.
  QTest::qWait(60);
  EXPECT_EQ(ticks, 0);
  EXPECT_GT(timer.droppedTicks(), 0);
  timer.resume();
  EXPECT_FALSE(timer.isRunning()) << "one resume for two suspends";
  QTest::qWait(30);
  EXPECT_EQ(ticks, 0);
  timer.resume();
  EXPECT_TRUE(timer.isRunning());
  EXPECT_EQ(ticks, 0) << "dropped ticks are not made up";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 5000));
  timer.resume();  // one resume too many changes nothing
  EXPECT_TRUE(timer.isRunning());
  timer.stop();
  EXPECT_FALSE(timer.isRunning());
}

// A shown and active frame with Ctrl+E bound to a counter. Accelerators depend on the active
// window, so SetUp waits for the activation before any key is sent.
class AcceleratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.show();
    QApplication::setActiveWindow(frame_.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.widget()));
    notifier().addAccelerator(K_Ctrl | 'E', VCallback(std::function<void()>([this] { ++fired_; })));
  }
  // The callback holds this fixture's pointer and the notifier outlives the fixture, so the
  // binding must go before the fixture does.
  void TearDown() override { notifier().removeAccelerator(K_Ctrl | 'E'); }
  VMdiAppView frame_{0.1, 0.1, 0.5, 0.5};
  int fired_ = 0;
};

TEST_F(AcceleratorTest, FiresInTheFrameButNotWhileAMessageBoxIsOpen) {
  QTest::keyClick(frame_.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 1);
  QTest::keyClick(frame_.widget(), Qt::Key_E);
  EXPECT_EQ(fired_, 1) << "plain E is another key";
  // The key is pressed inside the message box and must not count; the click on OK then ends the
  // box, and its result is IDOK. After that the same key fires in the frame again, which shows
  // that the block ends with the box.
  whenModal([](QWidget* box) {
    QTest::keyClick(box, Qt::Key_E, Qt::ControlModifier);
    clickButton(box, "OK");
  });
  EXPECT_EQ(MessageBox(&frame_, "text", "caption", MB_OK), IDOK);
  EXPECT_EQ(fired_, 1);
  QTest::keyClick(frame_.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 2);
}

TEST_F(AcceleratorTest, TakesTheKeyBeforeAFocusedEditAndDropsWithItsClient) {
  auto* edit = new QLineEdit(frame_.childParent());
  edit->show();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 1);
  // The accelerator takes the key before the focused edit sees it, so nothing is typed.
  EXPECT_TRUE(edit->text().isEmpty());
  struct Client {
    void act() { ++count; }
    int count = 0;
  } client;
  notifier().addAccelerator(K_Ctrl | 'M', VCallback(&client, &Client::act));
  EXPECT_TRUE(notifier().fireAccelerator(K_Ctrl | 'M'));
  // Removal goes by the object the callback is bound to. Ctrl+M is bound to client and goes;
  // Ctrl+E is bound to a function without that client and stays. This is how an object drops its
  // keys before it dies.
  notifier().removeAccelerators(&client);
  EXPECT_FALSE(notifier().hasAccelerator(K_Ctrl | 'M'));
  EXPECT_TRUE(notifier().hasAccelerator(K_Ctrl | 'E'));
  EXPECT_EQ(client.count, 1);
}

// An object active in place has the keys before the accelerators, except
// the MDI system keys, which stay the frame's; what it leaves goes on.
TEST_F(AcceleratorTest, AnActiveObjectTakesKeysAfterTheMdiSystemKeysOnly) {
  struct Object : VKeyTaker {
    // Returning true takes the key and ends its handling; false lets it go on to the accelerators.
    // Press and release carry the same code, so while takes is set both are kept from the frame.
    bool translateKey(const VEvent& event) override {
      seen.push_back((event.kind == VEvent::kKeyUp ? "up " : "down ") + std::to_string(event.key));
      return event.key == (K_Ctrl | 'E') && takes;
    }
    std::vector<std::string> seen;
    bool takes = true;
  } object;
  int mdiKeys = 0;
  notifier().addAccelerator(K_Ctrl | VK_F6, VCallback(std::function<void()>([&] { ++mdiKeys; })));
  notifier().setActiveObject(&object);
  QTest::keyClick(frame_.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 0) << "the object took Ctrl+E";
  QTest::keyClick(frame_.widget(), Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(mdiKeys, 1);
  const std::string ctrlE = std::to_string(K_Ctrl | 'E'), ctrlF6 = std::to_string(K_Ctrl | VK_F6);
  // Ctrl+E reaches the object as press and release. Of Ctrl+F6 only the release does, because the
  // press fired the frame's accelerator first. The Ctrl key itself leaves no entry.
  EXPECT_EQ(object.seen, (std::vector<std::string>{"down " + ctrlE, "up " + ctrlE, "up " + ctrlF6}))
      << "the MDI key went to the frame alone";
  object.takes = false;
  QTest::keyClick(frame_.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 1) << "a key the object leaves reaches the accelerator";
  // The notifier holds a plain pointer to the local object, so it is reset before the object goes
  // out of scope; from then on keys go straight to the accelerators.
  notifier().setActiveObject(nullptr);
  object.seen.clear();
  QTest::keyClick(frame_.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 2);
  EXPECT_TRUE(object.seen.empty());
  // Its callback counts into a local variable, so it must not outlive this test.
  notifier().removeAccelerator(K_Ctrl | VK_F6);
}

TEST_F(AcceleratorTest, InputTrackerSeesKeysAndButtonsWithTheirTime) {
  std::int64_t clock = 1000;
  // The notifier stamps input with this clock, which the test moves by hand: the key at 5000 and
  // the click at 9000 must give exactly those times.
  notifier().setClock([&] { return clock; });
  // Reading the flag also clears it, so this throws away input left over from the setup.
  notifier().takeInputSeen();
  EXPECT_FALSE(notifier().takeInputSeen());
  clock = 5000;
  QTest::keyClick(frame_.widget(), Qt::Key_X);
  EXPECT_TRUE(notifier().takeInputSeen());
  EXPECT_FALSE(notifier().takeInputSeen()) << "the look clears it";
  EXPECT_EQ(notifier().lastInputTime(), 5000);
  clock = 9000;
  QTest::mouseClick(frame_.childParent(), Qt::LeftButton);
  EXPECT_TRUE(notifier().takeInputSeen());
  EXPECT_EQ(notifier().lastInputTime(), 9000);
  // The clock function refers to a local variable and must be taken out before the test returns.
  notifier().setClock(nullptr);
}

class Hooked : public VMdiAppView {
 public:
  Hooked() : VMdiAppView(0.1, 0.1, 0.4, 0.4) {}
  // A non-zero answer ends the handling of the event, so Ctrl+E stops here; other keys are only
  // recorded and go on.
  long systemMessage(const VEvent& event) override {
    // The modifier's own press has no code.
    if (event.kind == VEvent::kKeyDown && event.key) keys.push_back(event.key);
    return event.key == (K_Ctrl | 'E') ? 1 : 0;
  }
  std::vector<int> keys;
};

TEST_F(AcceleratorTest, MessageFilterAndHooksSeeEventsFirst) {
  struct Filter : VMessageFilter {
    // Taking an event here keeps it from the widget altogether. The key is the letter's code in
    // upper case, so the typed q compares equal to 'Q'.
    bool filterMessage(const VEvent& event) override { return event.kind == VEvent::kKeyDown && event.key == 'Q'; }
  } filter;
  notifier().setMessageFilter(&filter);
  auto* edit = new QLineEdit(frame_.childParent());
  edit->show();
  edit->setFocus();
  QTest::keyClicks(edit, "aqb");
  EXPECT_EQ(edit->text(), "ab") << "the filter took the q";
  // Setting a filter hands back the one before it, so a caller can put the earlier filter back.
  EXPECT_EQ(notifier().setMessageFilter(nullptr), &filter);

  Hooked hooked;
  hooked.show();
  // The accelerator belongs to the notifier and not to one frame, so Ctrl+E fires in this second
  // frame too, until the hook mode lets the frame answer first.
  QTest::keyClick(hooked.widget(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired_, 1) << "without the hook mode the hook is not asked";
  EXPECT_TRUE(hooked.keys.empty());
  notifier().setMessageHookMode(true);
  QTest::keyClick(hooked.widget(), Qt::Key_E, Qt::ControlModifier);
  notifier().setMessageHookMode(false);
  EXPECT_EQ(fired_, 1) << "the hook's answer ended the handling";
  EXPECT_EQ(hooked.keys, std::vector<int>{K_Ctrl | 'E'});
}

// Qt hands an input event that a widget ignores on to each parent; the
// filter and the hooks must see it once, where it first arrived.
TEST_F(AcceleratorTest, TheFilterAndTheHooksSeeAnIgnoredEventOnce) {
  struct Filter : VMessageFilter {
    bool filterMessage(const VEvent& event) override {
      seen.push_back(event.kind);
      return false;
    }
    std::vector<VEvent::Kind> seen;
  } filter;
  // Two plain widgets between the frame and the innermost one, none of
  // which takes keys or buttons.
  auto* middle = new QWidget(frame_.childParent());
  // The nested plain widgets ignore keys and buttons, so Qt carries each event from inner through
  // middle towards the frame. Without a check for such repeats the filter would be asked again at
  // every level.
  middle->setGeometry(0, 0, 100, 100);
  auto* inner = new QWidget(middle);
  inner->setGeometry(10, 10, 50, 50);
  inner->setFocusPolicy(Qt::StrongFocus);
  middle->show();
  inner->setFocus();
  notifier().setMessageFilter(&filter);
  QTest::keyClick(inner, Qt::Key_F7);
  QTest::mouseClick(inner, Qt::RightButton, {}, {5, 5});
  // An event sent straight to a parent is a new one.
  QKeyEvent sent(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
  QApplication::sendEvent(middle, &sent);
  notifier().setMessageFilter(nullptr);
  // Two events from the key click, two from the mouse click and one from the press sent to middle,
  // which has no release.
  EXPECT_EQ(filter.seen, (std::vector<VEvent::Kind>{VEvent::kKeyDown, VEvent::kKeyUp, VEvent::kMouseDown,
                                                    VEvent::kMouseUp, VEvent::kKeyDown}));

  Hooked hooked;
  hooked.show();
  notifier().setMessageHookMode(true);
  QTest::keyClick(hooked.widget(), Qt::Key_F7);
  notifier().setMessageHookMode(false);
  // The hook answers 0 for F7, so the event travels on, and still it is recorded once.
  EXPECT_EQ(hooked.keys, std::vector<int>{VK_F7});
}

TEST(VNotifier, ApplicationActivationReachesItsHandler) {
  std::vector<bool> told;
  // The handler in place before is kept and restored at the end, because this one writes to a
  // local vector.
  auto previous = notifier().setActivationHandler([&](bool active) { told.push_back(active); });
  VMdiAppView frame(0.1, 0.1, 0.3, 0.3);
  frame.show();
  QApplication::setActiveWindow(frame.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.widget()));
  {
    // The active window going away leaves the program without one.
    VMdiAppView other(0.2, 0.2, 0.3, 0.3);
    other.show();
    QApplication::setActiveWindow(other.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.widget()));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier().isApplicationActive(); }, 2000));
  frame.widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier().isApplicationActive(); }, 2000));
  notifier().setActivationHandler(previous);
  // Activation may have been reported more often on the way, so only the last two reports are
  // checked: off when the other window went, then on again. The size check guards the index two
  // from the end.
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told.back(), true);
  EXPECT_EQ(told[told.size() - 2], false);
}

TEST(VNotifier, WaitCursorNests) {
  {
    VWaitCursor outer;
    {
      VWaitCursor inner;
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // The inner cursor has ended, but the outer one still holds the wait, so the override must
    // remain until the last of them goes.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(notifier().isWaiting());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  notifier().endWait();  // an unmatched end is harmless
  EXPECT_FALSE(notifier().isWaiting());
}

// A frame whose menu notification greys, checks and renames items.
class MenuFrame : public VMdiAppView {
 public:
  MenuFrame() : VMdiAppView(0.1, 0.1, 0.5, 0.5) {
    topic_ = std::make_unique<VPopupMenu>("&Topic");
    send_ = topic_->add("Sen&d\tCtrl+D", VCallback(this, &MenuFrame::send));
    topic_->addSeparator();
    hold_ = topic_->add("Ho&ld", VCallback(this, &MenuFrame::hold));
    environment_ = std::make_unique<VPopupMenu>("&Environment");
    panels_ = environment_->add("&Panels");
    // The sub-menu hangs under Topic and only Topic is added to the bar; the frame is still told
    // when either of them opens.
    topic_->addSubMenu(environment_.get());
    menus()->add(topic_.get());
  }
  // Item states are set just before a menu is seen, not whenever the program's state changes.
  // Every item is updated whichever menu opens, and renaming Hold also binds it to another method,
  // so its text and its action change together.
  void menuOpening(VPopupMenu* menu) override {
    opened.push_back(menu);
    send_->enable(canSend);
    panels_->check(true);
    if (onHold) {
      hold_->setText("Re&lease");
      hold_->bind(VCallback(this, &MenuFrame::release));
    }
  }
  void send() { actions.push_back("send"); }
  void hold() { actions.push_back("hold"); }
  void release() { actions.push_back("release"); }

  // The frame owns the two menus, while the item pointers below belong to the menus and are valid
  // only as long as these are.
  std::unique_ptr<VPopupMenu> topic_, environment_;
  VMenuItem *send_, *hold_, *panels_;
  bool canSend = false, onHold = false;
  std::vector<VPopupMenu*> opened;
  std::vector<std::string> actions;
};

TEST(VMenus, TheFrameIsToldBeforeAMenuOpensAndItemsRunTheirMethods) {
  MenuFrame frame;
  frame.topic_->aboutToOpen();
  EXPECT_EQ(frame.opened, std::vector<VPopupMenu*>{frame.topic_.get()});
  EXPECT_FALSE(frame.send_->isEnabled());
  // Both ways into an item are tried, the direct call and the Qt action, since a greyed item must
  // refuse either.
  frame.send_->choose();
  frame.send_->action()->trigger();
  EXPECT_TRUE(frame.actions.empty()) << "a greyed item runs nothing";

  frame.canSend = true;
  frame.onHold = true;
  // Opening the sub-menu updates the items of Topic as well, so Send is now enabled and Hold
  // already reads Release when they are triggered next.
  frame.environment_->aboutToOpen();  // a sub-menu tells the frame too
  EXPECT_EQ(frame.opened.back(), frame.environment_.get());
  EXPECT_TRUE(frame.panels_->isChecked());
  frame.send_->action()->trigger();
  frame.hold_->action()->trigger();
  EXPECT_EQ(frame.hold_->text().str(), "Re&lease");
  EXPECT_EQ(frame.actions, (std::vector<std::string>{"send", "release"}));
  EXPECT_EQ(frame.menus()->count(), 1) << "the frame adds the Window menu itself where it wants it";
}

TEST(VMenus, ItemsInsertAndRemoveByPositionAndASubMenuCanGoFirst) {
  VPopupMenu edit("&Edit");
  for (const char* text : {"Cu&t", "&Copy", "&Paste"}) edit.add(text);
  // Cut, Copy, Paste becomes Cut, Object, Copy, Paste; removing position 3 then takes Paste away.
  // The Qt menu must hold the same three entries.
  edit.insert(1, "&Object");
  edit.remove(3);
  ASSERT_EQ(edit.count(), 3);
  EXPECT_EQ(edit.at(1)->text().str(), "&Object");
  EXPECT_EQ(edit.at(2)->text().str(), "&Copy");
  EXPECT_EQ(edit.menu()->actions().size(), 3);
  {
    VPopupMenu sub("&Sub");
    edit.addSubMenu(&sub);
    EXPECT_EQ(edit.count(), 4);
  }
  EXPECT_EQ(edit.count(), 3) << "a deleted sub-menu leaves its parent";
  // A position past the end gives null instead of an item.
  EXPECT_EQ(edit.at(7), nullptr);
}

// An object active in place lends its menus to the frame's bar; the bar's
// own come back in their order, also when they changed meanwhile.
TEST(VMenus, TheBarShowsLentMenusAndThenItsOwnAgain) {
  VMdiAppView frame(0.1, 0.1, 0.5, 0.5);
  VMenuBar& bar = *frame.menus();
  VPopupMenu topic("&Topic"), view("&View"), help("&Help"), note("&Note");
  bar.add(&topic);
  bar.add(&view);
  // Reads the titles from the Qt menu bar itself, so the checks see what is shown and not what the
  // bar object has on record.
  auto titles = [&] {
    std::vector<std::string> shown;
    for (QAction* action : frame.widget()->findChild<QMenuBar*>()->actions())
      shown.push_back(action->text().toStdString());
    return shown;
  };
  bar.showInstead({&topic, &note});
  EXPECT_EQ(titles(), (std::vector<std::string>{"&Topic", "&Note"}));
  EXPECT_FALSE(bar.showsOwn());
  bar.add(&help);
  EXPECT_EQ(titles(), (std::vector<std::string>{"&Topic", "&Note"})) << "the bar's own change out of sight";
  // The count is of the bar's own menus, Topic, View and Help, although two lent ones are showing.
  EXPECT_EQ(bar.count(), 3);
  // Lending again replaces the lent menus, and the bar's own list stays put aside; showOwn then
  // brings back Topic, View and Help.
  bar.showInstead({&note});
  EXPECT_EQ(titles(), std::vector<std::string>{"&Note"});
  bar.showOwn();
  EXPECT_EQ(titles(), (std::vector<std::string>{"&Topic", "&View", "&Help"}));
  EXPECT_TRUE(bar.showsOwn());
  bar.showOwn();
  EXPECT_EQ(titles().size(), 3u) << "twice changes nothing";
}

// A dialog made the way the program's dialogs are: built in the
// constructor, which runs the modal loop.
class NameDialog : public VDialog {
 public:
  explicit NameDialog(VWindow* owner) : VDialog(owner, "Name", 20, 20, 300, 120) {
    addLabel("label", "&Name:", 10, 10, 60, 20);
    // A negative width is a fraction of the client area: -18000 makes nine tenths, 270 of 300
    // pixels.
    addEdit("name", "", 80, 10, -18000, 20);
    addLabel("plain", "Pen", 10, 40, 60, 20);
    addEdit("pen", "", 80, 40, 100, 20);
    // A group's controls beside its box, as the program's dialogs place
    // them, its button before the edit it names.
    addGroupBox("group", "&Group", 190, 30, 100, 46);
    addButton("pick", "Pick", 200, 44, 40, 20, VCallback(std::function<void()>([] {})));
    addEdit("grouped", "", 244, 44, 40, 20);
    addOkButton("OK", 10, 80, 80, 24);
    addCancelButton("Cancel", 100, 80, 80, 24);
    addFrame(4, 4, kFullSize, 70);
    // The constructor returns only when the dialog has ended. The name is read straight after the
    // loop, while the controls still exist, and it is read after a cancel too.
    answer = runModal();
    name = text("name").str();
  }
  int answer;
  std::string name;
};

TEST(VDialog, KeysWorkAsInEveryDialogAndTestsCanActInside) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    int answer;
    std::string text;
  };
  const Case cases[] = {
      {"Alt+N moves to the labelled edit, Enter presses OK",
       [](QWidget* d) {
         QApplication::setActiveWindow(d);
         ASSERT_TRUE(QTest::qWaitForWindowActive(d));
         // The focus starts on the other edit, so that Alt+N has to move it. The label itself
         // takes no focus and passes it to the edit added after it.
         d->findChild<QLineEdit*>("pen")->setFocus();
         QTest::keyClick(d->findChild<QLineEdit*>("pen"), Qt::Key_N, Qt::AltModifier);
         auto* name = d->findChild<QLineEdit*>("name");
         EXPECT_TRUE(name->hasFocus());
         QTest::keyClicks(name, "Morag");
         QTest::keyClick(name, Qt::Key_Return);
       },
       VDialog::kOk, "Morag"},
      {"Alt+G moves to the group's edit past its button",
       [](QWidget* d) {
         QApplication::setActiveWindow(d);
         ASSERT_TRUE(QTest::qWaitForWindowActive(d));
         d->findChild<QLineEdit*>("pen")->setFocus();
         QTest::keyClick(d->findChild<QLineEdit*>("pen"), Qt::Key_G, Qt::AltModifier);
         // The Pick button lies between the box and the edit in the order of creation, and the
         // group's letter must pass over it.
         EXPECT_TRUE(d->findChild<QLineEdit*>("grouped")->hasFocus());
         VDialog::running()->press("cancel");
       },
       VDialog::kCancel, ""},
      {"Escape cancels",
       [](QWidget* d) {
         d->findChild<QLineEdit*>("name")->setText("typed");
         // Cancelling does not undo what was typed, so the text is still there to read; the answer
         // alone tells the caller to disregard it.
         QTest::keyClick(d, Qt::Key_Escape);
       },
       VDialog::kCancel, "typed"},
      {"the close box cancels", [](QWidget* d) { d->close(); }, VDialog::kCancel, ""},
      {"filled and pressed from a test",
       [](QWidget*) {
         VDialog::running()->setText("name", "Quill");
         // Pressing a name that no control has returns false and leaves the dialog running, so the
         // next press can still end it.
         EXPECT_FALSE(VDialog::running()->press("nothing"));
         VDialog::running()->press("ok");
       },
       VDialog::kOk, "Quill"},
  };
  for (const Case& c : cases) {
    // This has to come before the dialog is made, because the constructor already runs the modal
    // loop.
    whenModal(c.act);
    NameDialog dialog(nullptr);
    EXPECT_EQ(dialog.answer, c.answer) << c.name;
    EXPECT_EQ(dialog.name, c.text) << c.name;
  }
}

TEST(VDialog, APasswordBoxShowsAnAsteriskForEachLetter) {
  whenModal([](QWidget* d) {
    auto* secret = d->findChild<QLineEdit*>("secret");
    QTest::keyClicks(secret, "password");
    // displayText is what the edit paints, as opposed to the text it holds: eight letters, eight
    // asterisks.
    EXPECT_EQ(secret->displayText(), "********");
    QTest::keyClick(d, Qt::Key_Escape);
  });
  struct SecretDialog : VDialog {
    SecretDialog() : VDialog(nullptr, "Password", 20, 20, 200, 80) {
      addEdit("secret", "", 10, 10, 150, 20, VEditLine::kBorder | VEditLine::kPassword);
      focusControl("secret");
      runModal();
    }
  } dialog;
}

TEST(VDialog, FractionsAreOfTheClientArea) {
  struct Case {
    int value, reference, pixels;
  };
  // Values from zero up are pixels and pass unchanged. Negative ones are a share of the reference:
  // half of kFullSize gives 250 of 500, and -1 is less than a pixel and comes out as 0.
  for (Case c : {Case{120, 500, 120}, Case{kFullSize, 500, 500}, Case{kFullSize / 2, 500, 250}, Case{-1, 500, 0}})
    EXPECT_EQ(vDialogUnits(c.value, c.reference), c.pixels) << c.value;
  whenModal([](QWidget* d) {
    EXPECT_EQ(d->findChild<QLineEdit*>("name")->width(), 270) << "-18000 of a 300-pixel dialog";
    EXPECT_EQ(d->palette().color(QPalette::Window), QColor(192, 192, 192));
    VDialog::running()->cancel();
  });
  NameDialog dialog(nullptr);
}

TEST(VDialog, DialogUnitsAreTheWholeWindowThroughOneConversion) {
  // In this dialog each unit makes two pixels both ways: 100 by 50 becomes 200 by 100, and 10, 20
  // becomes 20, 40. The size includes borders and caption, so the client area is what they leave.
  VDialog dialog(nullptr, "Units", VDialog::Units{10, 20, 100, 50});
  EXPECT_EQ(dialog.windowWidth(), 200);
  EXPECT_EQ(dialog.windowHeight(), 100);
  EXPECT_EQ(dialog.clientWidth(), 200 - 2 * VDialog::borderWidth(VDialog::kStandard));
  EXPECT_EQ(dialog.clientHeight(),
            100 - 2 * VDialog::borderWidth(VDialog::kStandard) - VDialog::captionHeight(VDialog::kStandard));
  EXPECT_EQ(dialog.windowX(), 20);
  EXPECT_EQ(dialog.windowY(), 40);
  dialog.centre();
  // Half the window's size, 100 by 50, is taken off the middle of the screen to get its top left
  // corner.
  EXPECT_EQ(dialog.windowX(), VDialog::screenWidth() / 2 - 100);
  EXPECT_EQ(dialog.windowY(), VDialog::screenHeight() / 2 - 50);
  VDialog popup(nullptr, "", VDialog::Units{0, 0, 100, 50}, VDialog::kPopup);
  EXPECT_EQ(popup.clientWidth(), 200) << "no frame around a popup";
  EXPECT_EQ(popup.clientHeight(), 100);
  dialog.addButton("off", "&Off", 10, 10, 50, 20, VCallback());
  dialog.enableControl("off", false);
  EXPECT_FALSE(dialog.press("off")) << "a disabled button cannot be pressed";
  int x, y, w, h;
  ASSERT_TRUE(dialog.controlRect("off", x, y, w, h));
  EXPECT_EQ(QRect(x, y, w, h), QRect(10, 10, 50, 20));
  EXPECT_FALSE(dialog.controlRect("none", x, y, w, h));
}

TEST(VDialog, AModelessDialogBecomesModalWhenRunAndMayLoseItsWidgetToItsOwner) {
  VDialog dialog(nullptr, "Modeless first", 10, 10, 200, 100);
  dialog.show();
  bool modal = false;
  whenModal([&](QWidget* d) {
    // The modal widget must be the one already shown, so running the dialog does not build a
    // second window.
    modal = d == dialog.widget();
    VDialog::running()->cancel();
  });
  EXPECT_EQ(dialog.runModal(), VDialog::kCancel);
  EXPECT_TRUE(modal);

  auto owner = std::make_unique<VView>(nullptr, 0, 0, 300, 200);
  auto owned = std::make_unique<VDialog>(owner.get(), "Owned", 10, 10, 100, 50);
  owned->addEdit("edit", "text", 5, 5, 80, 20);
  // Qt deletes child widgets with their parent, so the dialog object outlives its widget. From
  // here on the widget is null, texts read as empty, and runModal must answer cancel at once,
  // since nothing in this test could end a loop.
  owner.reset();  // takes the dialog's widget with it
  EXPECT_EQ(owned->widget(), nullptr);
  EXPECT_EQ(owned->text("edit").str(), "");
  EXPECT_EQ(owned->runModal(), VDialog::kCancel) << "nothing left to run";
  owned.reset();
}

}  // namespace
