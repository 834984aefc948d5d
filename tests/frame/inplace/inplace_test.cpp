// Verifies the frame's services to an object active in place, driven by a
// small in-place client through the application interface as the OLE side
// drives it: border space, menus, the frame window, UI activation with the
// toolbar and Stickers window, the title, the status text; and the frame's
// activation handlers with the active item letting go.
#include <gtest/gtest.h>

#include <QTest>

#include "foundation/tstring.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "platform/ole2/oleobjects.h"
#include "platform/views/kernel/vmenu.h"
#include "store/records/cuserdata.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Resource strings as std::string, so that the expectations compare them directly with what str()
// returns.
std::string text(std::uint16_t id) { return resString(id); }

// What an object does with the frame when it becomes active in place and
// when it leaves: it knows the frame only as the application interface.
class InPlaceClient {
 public:
  explicit InPlaceClient(TApp& app) : app_(app) {}
  // Takes the frame over step by step: UI activation first, then the border, the menus and the
  // window, and last the status text, the title and the modeless windows. What the frame hands out
  // is kept in the members, so a test can check it afterwards.
  void activate(const TBorderWidths& widths, const VString& title) {
    app_.setObjectUIActive(true, true);
    app_.getBorder(available);
    // As the in-place frame hands it over: the border less the tools.
    TBorderWidths inside = widths;
    // Turns widths into edges, which is what the frame is given. With widths 4, 30, 6, 8 and an
    // available border of 0, 0, w, h - 25, the result is left 4, top 30, right w - 6, bottom h -
    // 33. The copy above carries the remaining two fields over unchanged.
    inside.left = available.left + widths.left;
    inside.top = available.top + widths.top;
    inside.right = available.right - widths.right;
    inside.bottom = available.bottom - widths.bottom;
    app_.setBorderSpace(&inside);
    menuBar = app_.menuBar();
    fileMenu = app_.fileMenu();
    windowMenu = app_.windowMenu();
    containerMenus = app_.containerMenus();
    mdiClient = app_.mdiClient();
    window = app_.windowHandle();
    app_.setStatusText(VString("Editing the picture"));
    app_.setTitle(&title);
    app_.enableModeless(false);
  }
  // Undoes activate(), with UI activation given back last. The null title makes the frame show its
  // own title again.
  void deactivate() {
    app_.enableModeless(true);
    app_.setTitle(nullptr);
    app_.setObjectUIActive(false, true);
  }
  TRect available;
  // Plain addresses, compared for identity and never used through these pointers.
  void *menuBar = nullptr, *fileMenu = nullptr, *windowMenu = nullptr, *containerMenus = nullptr, *mdiClient = nullptr,
       *window = nullptr;

 private:
  TApp& app_;
};

class InPlaceTest : public FrameOnDatabase {
 protected:
  // Calls start() as the base does, then switches the toolbar and Stickers on so that hiding them
  // can be seen. The log is cleared last, so each test counts the Stickers calls from zero.
  void SetUp() override {
    start();
    frame->setGeometry(10, 10, 640, 480);
    QTest::qWait(20);
    frame->userRecord()->setToolbarShown(true);
    frame->userRecord()->setStickersShown(true);
    dialogs.log.stickersShown.clear();
  }
};

