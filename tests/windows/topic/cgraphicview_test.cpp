// Verifies the picture view's drag and background: a panel or a door
// dragged to another place, with the view scrolled or not, follows the
// mouse over the scene, uncovers the scene where it stood, drops into the
// grid in reading order, and the new order is stored
// in the user's records on closing and read back when the window opens
// again; the dots of a topic colour the screen must mix stay fixed to the
// scene as it scrolls, painted at once or through a bitmap; with pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "store/topics/confdata.h"
#include "ole/toleapp.h"
#include "tests/windows/topic/topicwindowfixture.h"
#include "tests/windows/windowshots.h"
#include "windows/topic/detail/cgvgalleryview.h"
#include "windows/topic/detail/cgvpanelview.h"

namespace {

using namespace frame_test;

class PictureViewTest : public topic_test::TopicWindowTest {
 protected:
  // Eleven more subtopics under "Lunch": with "Soup" and the conversation
  // panel, three rows of panels.
  void beforeFrame() override {
    TopicWindowTest::beforeFrame();
    ConfManager& m = *server->manager();
    for (int i = 0; i < 11; ++i) {
      made.push_back(m.createConf(VString("Sub " + std::to_string(i)), made[0].get(), VString("TESTER")));
    }
  }
  // The window of "Lunch", shown in the frame, its picture part (panels or
  // doors) 640 x 220.
  CMDIView* openLunch(bool panels = true) {
    frame->resize(800, 700);
    frame->show();
    CMDIView* w = open("Lunch");
    if (!w) return nullptr;
    w->resize(660, 600);
    if (!panels) w->setPictureKind(false);
    w->setLayout(CTopicHost::kPictureOnly);
    w->picture()->resize(640, 220);
    w->picture()->updateScrollRange();
    QApplication::processEvents();
    return w;
  }
  std::vector<std::string> order(const CGraphicView& picture) {
    std::vector<std::string> names;
    for (CTopicGraphic* g : picture.positions()) names.push_back(frame->findLoadedConf(g->handle)->name().str());
    return names;
  }
  void scrollTo(CGraphicView& picture, int y) {
    picture.setScrollPosition(VScrollView::kVertical, y);
    picture.setScrollOffset(y);
    QApplication::processEvents();
  }
};

TEST_F(PictureViewTest, ADraggedPanelIsReSortedStoredAndReadBack) {
  struct Case {
    const char* name;
    bool panels;
    int scroll;  // the view's scroll position during the drag
    int from;    // the panel dragged, by its place in the order
    int dx, dy;  // how far the mouse takes it
    int to;      // its place in the order afterwards
  };
  // Panels and doors stand in cells 1 to 12, 114 apart in rows of five;
  // the conversation or the bulletin board has cell 0. Rows of panels are
  // 114 apart, rows of doors 174.
  const Case cases[] = {
      {"a panel back along the first row, unscrolled", true, 0, 3, -284, 0, 1},
      {"a panel up a row, scrolled by a row", true, 114, 10, -62, -114, 5},
      {"a panel down a row to its end, scrolled a little", true, 28, 0, 378, 114, 8},
      {"a door back along the first row, unscrolled", false, 0, 3, -286, 0, 1},
      {"a door along the second row, scrolled by a row", false, 174, 8, -406, 0, 5},
  };
  for (const Case& c : cases) {
    restart(true);
    // One subtopic stays unjoined: its place is stored all the same.
    for (Conference* t : frame->loadedConfs()) {
      if (t->name().str() == "Sub 4") continue;
      if (t->priority() != 0 && !t->isMember(*frame->user())) {
        ASSERT_EQ(t->addMember(*frame->user()), 0) << c.name;
      }
    }
    CMDIView* w = openLunch(c.panels);
    ASSERT_TRUE(w) << c.name;
    CGraphicView& picture = *w->picture();
    ASSERT_EQ(picture.positions().size(), 12u) << c.name;
    std::vector<std::string> expected = order(picture);
    std::string moved = expected[static_cast<std::size_t>(c.from)];
    expected.erase(expected.begin() + c.from);
    expected.insert(expected.begin() + c.to, moved);

    scrollTo(picture, c.scroll);
    ASSERT_EQ(picture.scrollOffset(), c.scroll) << c.name;
    CTopicGraphic* g = picture.positions()[static_cast<std::size_t>(c.from)];
    const int left = g->left(), top = g->top();
    // Grabbed in its middle, in the window's coordinates.
    const int x = left + 50, y = top - c.scroll + 50;
    const int paused = frame->pauseCount();
    picture.mouseDown(x, y, 0);
    picture.mouseMove(x + c.dx / 2, y + c.dy / 2, 0);
    EXPECT_TRUE(picture.isDragging()) << c.name;
    EXPECT_EQ(frame->pauseCount(), paused + 1) << c.name << ": the timer waits while the drag runs";
    picture.mouseMove(x + c.dx, y + c.dy, 0);
    EXPECT_EQ(g->left(), left + c.dx) << c.name << ": the panel follows the mouse";
    EXPECT_EQ(g->top(), top + c.dy) << c.name << ": the panel follows the mouse";
    // Where it stood the scene shows through: the background, as the
    // panel's outline has only its edges. The drag draws on the window
    // itself, which paints what was drawn while the drag holds it.
    const int mx = left + g->width() / 2, my = top + g->height() / 2;
    if (mx < g->left() || mx >= g->right() || my < g->top() || my >= g->bottom()) {
      QImage during(picture.widget()->size(), QImage::Format_RGB32);
      picture.widget()->render(&during, QPoint(), QRegion(), QWidget::DrawWindowBackground);
      EXPECT_EQ(during.pixel(mx, my - c.scroll) & 0xFFFFFF, 0xC0C0C0u) << c.name << ": the uncovered scene";
    }
    picture.mouseUp(x + c.dx, y + c.dy, 0);
    EXPECT_FALSE(picture.isDragging()) << c.name;
    EXPECT_EQ(frame->pauseCount(), paused) << c.name;
    EXPECT_EQ(order(picture), expected) << c.name;
    for (std::size_t i = 0; i < picture.positions().size(); ++i) {
      int cx, cy;
      if (c.panels) CGVPanelView::cellOrigin(static_cast<int>(i) + 1, cx, cy);
      else CGVGalleryView::cellOrigin(static_cast<int>(i) + 1, cx, cy);
      EXPECT_EQ(picture.positions()[i]->left(), cx) << c.name << " panel " << i;
      EXPECT_EQ(picture.positions()[i]->top(), cy) << c.name << " panel " << i;
    }

    // Closing stores the order in the user's records ...
    delete w;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      std::unique_ptr<ConfData> record = frame->getConfUserRec(loaded(expected[i].c_str())->handle(), false);
      ASSERT_TRUE(record) << c.name << " " << expected[i];
      EXPECT_EQ(record->order, static_cast<int>(i) + 1) << c.name << " " << expected[i];
    }
    // ... from which the topics take their places again.
    for (Conference* t : frame->loadedConfs()) {
      t->order = Conference::kOrderUnset;
      frame->updateConfState(t, false);
    }
    w = openLunch(c.panels);
    ASSERT_TRUE(w) << c.name;
    EXPECT_EQ(order(*w->picture()), expected) << c.name << ": reopened";
  }
}

