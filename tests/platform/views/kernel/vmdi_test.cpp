// Verifies the MDI frame, client and children: the Window menu and its
// list of children, cascading and side-by-side tiling from their keys,
// the active child behind a modeless dialog, the close questions and
// Ctrl+F4.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmdi.h"
#include "platform/views/kernel/vtext.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vicon.h"
#include "platform/win/winstring.h"

namespace {

// Gives LoadString's out-parameter the return-by-value form that vSetTextSource takes, so that
// menu texts can come from the string table.
std::string tableText(unsigned id) {
  std::string text;
  LoadString(id, text);
  return text;
}

// A child that answers the close question from a script and notes its end.
class Child : public VMdiView {
 public:
  // Tests make children with a bare new. Each one then shows up in the client's list and is
  // deleted through the client, by its close box or by the test. An answer of 0 lets the child
  // close, anything else refuses.
  Child(VMdiAppView* frame, const char* name, std::vector<std::string>& log, int answer = 0)
      : VMdiView(frame, name), name_(name), log_(log), answer_(answer) {}
  ~Child() override { log_.push_back(std::string("deleted ") + name_); }
  int closeQuery() override {
    // Logged before the answer is given, so a refusal leaves its mark too.
    log_.push_back(std::string("asked ") + name_);
    return answer_;
  }

 private:
  std::string name_;
  // Held by reference and written to from the destructor, so the log has to outlive the child.
  std::vector<std::string>& log_;
  int answer_;
};

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the frame is made, because the client's Window menu takes its texts from
    // the string table.
    previous_ = vSetTextSource(tableText);
    frame_ = std::make_unique<VMdiAppView>(0.05, 0.05, 0.9, 0.9);
    frame_->menus()->add(frame_->client()->windowMenu());
    frame_->show();
    QApplication::setActiveWindow(frame_->widget());
    // The key and focus checks need the frame to be the active window. If this fails, gtest skips
    // the test body but still runs TearDown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_->widget()));
  }
  void TearDown() override {
    // Destroyed here by hand and not left to the members' own destruction: log_ is declared after
    // frame_ and would go first, while a child that dies with the frame still writes to it.
    frame_.reset();
    vSetTextSource(previous_);
  }
  // The order here fixes the indices used throughout: children()[0] is Alpha, [1] Beta and [2]
  // Gamma.
  void openThree() {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) new Child(frame_.get(), name, log_);
  }
  VMdiClient& client() { return *frame_->client(); }
  // Rectangles in the order of children(), relative to the area's viewport that holds the
  // subwindows.
  std::vector<QRect> geometries() {
    std::vector<QRect> out;
    for (VMdiView* child : client().children()) out.push_back(child->widget()->geometry());
    return out;
  }
  std::unique_ptr<VMdiAppView> frame_;
  std::vector<std::string> log_;
  VTextSource previous_ = nullptr;
};

TEST_F(MdiTest, WindowMenuIsMadeOnceFromTheStringTable) {
  VPopupMenu* menu = client().windowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title().str(), "&Window");
  // With no child open there are just the three fixed commands, without a separator or a list.
  ASSERT_EQ(menu->count(), 3);
  EXPECT_EQ(menu->at(0)->text().str(), "&Cascade\tShift+F5");
  EXPECT_EQ(menu->at(1)->text().str(), "&Tile\tShift+F4");
  EXPECT_EQ(menu->at(2)->text().str(), "&Arrange Icons");
  EXPECT_EQ(VNotifier::instance().mdiWindowMenu(), menu);
  client().create(frame_.get());
  EXPECT_EQ(client().windowMenu(), menu) << "made again, the client keeps its menu";
  struct Style {
    int flags;
    unsigned long style;
  };
  // The flags add up as bits: 0 gives the plain child style, 1 adds the border, and 7 adds both
  // scroll bars to that.
  for (Style s : {Style{0, WS_CHILD | WS_CLIPCHILDREN}, Style{1, WS_CHILD | WS_CLIPCHILDREN | WS_BORDER},
                  Style{7, WS_CHILD | WS_CLIPCHILDREN | WS_BORDER | WS_HSCROLL | WS_VSCROLL}})
    EXPECT_EQ(client().windowStyle(s.flags), s.style) << s.flags;
  EXPECT_EQ(client().windowMenu(), menu);
  EXPECT_EQ(client().windowKind(), 3);
}

