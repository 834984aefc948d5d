// Verifies the Stickers window: its range of stickers as the text names
// it, hidden or shown as the user's record says, at the record's place,
// never smaller than 58 by 63, the panel following its size, closing by
// button, letter and close box, the record keeping place and visibility,
// and stickers dragged onto the toolbar and into a comment.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "tests/windows/windowshots.h"
#include "editor/teditor.h"
#include "foundation/tstring.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "store/records/cuserdata.h"
#include "windows/stickers/cstikdlg.h"

// The comment editor, noting the stickers dropped on it.
class StickerTaker : public TEditor {
  V_CLASS(StickerTaker);

  StickerTaker() = default;
  StickerTaker(VWindow* parent, int x, int y, int width, int height) : TEditor(parent, x, y, width, height, false, 0) {}
  int canAcceptGraphic(TMoveableGraphic* graphic) override { return graphic->bitmap() != nullptr; }
  // Notes the sticker's number and leaves the text of the editor alone. The cast relies on the
  // dragged picture being a TGraphicButton, as the buttons of the Stickers panel are. Returning 1
  // reports the drop as taken.
  int dropGraphic(TMoveableGraphic* graphic, int, int) override {
    dropped.push_back(static_cast<TGraphicButton*>(graphic)->number());
    return 1;
  }
  std::vector<int> dropped;
};
V_REGISTER(StickerTaker, "StickerTaker", vCreate<StickerTaker>, &TEditor::classRecord());

namespace {

using namespace windows_test;

// A range needs two numbers, the second not below the first. Leading blanks and anything after the
// second number are passed over, so 520 521 with more text behind it is still a range, while 12 10
// and a lone 509 are not.
TEST(Stickers, TheRangeTheTextNames) {
  struct Case {
    const char* text;
    bool named;
    int first, last;
  };
  for (Case c :
       {Case{"500 553", true, 500, 553}, Case{"500 509", true, 500, 509}, Case{"  520   521 more", true, 520, 521},
        Case{"509", false, 0, 0}, Case{"", false, 0, 0}, Case{"12 10", false, 0, 0}}) {
    int first = 0, last = 0;
    EXPECT_EQ(CStikDlg::range(VString(c.text), first, last), c.named) << c.text;
    // The two numbers are looked at only where a range was found.
    if (c.named) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(last, c.last) << c.text;
      EXPECT_EQ(last - first + 1, c.last - c.first + 1) << c.text;
    }
  }
  // The program's own range includes both ends: 553 - 500 + 1 gives the 54 stickers counted below.
  EXPECT_EQ(std::string(resString(111)), "500 553");
}

TEST(Stickers, HiddenOrShownAsTheRecordSaysWithAllItsStickersAtItsPlace) {
  for (bool shown : {false, true}) {
    CUserData user;
    user.setStickersShown(shown);
    CStikDlg stickers(nullptr, &user);
    EXPECT_EQ(stickers.isVisible(), shown);
    EXPECT_EQ(stickers.widget()->windowTitle().toStdString(), "Stickers");
    ASSERT_EQ(stickers.stickerCount(), 54) << "hidden or not";
    for (int i = 0; i < 54; ++i) {
      TGraphicButton* sticker = stickers.panel()->buttonAt(i);
      ASSERT_NE(sticker, nullptr);
      EXPECT_TRUE(sticker->isSticker());
      // The stickers stand in the order of their numbers, from 500 at index 0 to 553 at index 53.
      EXPECT_EQ(sticker->number(), 500 + i);
      // With neither a label nor a command, a sticker is told apart by its number and picture
      // alone.
      EXPECT_TRUE(sticker->label().isEmpty() && sticker->command().isEmpty());
      ASSERT_NE(sticker->bitmap(), nullptr) << "bbm" << 500 + i;
    }
    const CUserData::Rect& r = user.stickersRect();
    EXPECT_EQ(r, (CUserData::Rect{500, 160, 84, 279})) << "the record's first place";
    EXPECT_EQ(stickers.windowX(), r.left);
    EXPECT_EQ(stickers.windowY(), r.top);
    EXPECT_EQ(stickers.windowWidth(), r.width);
    EXPECT_EQ(stickers.windowHeight(), r.height);
    if (shown) {
      showExposed(stickers.widget());
      save(framed(stickers), "cstikdlg.png");
      EXPECT_TRUE(stickers.panel()->isScrollBarShown()) << "54 stickers do not fit";
    }
  }
}

TEST(Stickers, ThePanelFollowsTheSizeWhichNeverGoesBelowTheMinimum) {
  CUserData user;
  CStikDlg stickers(nullptr, &user);
  stickers.show();
  stickers.setWindowRect(300, 200, 150, 200);
  // Lets the size change reach the window's handlers before the panel and the record are looked
  // at.
  QApplication::processEvents();
  EXPECT_EQ(stickers.panel()->x(), 0);
  // The top 16 rows of the window are kept free of the panel, so its height is the client height
  // less 16.
  EXPECT_EQ(stickers.panel()->y(), 16);
  EXPECT_EQ(stickers.panel()->width(), stickers.clientWidth());
  EXPECT_EQ(stickers.panel()->height(), stickers.clientHeight() - 16);
  EXPECT_EQ(user.stickersRect(), (CUserData::Rect{300, 200, 150, 200})) << "stored as it changes";
  // Both sides are below the minimum, so each is raised on its own: 20 by 20 becomes 58 by 63.
  stickers.setWindowRect(300, 200, 20, 20);
  QApplication::processEvents();
  EXPECT_EQ(stickers.windowWidth(), 58);
  EXPECT_EQ(stickers.windowHeight(), 63);
  stickers.setWindowRect(320, 240, 90, 120);
  QApplication::processEvents();
  EXPECT_EQ(user.stickersRect(), (CUserData::Rect{320, 240, 90, 120}));
}