TEST_F(InPlaceTest, AnObjectInPlaceGetsItsBorderMenusAndTitle) {
  InPlaceClient object(*frame);
  int w = frame->clientWidth(), h = frame->clientHeight();
  // Layouts made during set-up may already be in the list, so the test compares counts instead of
  // expecting it empty.
  std::size_t resizesBefore = ole.resizes.size();
  object.activate({4, 30, 6, 8, 1, 0}, VString("Picture in Konferra"));
  EXPECT_TRUE(frame->isInPlaceActive());
  EXPECT_EQ(ole.resizes.size(), resizesBefore) << "its own layout is not reported back to it";
  EXPECT_EQ(object.available.right, w);
  EXPECT_EQ(object.available.bottom, h - 25);
  EXPECT_EQ(frame->client()->x(), 4);
  EXPECT_EQ(frame->client()->y(), 30);
  // The client lies between the edges: (w - 6) - 4 = w - 10 across, and (h - 33) - 30 = h - 25 -
  // 38 down, where 25 is the room left for the status bar.
  EXPECT_EQ(frame->client()->width(), w - 10);
  EXPECT_EQ(frame->client()->height(), h - 25 - 38);
  EXPECT_EQ(object.menuBar, frame->menus());
  EXPECT_EQ(object.fileMenu, frame->topicMenu()) << "the Topic menu is the File group";
  EXPECT_EQ(object.windowMenu, frame->client()->windowMenu());
  EXPECT_EQ(object.containerMenus, nullptr);
  EXPECT_EQ(object.mdiClient, frame->client());
  // The comparison is by raw address. The frame has more than one base, so it is converted to
  // VWindow first to give the address of that part.
  EXPECT_EQ(object.window, static_cast<VWindow*>(frame.get()));
  EXPECT_EQ(frame->title().str(), "Picture in Konferra");
  EXPECT_EQ(frame->statusBar()->messageBox()->text().str(), "Editing the picture");
  EXPECT_FALSE(frame->toolbarView()->isVisible());
  EXPECT_EQ(dialogs.log.stickersShown, std::vector<bool>{false});
  EXPECT_EQ(dialogs.log.stickersEnabled, std::vector<bool>{false}) << "the object's dialogs are modal";
  // The frame's own layout keeps to the border while the object is in.
  frame->resized(w, h);
  EXPECT_EQ(frame->client()->y(), 30);

  object.deactivate();
  EXPECT_FALSE(frame->isInPlaceActive());
  EXPECT_EQ(frame->title().str(), text(322));
  EXPECT_TRUE(frame->toolbarView()->isVisible());
  // The log accumulates: false from the activation, then true from the deactivation because the
  // user's option is on.
  EXPECT_EQ(dialogs.log.stickersShown, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialogs.log.stickersEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(frame->client()->y(), frame->toolbarView()->barHeight());
}

TEST_F(InPlaceTest, TheMenuBarShowsTheSharedMenuAndThenTheFramesOwn) {
  std::vector<VPopupMenu*> own = frame->menus()->shown();
  ASSERT_GE(own.size(), 2u);
  VPopupMenu note("&Note");
  OleSharedMenu shared;
  shared.append(frame->fileMenu());
  shared.append(&note);
  shared.append(frame->windowMenu());
  // The shared menu refers to `note`, a local that the frame outlives, so the null call below must
  // come before the test ends.
  frame->showSharedMenu(&shared);
  EXPECT_EQ(frame->menus()->shown(),
            (std::vector<VPopupMenu*>{frame->topicMenu(), &note, frame->client()->windowMenu()}));
  frame->showSharedMenu(nullptr);
  EXPECT_EQ(frame->menus()->shown(), own);
}

TEST_F(InPlaceTest, UIActivationTwiceActsOnce) {
  frame->setObjectUIActive(true, true);
  frame->setObjectUIActive(true, true);
  EXPECT_EQ(dialogs.log.stickersShown, std::vector<bool>{false});
  // Switched off while the object is active, so the deactivation has to consult the option as it
  // stands then, not as it was at activation.
  frame->userRecord()->setStickersShown(false);
  frame->setObjectUIActive(false, false);
  EXPECT_EQ(dialogs.log.stickersShown, (std::vector<bool>{false, false})) << "the option keeps it hidden";
  frame->setBorderSpace(nullptr);
  EXPECT_EQ(frame->borderSpace().top, 0) << "null widths change nothing";
}

TEST_F(InPlaceTest, TheBorderLeavesRoomForTheStatusBarEvenWhenItIsHidden) {
  frame->userRecord()->setStatusBarShown(false);
  frame->resized(frame->clientWidth(), frame->clientHeight());
  // Stops here if the bar is still visible, since the border check would then say nothing about a
  // hidden one.
  ASSERT_FALSE(frame->statusBar()->isVisible());
  TRect border;
  frame->getBorder(border);
  EXPECT_EQ(border.bottom, frame->clientHeight() - 25);
  EXPECT_EQ(border.right, frame->clientWidth());
}

TEST_F(InPlaceTest, TheActiveItemLetsGoWhenAnotherTakesOverOrTheProgramIsLeft) {
  // Two distinct addresses serve as items; the doubles record them and never look inside.
  int pictureView = 0, editor = 0;
  frame->setActiveItem(&pictureView);
  EXPECT_EQ(frame->currentEditor(), &pictureView);
  frame->setActiveItem(&pictureView);
  EXPECT_TRUE(items.lettingGo.empty()) << "the same item again: nothing";
  frame->setActiveItem(&editor);
  EXPECT_EQ(items.lettingGo, std::vector<void*>{&pictureView});
  EXPECT_EQ(ole.activations.back(), true);
  frame->activateApp(false);
  EXPECT_FALSE(frame->isActive());
  EXPECT_EQ(items.lettingGo, (std::vector<void*>{&pictureView, &editor}));
  EXPECT_EQ(ole.activations.back(), false);
  // Once the editor has been released, leaving the program again adds nothing and the list stays
  // at two.
  EXPECT_EQ(frame->releaseCurrent(&editor), 1);
  frame->activateApp(false);
  EXPECT_EQ(items.lettingGo.size(), 2u) << "no current item, nothing to let go";
}

TEST_F(InPlaceTest, TheFramesActivationReachesTheActiveTopicWindow) {
  auto* window = new TopicWindow(*frame, frame->loadedConfs()[0]);
  frame->client()->activate(window);
  // Sets the help context and status text to other values first, so that 2 and string 121 below
  // can come only from the activation.
  frame->setHelpContext(0);
  frame->setStatusText(VString("something else"));
  frame->activate(true);
  EXPECT_EQ(window->activations, std::vector<bool>{true});
  EXPECT_EQ(frame->TApp::helpContext(), 2);
  EXPECT_EQ(frame->statusBar()->messageBox()->text().str(), text(121));
  frame->activate(false);
  EXPECT_EQ(window->activations, (std::vector<bool>{true, false}));
}

}  // namespace