TEST_F(MdiTest, WindowMenuListsTheChildrenWithACheckOnTheActiveOne) {
  openThree();
  client().activate(client().children()[1]);
  VPopupMenu* menu = client().windowMenu();
  // Called by hand because the menu isn't really opened here; this is the step that rebuilds the
  // list of children.
  menu->aboutToOpen();
  // Three commands, one separator, three children. Child i therefore sits at index 4 + i, with the
  // number i + 1 in front of its title.
  ASSERT_EQ(menu->count(), 3 + 1 + 3);
  EXPECT_TRUE(menu->at(3)->isSeparator());
  EXPECT_EQ(menu->at(4)->text().str(), "&1 Alpha");
  EXPECT_EQ(menu->at(6)->text().str(), "&3 Gamma");
  EXPECT_FALSE(menu->at(4)->isChecked());
  EXPECT_TRUE(menu->at(5)->isChecked());
  // Choosing a listed child activates it: index 6 is Gamma, children()[2].
  menu->at(6)->choose();
  EXPECT_EQ(client().activeChild(), client().children()[2]);
  delete client().children()[0];
  menu->aboutToOpen();
  EXPECT_EQ(menu->count(), 3 + 1 + 2) << "the list is made afresh at every opening";
  // With Alpha gone, Beta moves up to index 4 and Gamma to 5, so the check is still on Gamma,
  // chosen above.
  EXPECT_TRUE(menu->at(5)->isChecked());
}

TEST_F(MdiTest, ShiftF4TilesSideBySideAndShiftF5Cascades) {
  openThree();
  QTest::keyClick(frame_->widget(), Qt::Key_F4, Qt::ShiftModifier);
  std::vector<QRect> tiled = geometries();
  QSize area = client().area()->viewport()->size();
  ASSERT_EQ(tiled.size(), 3u);
  // Running left edge: each tile must start exactly where the one before it ended, in the order of
  // children(). With a client 900 wide and equal columns the edges are 0, 300 and 600, and x ends
  // at 900. The widths may differ, so a width that doesn't divide by three can still be filled.
  int x = 0;
  for (const QRect& r : tiled) {
    EXPECT_EQ(r.x(), x);
    EXPECT_EQ(r.y(), 0);
    EXPECT_EQ(r.height(), area.height());
    x += r.width();
  }
  EXPECT_EQ(x, area.width()) << "the columns fill the client";

  QTest::keyClick(frame_->widget(), Qt::Key_F5, Qt::ShiftModifier);
  std::vector<QRect> cascaded = geometries();
  // Sorted from the top down, since the stacking order need not be the order of children(): the
  // active window goes on top.
  std::sort(cascaded.begin(), cascaded.end(), [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
  EXPECT_LT(cascaded[0].y(), cascaded[1].y());
  EXPECT_LT(cascaded[0].x(), cascaded[1].x());
  EXPECT_LT(cascaded[1].y(), cascaded[2].y());
  // Each cascaded window is a window to work in, not a caption: as large as
  // the stack leaves room for, and the last one still inside the client.
  for (const QRect& r : cascaded) {
    // Multiplied before dividing, as this is integer arithmetic: a client 900 wide asks for at
    // least 600.
    EXPECT_GE(r.width(), area.width() * 2 / 3);
    EXPECT_GE(r.height(), area.height() * 2 / 3);
    EXPECT_LE(r.right(), area.width());
    EXPECT_LE(r.bottom(), area.height());
  }
  EXPECT_EQ(client().activeChild()->widget(), client().area()->activeSubWindow())
      << "the active window stays active, on top of the stack";
}

// Tiling and cascading move the windows, not the keyboard: the control
// that had the focus in the active child keeps it, maximised before or
// not.
TEST_F(MdiTest, ArrangingKeepsTheFocusInTheActiveChild) {
  for (bool maximised : {true, false}) {
    for (Qt::Key key : {Qt::Key_F4, Qt::Key_F5}) {
      SCOPED_TRACE(std::string(maximised ? "maximised " : "restored ") + (key == Qt::Key_F4 ? "tile" : "cascade"));
      openThree();
      // The middle child, so that neither the first nor the last one added passes by luck.
      VMdiView* active = client().children()[1];
      // A control before it in the tab order, which the toolkit gives the
      // focus to when it sees none to restore.
      auto* before = new QLineEdit(active->childParent());
      auto* field = new QLineEdit(active->childParent());
      before->show();
      // Moved down so that the two controls don't lie on top of each other.
      field->move(0, 40);
      field->show();
      client().activate(active);
      if (maximised) active->widget()->showMaximized();
      // Set last, because activating and maximising can both move the focus.
      field->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
      QTest::keyClick(frame_->widget(), key, Qt::ShiftModifier);
      // Lets focus changes still waiting in the event queue happen before the checks, so a late
      // theft of the focus is caught.
      QCoreApplication::processEvents();
      // Arranging brings a maximised child back to normal size first.
      EXPECT_FALSE(active->widget()->isMaximized());
      EXPECT_EQ(client().activeChild(), active);
      EXPECT_EQ(QApplication::focusWidget(), field);
      // Empties the client, so that children()[1] is Beta again in the next of the four rounds.
      client().deleteChildren();
    }
  }
}

// A maximised child that closes leaves the frame's windows maximised: the
// next one active fills the client as it did.
TEST_F(MdiTest, ClosingAMaximisedChildLeavesTheNextOneMaximised) {
  openThree();
  VMdiView* last = client().children()[2];
  client().activate(last);
  last->widget()->showMaximized();
  ASSERT_TRUE(last->isZoomed());
  last->widget()->close();
  // The close box deletes the child only after its event, so the list has to be waited for; the
  // plain delete further down takes effect at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client().children().size() == 2; }));
  VMdiView* next = client().activeChild();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isZoomed()) << "closed by its close box";
  // Deleted by the program, as the frame closes a topic window.
  delete next;
  next = client().activeChild();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isZoomed()) << "deleted";
  // A child at its own size hands nothing on.
  next->widget()->showNormal();
  new Child(frame_.get(), "Delta", log_);
  // Delta is the last added and so is back(). Once it is gone only the child just restored
  // remains, and it must not come up maximised.
  delete client().children().back();
  EXPECT_FALSE(client().activeChild()->isZoomed());
}

