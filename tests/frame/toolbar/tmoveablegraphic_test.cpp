// Verifies draggable pictures: their flags and sizes, selection through the
// application's status text and help context, the drag that saves the
// background and leaves a dashed outline at the start, the way back to the
// start outside the home window, the drop feedback and drops onto the
// editor, and the reading order.
#include "frame/toolbar/tmoveablegraphic.h"

#include "platform/views/drag/vcursor.h"
#include "tests/frame/toolbar/toolbar_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace toolbar_test {
V_REGISTER(StandInEditor, "TEditor", vCreate<StandInEditor>, &VMouseView::classRecord());
}  // namespace toolbar_test

namespace {

using namespace toolbar_test;

constexpr VColorRef kRed = vRgb(255, 0, 0);

// The square covers x and y from 16 to 31. With a client, the drop method holds a raw pointer to
// it, so the client must outlive the graphic; without one the method stays empty.
std::unique_ptr<TMoveableGraphic> redSquare(PictureView* client, bool fixed = false) {
  TMoveableGraphic::Method dropped;
  if (client) dropped = std::bind_front(&PictureView::dropped, client);
  auto g = std::make_unique<TMoveableGraphic>(client, solid(16, 16, kRed), nullptr, nullptr, 42, dropped, nullptr,
                                              VString("Topic: lunch"), 512, fixed, nullptr);
  g->moveTo(16, 16);
  return g;
}

TEST(MoveableGraphic, TakesTheBitmapsSizeAndAPointWithout) {
  PictureView* client = nullptr;
  TMoveableGraphic with(client, solid(30, 12, kRed), nullptr, nullptr, 0, nullptr, nullptr, "", 0, true, nullptr);
  EXPECT_EQ(with.width(), 30);
  EXPECT_EQ(with.height(), 12);
  EXPECT_EQ(with.flags(), TMoveableGraphic::kVisible | TMoveableGraphic::kFixed);

  Host host;
  PictureView view(&host, 0, 0, 50, 50);
  TMoveableGraphic without(&view, nullptr, nullptr, nullptr, 0, nullptr, nullptr, "", 0, false,
                           std::bind_front(&PictureView::drawn, &view));
  without.moveTo(5, 6);
  EXPECT_EQ(without.width(), 1);
  EXPECT_EQ(without.height(), 1);
  EXPECT_EQ(without.flags(), TMoveableGraphic::kVisible);
  TBitMap into(10, 10, false);
  without.draw(&into, 0, 0);
  ASSERT_EQ(view.drawnWithout.size(), 1u) << "only the client draws a graphic without a bitmap";
  EXPECT_EQ(view.drawnWithout[0], &without);
  // The corner stays at (5, 6), so the 8 by 4 bitmap moves the right edge to 5 + 8 = 13 and the
  // bottom to 6 + 4 = 10.
  without.setBitmap(solid(8, 4, kRed));
  EXPECT_EQ(without.right(), 13) << "a new bitmap keeps the corner and brings its size";
  EXPECT_EQ(without.bottom(), 10);
}

TEST(MoveableGraphic, SelectionShowsTheStatusTextAndHelpContext) {
  App app;
  auto g = redSquare(nullptr);
  // The grab point is the press relative to the graphic's corner: (20, 22) less (16, 16) gives (4,
  // 6). No client or window is needed for the selection itself.
  g->startDrag(20, 22);
  EXPECT_TRUE(g->isSelected());
  ASSERT_FALSE(app.status.shown.empty());
  EXPECT_EQ(app.status.shown.back(), "Topic: lunch");
  EXPECT_EQ(app.helpContext(), 512);
  EXPECT_EQ(g->grabX(), 4);
  EXPECT_EQ(g->grabY(), 6);
  EXPECT_EQ(g->startX(), 16);
  g->deselect();
  EXPECT_FALSE(g->isSelected());
}

TEST(MoveableGraphic, CopyClonesThePicturesAndStartsWithoutPlace) {
  auto mask = solid(16, 16, vRgb(0, 0, 0));
  std::vector<TMoveableGraphic*> clicked;
  TMoveableGraphic original(
      nullptr, solid(16, 16, kRed), std::move(mask), solid(16, 16, vRgb(0, 255, 0)), 9, nullptr,
      [&](TMoveableGraphic* g) { clicked.push_back(g); }, "text", 3, false, nullptr);
  original.moveTo(40, 40);
  // The flag is set by hand, so the copy has a drag to leave behind although no mouse event ran.
  original.setFlag(TMoveableGraphic::kDragging, true);
  TMoveableGraphic copy(original);
  EXPECT_NE(copy.bitmap(), original.bitmap());
  ASSERT_NE(copy.bitmap(), nullptr);
  ASSERT_NE(copy.mask(), nullptr);
  ASSERT_NE(copy.selectedBitmap(), nullptr);
  EXPECT_EQ(copy.bitmap()->image()->pixel(3, 3), original.bitmap()->image()->pixel(3, 3));
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(copy.data(), 9);
  EXPECT_EQ(copy.statusText().str(), "text");
  EXPECT_EQ(copy.helpContext(), 3);
  EXPECT_TRUE(copy.hasClickAction());
  // The action receives the graphic that was clicked, so the copied function must report the
  // copy's address and not the original's.
  copy.click();
  EXPECT_EQ(clicked, std::vector<TMoveableGraphic*>{&copy}) << "the click comes along";
  EXPECT_FALSE(copy.isDragging()) << "the drag stays with the original";
}

TEST(MoveableGraphic, MaskLeavesItsWhitePartsTransparent) {
  // Left half of the mask white (keep), right half black (take the picture).
  auto mask = solid(16, 16, vRgb(255, 255, 255));
  {
    // The inner scope ends the port before the bitmap is moved into the graphic.
    VPort port(mask.get());
    vFillBox(port, 8, 0, 8, 16, vRgb(0, 0, 0));
  }
  // The picture is black where the mask is white, so a draw that ignored the mask would show black
  // at x = 9 instead of the scene's blue.
  auto picture = solid(16, 16, vRgb(0, 0, 0));
  {
    VPort port(picture.get());
    vFillBox(port, 8, 0, 8, 16, kRed);
  }
  TMoveableGraphic g(nullptr, std::move(picture), std::move(mask), nullptr, 0, nullptr, nullptr, "", 0, false, nullptr);
  auto scene = solid(32, 32, vRgb(0, 0, 255));
  g.moveTo(10, 10);
  // The last two arguments are the scene point shown at the bitmap's (0, 0), so the graphic at
  // (10, 10) lands at (8, 8). The mask's white half then covers x 8 to 15 and its black half 16 to
  // 23, which is why 9, 17 and 25 are probed.
  g.draw(scene.get(), 2, 2);
  const QImage& image = *scene->image();
  EXPECT_EQ(image.pixelColor(9, 12), QColor(0, 0, 255)) << "under the mask's white";
  EXPECT_EQ(image.pixelColor(17, 12), QColor(255, 0, 0)) << "under the mask's black";
  EXPECT_EQ(image.pixelColor(25, 12), QColor(0, 0, 255)) << "beside the graphic";
}

// The answer is 1 when this graphic comes after the other and -1 when it comes before. Overlapping
// heights make one row, as with 10 to 20 and 12 to 22; then only the left edges count, so
// differing tops still give 0.
TEST(MoveableGraphic, ReadingOrder) {
  struct Case {
    const char* name;
    VRectangle self, other;
    int expected;
  } cases[] = {
      {"other wholly above", {0, 50, 10, 60}, {0, 10, 10, 20}, 1},
      {"other wholly below", {0, 10, 10, 20}, {0, 50, 10, 60}, -1},
      {"same row, other to the left", {40, 10, 50, 20}, {0, 12, 10, 22}, 1},
      {"same row, other to the right", {0, 10, 10, 20}, {40, 12, 50, 22}, -1},
      {"same row, equal lefts", {5, 10, 15, 20}, {5, 15, 15, 25}, 0},
  };
  for (const Case& c : cases) {
    TMoveableGraphic a, b;
    a.set(c.self.left(), c.self.top(), c.self.right(), c.self.bottom());
    b.set(c.other.left(), c.other.top(), c.other.right(), c.other.bottom());
    EXPECT_EQ(a.comparePosition(&b), c.expected) << c.name;
  }
  TMoveableGraphic a;
  VString notAGraphic("x");
  EXPECT_EQ(a.comparePosition(&notAGraphic), 1);

  // Sorting puts one row's graphics left to right.
  VOrdCollect row;
  TMoveableGraphic g1, g2, g3;
  // The tops 0, 2 and 1 differ but the heights overlap, so the left edges 0, 30 and 60 decide.
  // Sorting by top would put g1 first.
  g1.set(60, 0, 70, 10), g2.set(0, 2, 10, 12), g3.set(30, 1, 40, 11);
  row.add(&g1), row.add(&g2), row.add(&g3);
  row.sort();
  EXPECT_EQ(row.at(0), &g2);
  EXPECT_EQ(row.at(1), &g3);
  EXPECT_EQ(row.at(2), &g1);
}

// A picture view with an editor stand-in and a bystander to its right, in
// one shown window.
class DragTest : public ::testing::Test {
 protected:
  // The graphic joins the view only after the window is shown, so the view has to be repainted
  // before a test reads its pixels.
  void SetUp() override {
    host.showExposed();
    graphic = redSquare(&view);
    view.graphics.push_back(graphic.get());
    view.repaint();
  }
  // The shown cursor is not part of the fixture, so it is reset here; a test that stops in the
  // middle of a drag would otherwise pass its cursor on to the next.
  void TearDown() override { vShowNormalCursor(); }
  QWidget* w() { return view.widget(); }
  // The mouse helpers send every event to the view's widget, in its coordinates, as if it held the
  // mouse. An x of 200 to 299 therefore lies over the editor and 300 to 399 over the bystander.
  void press(int x, int y) { QTest::mousePress(w(), Qt::LeftButton, {}, QPoint(x, y)); }
  void moveTo(int x, int y) { QTest::mouseMove(w(), QPoint(x, y)); }
  void release(int x, int y) { QTest::mouseRelease(w(), Qt::LeftButton, {}, QPoint(x, y)); }
  QColor background(int x, int y) { return qColour(PictureView::backgroundAt(x, y)); }

