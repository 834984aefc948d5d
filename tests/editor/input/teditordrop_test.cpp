// Verifies dropping picture buttons on the editor: a button dragged from a
// toolbar with the mouse goes into the editor at the drop point as a copy
// of its picture, with no feedback while it is over the editor; a
// read-only editor refuses it; and the drop-position bar a drag from
// another program shows. Saves the window after the drop as
// editor-drop.png.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>

#include "tests/editor/editorfixture.h"
#include "foundation/tapp.h"
#include "frame/toolbar/ttoolbar.h"
#include "platform/views/drag/vcursor.h"

namespace {

class Host : public VView {
 public:
  Host() : VView(nullptr, 0, 0, 420, 260) {}
};

QImage shot(VWindow& window) { return window.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct Scene {
  Scene() {
    gApp = &app;
    buttons.add(&button);
    palette.setButtons(&buttons);
    host.show();
    host.widget()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.widget()));
    setDocument(editor, "before after");
    setDocument(reader, "read only");
    editor.updateClient();
    QApplication::processEvents();
  }
  ~Scene() {
    vShowNormalCursor();
    gApp = nullptr;
  }
  void press(QPoint at) { QTest::mousePress(palette.widget(), Qt::LeftButton, {}, at); }
  void moveTo(QPoint at) { QTest::mouseMove(palette.widget(), at); }
  void release(QPoint at) { QTest::mouseRelease(palette.widget(), Qt::LeftButton, {}, at); }
  QImage editorShot() { return static_cast<QAbstractScrollArea*>(editor.widget())->viewport()->grab().toImage(); }

  TApp app;
  Host host;
  TToolbar palette{0, 0, 420, 29, &host, 0, {}, 1, false};
  TGraphicButton button{&host, 3, nullptr, nullptr, nullptr, nullptr, 0, false};
  VOrdCollect buttons;
  // Both 40 pixels below the palette, side by side.
  TEditor editor{&host, 0, 40, 250, 200, false, TEditor::kVerticalScrollBar};
  TEditor reader{&host, 260, 40, 150, 200, true, TEditor::kVerticalScrollBar};
};

TEST(EditorDrops, AButtonDraggedFromAToolbarGoesInAtTheDropPoint) {
  Scene s;
  int w, h;
  s.button.bitmap()->getSize(w, h);
  ASSERT_GT(w, 0);
  // Points in the palette's coordinates; the editor starts 40 below. The
  // drop goes just behind the blank after "before".
  int x, y, lh, a;
  ASSERT_TRUE(s.editor.caretCoordinates({0, 0, 7}, x, y, lh, a, false));
  const QPoint start(3 + w / 2, 14), over(x - 10, 40 + y + 6), drop(x + 1, 40 + y + 6);
  QImage before = s.editorShot();
  s.press(start);
  s.moveTo(over);
  EXPECT_EQ(vShownCursor(), "DRAGCOPY_CURSOR");
  s.moveTo(drop);
  EXPECT_FALSE(s.editor.isDropBarShown());
  EXPECT_EQ(s.editorShot(), before) << "no feedback while the picture is over the editor";
  s.release(drop);
  QApplication::processEvents();
  EXPECT_EQ(describeDocument(s.editor), "before /#/after");
  EXPECT_TRUE(s.editor.isModified());
  TEditBlock* block = s.editor.document().blockAt(0);
  auto* dropped = static_cast<TBitMap*>(block->at(1));
  EXPECT_NE(dropped, s.button.bitmap()) << "a copy, the button keeps its own";
  int dw, dh;
  dropped->getSize(dw, dh);
  EXPECT_EQ(dw, w);
  EXPECT_EQ(dh, h);
  EXPECT_EQ(describe(s.editor.caretPosition()), describe({0, 2, 0})) << "behind the picture";
  EXPECT_FALSE(s.editor.hasSelection());
  EXPECT_EQ(s.palette.indexOfButton(&s.button), 0) << "the button stays on its toolbar";
  QImage image = shot(s.host);
  ASSERT_TRUE(image.save(QStringLiteral(EDITOR_SHOT_DIR "/editor-drop.png"), "PNG"));
  ASSERT_TRUE(s.editor.caretCoordinates({0, 1, 0}, x, y, lh, a, false));
  QImage after = s.editorShot().convertToFormat(QImage::Format_RGB32);
  QImage picture = dropped->image()->convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(after.pixel(x + 2 + w / 2, y + a - h / 2), picture.pixel(w / 2, h / 2)) << "the picture shows there";
}

TEST(EditorDrops, AReadOnlyEditorRefusesTheButton) {
  Scene s;
  int w, h;
  s.button.bitmap()->getSize(w, h);
  const QPoint start(3 + w / 2, 14), onReader(260 + 20, 40 + 6), further(260 + 30, 40 + 8);
  s.press(start);
  s.moveTo(onReader);
  EXPECT_EQ(vShownCursor(), "NODROP_CURSOR");
  s.moveTo(further);
  s.release(further);
  EXPECT_EQ(describeDocument(s.reader), "read only");
  EXPECT_FALSE(s.reader.isModified());
  EXPECT_EQ(s.reader.canAcceptGraphic(&s.button), 0);
  EXPECT_EQ(s.editor.canAcceptGraphic(nullptr), 0);
}

TEST(EditorDrops, TheDropBarIsDrawnMovedAndErased) {
  Scene s;
  FixedMeasure measure;
  s.editor.setMeasure(&measure);
  setDocument(s.editor, "a            b");
  // Blanks are 8 pixels from x = 3: the bar stands at the blank's edge.
  s.editor.dropFeedback(3 + 8 * 3, 5, TEditor::kDropDraw);
  EXPECT_TRUE(s.editor.isDropBarShown());
  QApplication::processEvents();
  QImage drawn = s.editorShot().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(drawn.pixel(3 + 8 * 3, 8) & 0xFFFFFF, 0u) << "inverted over the white";
  s.editor.dropFeedback(3 + 8 * 9, 5, TEditor::kDropMove);
  QApplication::processEvents();
  QImage moved = s.editorShot().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(moved.pixel(3 + 8 * 3, 1) & 0xFFFFFF, 0xFFFFFFu) << "gone from the old place";
  EXPECT_EQ(moved.pixel(3 + 8 * 9, 1) & 0xFFFFFF, 0u) << "at the new one";
  s.editor.setMeasure(nullptr);
  s.editor.dropFeedback(0, 0, TEditor::kDropErase);
  EXPECT_FALSE(s.editor.isDropBarShown());
}

}  // namespace