TEST_F(MdiTest, ArrangeIconsLinesUpTheMinimisedChildrenAlongTheBottom) {
  openThree();
  client().children()[0]->showMinimized();
  client().children()[2]->showMinimized();
  client().arrangeIcons();
  QRect first = client().children()[0]->widget()->geometry();
  QRect third = client().children()[2]->widget()->geometry();
  int bottom = client().area()->viewport()->height();
  // QRect::bottom() is y + height - 1, so one is added to get the edge itself.
  EXPECT_EQ(first.bottom() + 1, bottom);
  EXPECT_EQ(third.bottom() + 1, bottom);
  EXPECT_EQ(first.x(), 0);
  // The third child stands directly beside the first: the one between them isn't minimised and
  // takes up no place in the row.
  EXPECT_EQ(third.x(), first.width());
}

// The caption's colour across its width, left of the buttons: one colour
// when the bar is solid.
std::set<QRgb> captionColours(VMdiView& child) {
  QWidget* sub = child.widget();
  QImage image = sub->grab().toImage();
  // Halfway down the title bar, clear of its upper and lower edges.
  int y = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) / 2;
  // The scan runs from the middle to 80 pixels before the right edge: x from 200 to 319 in a
  // window 400 wide. The mask drops the alpha byte, so an opaque 0xFF000080 counts as 0x000080. An
  // image 160 wide or less gives no samples and an empty set.
  std::set<QRgb> colours;
  // Right of the title's text, left of the buttons.
  for (int x = image.width() / 2; x < image.width() - 80; ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
  return colours;
}

TEST_F(MdiTest, CaptionsAreSolidNavyWhenActiveWhiteOtherwiseAndFlashedTheOtherWay) {
  openThree();
  // Wide enough for captionColours to have pixels to sample between the title and the buttons.
  for (VMdiView* child : client().children()) child->widget()->resize(400, 200);
  VMdiView* active = client().children()[1];
  client().activate(active);
  QTest::qWait(20);
  const QRgb navy = 0x000080, white = 0xFFFFFF;
  struct Case {
    const char* name;
    VMdiView* child;
    bool flashed;
    QRgb caption;
  };
  // Flashing swaps the two looks: the active child turns white and the inactive one navy.
  for (Case c :
       {Case{"active", active, false, navy}, Case{"inactive", client().children()[0], false, white},
        Case{"active flashed", active, true, white}, Case{"inactive flashed", client().children()[2], true, navy}}) {
    c.child->flash(c.flashed);
    EXPECT_EQ(captionColours(*c.child), std::set<QRgb>{c.caption}) << c.name;
    // Put back before the next case, as the active child is used twice.
    c.child->flash(false);
  }
}