  App app;
  Host host{400, 200};
  PictureView view{&host, 0, 0, 200, 200};
  StandInEditor editor{&host, 200, 0, 100, 200};
  Bystander bystander{&host, 300, 0, 100, 200};
  // Declared last and so destroyed first, while the view that its drop method is bound to still
  // exists.
  std::unique_ptr<TMoveableGraphic> graphic;
};

TEST_F(DragTest, MovesWithoutFlickerAndLeavesAnOutlineAtTheStart) {
  // The press grabs the square at (4, 4), so each later corner is the mouse position less 4: (60,
  // 44) puts it at (56, 40), covering up to (71, 55).
  press(20, 20);
  moveTo(60, 44);
  EXPECT_TRUE(graphic->isDragging());
  EXPECT_EQ(graphic->left(), 56);
  EXPECT_EQ(graphic->top(), 40);
  QImage image = shot(view);
  EXPECT_EQ(image.pixelColor(56, 40), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(71, 55), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(24, 24), background(24, 24)) << "the start shows the scene under the graphic";
  // The checkered scene under this edge is yellow and blue, never black or white. Black and gaps
  // adding up to 16 therefore proves that the outline covers the whole width of the square.
  int black = 0, gaps = 0;
  for (int x = 16; x < 32; ++x) {
    QColor c = image.pixelColor(x, 16);
    if (c == QColor(0, 0, 0)) ++black;
    else if (c == QColor(255, 255, 255)) ++gaps;
  }
  EXPECT_GT(black, 3) << "a dashed outline at the start";
  EXPECT_GT(gaps, 3) << "with the gaps in the background colour, white";
  EXPECT_EQ(black + gaps, 16);

  moveTo(70, 50);
  image = shot(view);
  // The pixel (57, 41) was under the square at (56, 40) but lies outside it at (66, 46), so it
  // shows whether the saved background was put back.
  EXPECT_EQ(image.pixelColor(57, 41), background(57, 41)) << "the background comes back behind the graphic";
  EXPECT_EQ(image.pixelColor(66, 46), QColor(255, 0, 0));
  int still = 0;
  for (int x = 16; x < 32; ++x) still += image.pixelColor(x, 16) == QColor(0, 0, 0);
  EXPECT_EQ(still, black) << "the outline stays";
  release(70, 50);
}

TEST_F(DragTest, OutsideTheHomeWindowGoesBackAndComesBackAtTheSameGrab) {
  press(20, 20);
  moveTo(60, 44);
  moveTo(250, 50);  // over the editor
  EXPECT_EQ(graphic->left(), 16);
  EXPECT_EQ(graphic->top(), 16);
  EXPECT_EQ(shot(view).pixelColor(20, 20), QColor(255, 0, 0)) << "shown back at its start";
  // The trip outside must not lose the grab of (4, 4): (100, 90) gives (96, 86) again, with no new
  // press.
  moveTo(100, 90);
  EXPECT_EQ(graphic->left(), 96);
  EXPECT_EQ(graphic->top(), 86);
  release(100, 90);
  EXPECT_FALSE(graphic->isDragging());
  EXPECT_EQ(graphic->dragImage(), nullptr);
  ASSERT_EQ(view.drops.size(), 1u);
  EXPECT_EQ(view.drops[0], graphic.get());
  // The view's drop method only records the graphic and does not move it, so it is painted where
  // it was released.
  EXPECT_EQ(shot(view).pixelColor(97, 87), QColor(255, 0, 0)) << "the view paints itself again";
}

TEST_F(DragTest, FeedbackOverTheEditorAndADropIntoIt) {
  press(20, 20);
  moveTo(60, 44);
  EXPECT_EQ(vShownCursor(), "") << "the home window is no drop target";
  moveTo(250, 50);
  EXPECT_EQ(vShownCursor(), "DRAGCOPY_CURSOR");
  EXPECT_EQ(graphic->dropTarget(), &editor);
  moveTo(260, 55);
  // Two moves over the editor give one entry: the move that enters only asks whether the graphic
  // is accepted, and reporting positions starts with the next. The editor begins at x = 200, so
  // 260 becomes 60.
  ASSERT_EQ(editor.overs.size(), 1u);
  EXPECT_EQ(editor.overs[0], QPoint(60, 55)) << "in the editor's own coordinates";
  release(270, 60);
  ASSERT_EQ(editor.drops.size(), 1u);
  EXPECT_EQ(editor.drops[0].graphic, graphic.get());
  EXPECT_EQ(editor.drops[0].at, QPoint(70, 60));
  EXPECT_EQ(vShownCursor(), "");
  EXPECT_EQ(view.drops.size(), 1u) << "the client hears of the drop too";
  EXPECT_EQ(graphic->left(), 16) << "dropped from outside its home, it stands at its start";
}

TEST_F(DragTest, AnEditorThatRefusesShowsNoDropAndLeavingEndsItsDrag) {
  editor.takes = 0;
  press(20, 20);
  moveTo(250, 50);
  EXPECT_EQ(vShownCursor(), "NODROP_CURSOR");
  moveTo(60, 60);
  EXPECT_EQ(vShownCursor(), "");
  // An editor that refused the graphic is still told when the drag leaves it, so its leave handler
  // must cope with a drag it did not accept.
  EXPECT_EQ(editor.ends, 1);
  EXPECT_EQ(graphic->dropTarget(), nullptr);
  release(60, 60);
}

TEST_F(DragTest, AWindowOfAnotherKindShowsNoDropAndIsNeverOffered) {
  press(20, 20);
  moveTo(350, 50);
  EXPECT_EQ(vShownCursor(), "NODROP_CURSOR");
  moveTo(360, 60);
  release(360, 60);
  // Each of the bystander's drop methods raises this count, so 0 shows that none of them was
  // called, not even the question whether it accepts.
  EXPECT_EQ(bystander.offers, 0);
  EXPECT_EQ(vShownCursor(), "");
  EXPECT_EQ(view.drops.size(), 1u) << "dropped outside any target, the client still hears of it";
  EXPECT_EQ(graphic->dropOn(&view, &bystander, 10, 10), 0);
}

TEST_F(DragTest, AFixedGraphicNeverMovesAndGivesNoFeedback) {
  graphic->setFixed(true);
  // The view forwards press, moves and release as for a movable graphic, so it is the graphic
  // itself that has to ignore them and keep its drop method from running.
  press(20, 20);
  moveTo(250, 50);
  EXPECT_EQ(graphic->left(), 16);
  EXPECT_FALSE(graphic->isDragging());
  EXPECT_EQ(graphic->dropTarget(), nullptr);
  EXPECT_EQ(vShownCursor(), "");
  release(250, 50);
  EXPECT_TRUE(view.drops.empty()) << "no drag ran, so none ends";
}

}  // namespace