TEST(Stickers, ClosingHidesAndNotesItAndReopeningKeepsThePlace) {
  struct Case {
    const char* name;
    // Each way of closing has to leave the same traces: the window hidden and the record saying
    // so.
    std::function<void(CStikDlg&)> close;
  };
  const Case cases[] = {
      {"the Close button",
       [](CStikDlg& s) { QTest::mouseClick(s.widget()->findChild<QPushButton*>("close"), Qt::LeftButton); }},
      {"C alone",
       [](CStikDlg& s) {
         QTest::keyClick(s.widget(), Qt::Key_C);
         // The letter takes effect only after the key event has returned, so events are run until
         // the window is hidden, for about half a second at most.
         for (int i = 0; i < 100 && s.isVisible(); ++i) QTest::qWait(5);
       }},
      {"Alt+C",
       [](CStikDlg& s) {
         QTest::keyClick(s.widget(), Qt::Key_C, Qt::AltModifier);
         for (int i = 0; i < 100 && s.isVisible(); ++i) QTest::qWait(5);
       }},
      {"the close box", [](CStikDlg& s) { s.widget()->close(); }},
  };
  for (const Case& c : cases) {
    CUserData user;
    user.setStickersShown(true);
    {
      // The window lives in a block of its own, so that it is gone before the next one is built
      // from the same record, as happens between two logins.
      CStikDlg stickers(nullptr, &user);
      showExposed(stickers.widget());
      stickers.setWindowRect(120, 90, 100, 150);
      QApplication::processEvents();
      c.close(stickers);
      EXPECT_FALSE(stickers.isVisible()) << c.name;
      EXPECT_FALSE(user.getStickersShown()) << c.name;
      stickers.show();
      EXPECT_EQ(stickers.windowX(), 120) << "shown again where it was: " << c.name;
      EXPECT_EQ(stickers.windowWidth(), 100) << c.name;
    }
    // Closing noted the window as hidden. The record is set to shown here, so that the new
    // window's visibility does not depend on what the reopening above stored.
    user.setStickersShown(true);
    CStikDlg again(nullptr, &user);
    EXPECT_TRUE(again.isVisible()) << c.name;
    EXPECT_EQ(again.windowX(), 120) << "the next login's window: " << c.name;
    EXPECT_EQ(again.windowY(), 90) << c.name;
    EXPECT_EQ(again.windowHeight(), 150) << c.name;
  }
}

// A frame-like window with a toolbar that takes dropped pictures and a
// comment being written.
class Frame : public VView {
 public:
  // The callbacks are bound to this object and handed to the toolbar as it is built. The toolbar
  // takes the top 29 rows and the comment starts at row 40, so the two targets do not overlap.
  Frame() : VView(nullptr, 20, 20, 400, 300) {
    TToolbar::DropMethods methods;
    methods.accept = std::bind_front(&Frame::accept, this);
    methods.drop = std::bind_front(&Frame::drop, this);
    toolbar = std::make_unique<TToolbar>(0, 0, 400, 29, this, TGraphicButton::kPictures, methods);
    comment = std::make_unique<StickerTaker>(this, 0, 40, 400, 260);
  }
  int accept(TMoveableGraphic*) { return 1; }
  // Takes the same kind of cast as the comment's drop does, and keeps its own list, so that a
  // sticker landing in the wrong place would show.
  int drop(TMoveableGraphic* graphic, int, int) {
    onToolbar.push_back(static_cast<TGraphicButton*>(graphic)->number());
    return 1;
  }
  std::unique_ptr<TToolbar> toolbar;
  std::unique_ptr<StickerTaker> comment;
  std::vector<int> onToolbar;
};

TEST(Stickers, AStickerIsDraggedOntoTheToolbarAndIntoAComment) {
  Frame frame;
  showExposed(frame.widget());
  CUserData user;
  user.setStickersShown(true);
  CStikDlg stickers(&frame, &user);
  // The frame ends at about 420 across, so a window starting at 500 covers neither target.
  stickers.setWindowRect(500, 100, 84, 279);
  showExposed(stickers.widget());
  QWidget* panel = stickers.panel()->widget();
  struct Case {
    const char* name;
    int sticker;
    VWindow* target;
    QPoint at;  // in the target
  };
  const Case cases[] = {
      {"onto the toolbar", 0, frame.toolbar.get(), QPoint(200, 14)},
      {"into the comment", 3, frame.comment.get(), QPoint(100, 100)},
  };
  for (const Case& c : cases) {
    TGraphicButton* sticker = stickers.panel()->buttonAt(c.sticker);
    QPoint start(sticker->left() + 5, sticker->top() + 5);
    // The panel gets every mouse event of the drag, even those over another window. The point is
    // therefore taken from the target to the screen and back into the panel's own coordinates,
    // where it lies outside the panel.
    QPoint over = panel->mapFromGlobal(c.target->widget()->mapToGlobal(c.at));
    mouse(panel, QEvent::MouseButtonPress, start);
    // A short move with the button down comes first, so that the drag is under way before the
    // pointer jumps to the target.
    mouse(panel, QEvent::MouseMove, start + QPoint(3, 3));
    mouse(panel, QEvent::MouseMove, over);
    mouse(panel, QEvent::MouseButtonRelease, over);
  }
  // Index 0 is sticker 500 and index 3 is sticker 503. Comparing whole lists also shows that
  // neither target received the other's sticker or the same one twice.
  EXPECT_EQ(frame.onToolbar, std::vector<int>{500});
  EXPECT_EQ(frame.comment->dropped, std::vector<int>{503});
}

}  // namespace