TEST_F(MdiTest, ActiveChildStaysWhileAModelessDialogIsActive) {
  EXPECT_EQ(client().activeChild(), nullptr) << "no child open";
  openThree();
  client().activate(client().children()[0]);
  VDialog search(frame_.get(), "Search", 10, 10, 200, 100);
  search.show();
  QApplication::setActiveWindow(search.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(search.widget()));
  // QMdiArea reports no active subwindow while another top-level window is active, so
  // activeChild() has to remember the child by itself.
  EXPECT_EQ(client().activeChild(), client().children()[0]);
}

// The frame disabled for a while (as printing does, its progress box in
// front) and enabled again: the child the user was in stays the active
// one, with its control focused, once the frame is active again.
TEST_F(MdiTest, DisablingTheFrameForAWhileKeepsTheActiveChildAndItsFocus) {
  openThree();
  std::vector<QLineEdit*> fields;
  for (VMdiView* child : client().children()) {
    // One field for each child in the same order, so fields[2] belongs to children()[2].
    fields.push_back(new QLineEdit(child->childParent()));
    fields.back()->show();
  }
  VMdiView* active = client().children()[2];
  client().activate(active);
  active->widget()->showMaximized();
  fields[2]->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == fields[2]; }));
  // Qt takes the focus away from a control that is disabled, here along with its frame.
  frame_->enable(false);
  VDialog box(frame_.get(), "Printing", 10, 10, 200, 100);
  box.show();
  QApplication::setActiveWindow(box.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(box.widget()));
  // Enabled while the box is still the active window, so the focus can only come back later, when
  // the frame is activated.
  frame_->enable(true);
  box.hide();
  QApplication::setActiveWindow(frame_->widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_->widget()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == fields[2]; }));
  EXPECT_EQ(client().activeChild(), active);
  // A dialog over the frame and back.
  VDialog other(frame_.get(), "Setup", 10, 10, 200, 100);
  other.show();
  QApplication::setActiveWindow(other.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.widget()));
  EXPECT_EQ(client().activeChild(), active);
  other.hide();
  QApplication::setActiveWindow(frame_->widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_->widget()));
  EXPECT_EQ(client().activeChild(), active);
  // Checked without waiting: this time the frame was never disabled, and the focus must be back as
  // soon as the frame is active.
  EXPECT_EQ(QApplication::focusWidget(), fields[2]);
}

TEST_F(MdiTest, AskChildrenStopsAtTheFirstRefusal) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    int result;
    std::vector<std::string> asked;
  };
  // Any refusal comes out as 1, whatever the child answered: the last refusal below answers 2.
  // Children after the refusing one are not asked, and an empty client agrees.
  const Case cases[] = {
      {"all agree", {0, 0, 0}, 0, {"asked A", "asked B", "asked C"}},
      {"the second refuses", {0, 1, 0}, 1, {"asked A", "asked B"}},
      {"the first refuses", {2, 0, 0}, 1, {"asked A"}},
      {"no children", {}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    const char* names[] = {"A", "B", "C"};
    for (std::size_t i = 0; i < c.answers.size(); ++i) new Child(frame_.get(), names[i], log, c.answers[i]);
    EXPECT_EQ(client().askChildren(), c.result) << c.name;
    EXPECT_EQ(log, c.asked) << c.name;
    log.clear();
    // Must happen inside the loop body: the children write to this round's log as they are
    // deleted, and it ends with the round.
    client().deleteChildren();
  }
}

TEST_F(MdiTest, DeleteChildrenGoesFromTheLastAdded) {
  openThree();
  client().deleteChildren();
  EXPECT_EQ(log_, (std::vector<std::string>{"deleted Gamma", "deleted Beta", "deleted Alpha"}));
  EXPECT_TRUE(client().children().empty());
}

TEST_F(MdiTest, CloseBoxAsksTheChildAndDeletesItAfterTheEvent) {
  std::vector<std::string>& log = log_;
  new Child(frame_.get(), "Keeps", log, 1);
  new Child(frame_.get(), "Goes", log, 0);
  // Goes through a copy, so the loop doesn't depend on the client's own list while children are
  // closing.
  for (VMdiView* child : std::vector<VMdiView*>(client().children())) child->widget()->close();
  EXPECT_EQ(client().children().size(), 2u) << "deleted only once the event is over";
  // Gives the event loop a turn, in which the postponed deletion is carried out.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(client().children().size(), 1u);
  EXPECT_EQ(client().children()[0]->title().str(), "Keeps");
  EXPECT_EQ(log, (std::vector<std::string>{"asked Keeps", "asked Goes", "deleted Goes"}));
}