TEST_F(PictureViewTest, TheBackgroundsDotsStayOnTheSceneAsItScrolls) {
  // A colour the screen mixes from two of its own.
  Conference* lunch = loaded("Lunch");
  std::unique_ptr<ConfData> record = frame->getConfUserRec(lunch->handle(), true);
  ASSERT_TRUE(record);
  record->colour = 0x0080FFFF;
  ASSERT_EQ(frame->putConfUserRec(*record), 0);
  CMDIView* w = openLunch();
  ASSERT_TRUE(w);
  CGraphicView& picture = *w->picture();
  ASSERT_TRUE(picture.backgroundBrush());
  ASSERT_EQ(picture.backgroundBrush()->kind(), VBrush::kPattern);
  // Beyond the fifth column the view shows only its background.
  const int fromX = 5 * 114 + 8, toX = picture.clientWidth();
  ASSERT_GT(toX, fromX + 16);
  auto paint = [&](bool buffered) {
    picture.setBuffered(buffered);
    return windows_test::shot(picture);
  };
  QImage before = paint(false);
  ASSERT_TRUE(windows_test::save(before, "picture-before-scroll.png"));
  EXPECT_EQ(paint(true), before) << "through a bitmap as at once";
  // A small step, which is no multiple of the dots' eight.
  const int step = 28;
  scrollTo(picture, step);
  QImage after = paint(true);
  ASSERT_TRUE(windows_test::save(after, "picture-after-scroll.png"));
  EXPECT_EQ(paint(false), after) << "at once as through a bitmap";
  int differing = 0;
  for (int y = 0; y + step < picture.clientHeight(); ++y) {
    for (int x = fromX; x < toX; ++x) differing += before.pixel(x, y + step) != after.pixel(x, y);
  }
  EXPECT_EQ(differing, 0) << "the dots moved against the scene";
  // And the dots are there to see: the background is no single colour.
  std::set<QRgb> colours;
  for (int x = fromX; x < fromX + 8; ++x) colours.insert(after.pixel(x, 40));
  EXPECT_GE(colours.size(), 2u);
}

// The picture view taking the focus gives the frame its own menu back and
// ends an object's in-place UI.
TEST_F(PictureViewTest, TheFocusEndsAnObjectsInPlaceMenusAndUI) {
  CMDIView* w = openLunch();
  ASSERT_NE(w, nullptr);
  TApp* before = gApp;
  gApp = frame.get();  // as in the program
  TOleApp app;
  gOleApp = &app;
  OleSharedMenu shared;
  int descriptor = 0;
  ASSERT_EQ(app.frame()->SetMenu(&shared, &descriptor, nullptr), S_OK);
  frame->setObjectUIActive(true, true);
  ASSERT_FALSE(app.frameMenuShown());
  ASSERT_TRUE(frame->isInPlaceActive());

  w->picture()->focusGained();
  EXPECT_TRUE(app.frameMenuShown());
  EXPECT_FALSE(frame->isInPlaceActive());
  gOleApp = nullptr;
  gApp = before;
}

}  // namespace