TEST_F(MdiTest, CtrlF4IsTheActiveChildsCloseBox) {
  new Child(frame_.get(), "Goes", log_, 0);
  new Child(frame_.get(), "Keeps", log_, 1);
  // The key as the program's own, whatever the toolkit's platform binds
  // to its children's system menus (Ctrl+W on X11).
  for (VMdiView* child : std::vector<VMdiView*>(client().children())) {
    // The key acts on whichever child is active, so each gets its turn.
    client().activate(child);
    ASSERT_TRUE(VNotifier::instance().fireAccelerator(K_Ctrl | VK_F4));
    QTest::qWait(0);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(client().children().size(), 1u);
  EXPECT_EQ(client().children()[0]->title().str(), "Keeps");
  // "Goes" is deleted before the second key is fired, so its end is logged ahead of the question
  // to "Keeps".
  EXPECT_EQ(log_, (std::vector<std::string>{"asked Goes", "deleted Goes", "asked Keeps"}));
}

TEST_F(MdiTest, AChildsIconIsItsOwnAndLeavesTheFramesAlone) {
  VBitMap frameIcon(16, 16, false), childIcon(16, 16, false);
  vSetWindowIcon(*frame_, frameIcon);
  // The key identifies the icon's contents, so an unchanged key later shows that the frame's icon
  // wasn't replaced.
  const qint64 frameKey = frame_->widget()->windowIcon().cacheKey();
  auto* child = new Child(frame_.get(), "Alpha", log_);
  vSetWindowIcon(*child, childIcon);
  // A widget without an icon of its own reports its parent's, so a non-null icon alone would prove
  // nothing; the attribute shows that this one was set on the child.
  EXPECT_TRUE(child->widget()->testAttribute(Qt::WA_SetWindowIcon));
  EXPECT_FALSE(child->widget()->windowIcon().isNull());
  EXPECT_EQ(frame_->widget()->windowIcon().cacheKey(), frameKey);
}

// A frame whose close query answers from a flag.
class Frame : public VMdiAppView {
 public:
  Frame() : VMdiAppView(0.1, 0.1, 0.5, 0.5) {}
  int closeQuery() override {
    ++asked;
    return keep;
  }
  // Nonzero refuses, so a new Frame stays open until a test sets this to 0.
  int keep = 1;
  int asked = 0;
};

TEST(VMdiAppView, CloseRequestRunsTheCloseQueryAndQuitsWhenItAgrees) {
  Frame frame;
  std::vector<std::string> log;
  new Child(&frame, "Open", log);
  frame.show();
  frame.widget()->close();
  // Closing the widget goes through closeQuery exactly once, and the refusal leaves the child open
  // as well.
  EXPECT_EQ(frame.asked, 1);
  EXPECT_TRUE(frame.isVisible()) << "a refusal keeps the frame";
  EXPECT_EQ(frame.client()->children().size(), 1u);
  frame.keep = 0;
  // Once the query agrees, the request deletes the children and asks the program to quit.
  frame.closeRequest();
  EXPECT_TRUE(frame.client()->children().empty());
  // Returns at once with 0 instead of waiting for events, because the quit is already pending.
  EXPECT_EQ(VNotifier::instance().run(), 0) << "the quit was asked before the loop ran";
}

TEST(VMdiAppView, FrameTakesRelativeValuesOfTheScreen) {
  VMdiAppView frame(0.03, 0.03, 0.87, 0.87);
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect got = frame.widget()->geometry();
  // The products are cut off, not rounded: on a screen 1920 wide, 0.87 gives 1670.4 and so 1670.
  EXPECT_EQ(got.width(), static_cast<int>(screen.width() * 0.87));
  EXPECT_EQ(got.height(), static_cast<int>(screen.height() * 0.87));
  // The available area need not start at 0, for instance beside a docked task bar, so its origin
  // is added to the relative offset.
  EXPECT_EQ(got.x(), screen.x() + static_cast<int>(screen.width() * 0.03));
  EXPECT_FALSE(frame.isVisible()) << "made hidden";
  frame.showMaximized();
  EXPECT_TRUE(frame.isZoomed());
}

}  // namespace
