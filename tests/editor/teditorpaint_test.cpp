// Verifies what the editor paints on a real window, headless: text in two
// formats with a tab, a picture, a selection across two blocks, the end
// marker and the caret, probed pixel by pixel; the selected object's
// frame; Chinese, Japanese and Korean characters in the cells the layout
// measured for them; and the owner's notifications after a paint. Saves
// the window as editor-paint.png for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "tests/editor/editorfixture.h"

namespace {

QRgb rgb(QRgb pixel) { return pixel & 0xFFFFFF; }

struct Window {
  Window(int width, int height) : editor(&owner, 0, 0, width, height, false, TEditor::kVerticalScrollBar) {
    editor.setCallbacks(owner.callbacks());
    editor.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.widget()));
    QApplication::setActiveWindow(editor.widget());
    editor.widget()->setFocus();
  }
  QWidget* viewport() const { return static_cast<QAbstractScrollArea*>(editor.widget())->viewport(); }
  QImage shot() {
    QImage image = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QApplication::processEvents();
    return image;
  }
  // The caret point of a position, as laid out now.
  QPoint at(const TEditPosition& p, int* height = nullptr) {
    int x, y, h, a;
    EXPECT_TRUE(editor.caretCoordinates(p, x, y, h, a, false));
    if (height) *height = h;
    return {x, y};
  }
  Owner owner;
  TestEditor editor;
};

TEST(EditorPainting, AnEmptyEditorShowsTheEndMarkerBelowItsFirstLine) {
  Window w(300, 200);
  QImage image = w.shot();
  int marker = w.editor.lineHeight() + 4;
  EXPECT_EQ(rgb(image.pixel(3 + 3, marker + 3)), 0xFF0000u) << "the marker's red face";
  EXPECT_EQ(rgb(image.pixel(3, marker)), 0xC0C0C0u) << "its light edge";
  EXPECT_EQ(rgb(image.pixel(3 + 7, marker + 7)), 0x6E6E6Eu) << "its shadow";
  EXPECT_EQ(rgb(image.pixel(3 + 20, marker + 3)), 0xFFFFFFu);
  QTest::qWait(20);
  EXPECT_GE(w.owner.endVisibleCount, 1) << "the owner hears the end is in view";
  ASSERT_FALSE(w.owner.topBlocks.empty());
  EXPECT_EQ(w.owner.topBlocks.front(), 0);
}

TEST(EditorPainting, TextFormatsATabAPictureAndASelection) {
  Window w(440, 220);
  TEditTextFormat* plain = format([](TEditTextFormat& f) {
    f.face = "Arial";
    f.size = 12;
  });
  TEditTextFormat* marked = format([](TEditTextFormat& f) {
    f.face = "Courier";
    f.size = 12;
    f.style = TEditTextFormat::kBold;
    f.textColour = 0x000000C0;  // dark red
    f.background = 0x0080FFFF;  // light yellow
  });
  TEditTextFormat* again = new TEditTextFormat(*plain);
  w.editor.setBlock(0, makeBlock({plain, "Plain text, ", marked, "marked", again, "\tafter a tab.\r\n",
                                  picture(40, 30, qRgb(0, 0, 255)), " beside a picture."}));
  w.editor.setBlock(1, makeBlock({"The second block: selected up to here, not further."}));
  // From inside the picture's line into the second block.
  TEditPosition from(0, 7, 8), to(1, 0, 22);
  w.editor.setCaret(to);
  w.editor.select(from, to);
  w.editor.updateClient();
  QImage image = w.shot();
  image = w.shot();  // the caret's own repaint, if any, has come
  const QString path = QStringLiteral(EDITOR_SHOT_DIR "/editor-paint.png");
  ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();

  // The marked run: its cell takes its yellow background.
  QPoint markedAt = w.at(TEditPosition(0, 3, 0));
  EXPECT_EQ(rgb(image.pixel(markedAt.x() + 1, markedAt.y() + 1)), 0xFFFF80u) << "the marked run's background";
  // The tab leaves room in the default background up to the next stop.
  QPoint tabAt = w.at(TEditPosition(0, 5, 0));
  QPoint afterTab = w.at(TEditPosition(0, 5, 1));
  EXPECT_EQ((afterTab.x() - 3) % 32, 0) << "text after the tab starts at a stop";
  EXPECT_EQ(rgb(image.pixel((tabAt.x() + afterTab.x()) / 2, tabAt.y() + 5)), 0xFFFFFFu);
  // The picture stands on its line's baseline.
  int lineHeight;
  QPoint pictureAt = w.at(TEditPosition(0, 6, 0), &lineHeight);
  EXPECT_GE(lineHeight, 30 + 2);
  EXPECT_EQ(rgb(image.pixel(pictureAt.x() + 20, pictureAt.y() + 2 + 15)), 0x0000FFu) << "the picture";
  // The selection is inverted from its start to the end of its line, over
  // the whole first line of the second block up to its end, and no
  // further.
  QPoint selStart = w.at(from), selEnd = w.at(to);
  QPoint secondLine = w.at(TEditPosition(1, 0, 0));
  EXPECT_EQ(rgb(image.pixel(selStart.x() - 3, selStart.y() + 1)), 0xFFFFFFu) << "before the selection";
  EXPECT_EQ(rgb(image.pixel(selStart.x() + 2, selStart.y() + 1)), 0x000000u) << "inside it";
  EXPECT_EQ(rgb(image.pixel(secondLine.x() + 1, secondLine.y() + 1)), 0x000000u) << "the second block";
  EXPECT_EQ(rgb(image.pixel(selEnd.x() + 6, selEnd.y() + 1)), 0xFFFFFFu) << "after the selection";
  EXPECT_EQ(rgb(image.pixel(1, secondLine.y() + 1)), 0xFFFFFFu) << "the margin is not selected";
  // The end marker below the last line, 4 pixels down.
  TEditPosition end;
  w.editor.endPosition(end);
  int lastHeight;
  QPoint last = w.at(end, &lastHeight);
  int markerY = last.y() + lastHeight + 4;
  EXPECT_EQ(rgb(image.pixel(3 + 3, markerY + 3)), 0xFF0000u) << "the end marker";
  EXPECT_TRUE(w.editor.isEndVisible());
  // The caret at the selection's end, where the window has the focus.
  if (w.editor.hasInputFocus()) {
    EXPECT_EQ(rgb(image.pixel(selEnd.x(), selEnd.y() + 1)), 0x000000u) << "the caret";
  }
  // Some ink in the first run.
  QPoint first = w.at(TEditPosition(0, 1, 0));
  bool ink = false;
  for (int x = first.x(); x < markedAt.x(); ++x)
    for (int y = first.y(); y < first.y() + 16; ++y) ink = ink || rgb(image.pixel(x, y)) == 0;
  EXPECT_TRUE(ink);
}

TEST(EditorPainting, ChineseJapaneseAndKoreanShowInTheCellsMeasuredForThem) {
  Window w(400, 120);
  for (const char* face : {"Arial", "Courier"}) {
    TEditTextFormat* f = format([face](TEditTextFormat& t) {
      t.face = face;
      t.size = 12;
    });
    const std::string text = "日本語かな한국어 ok";
    w.editor.setBlock(0, makeBlock({f, text}));
    w.editor.setCaret(TEditPosition(0, 1, 0));
    w.editor.updateClient();
    QImage image = w.shot();
    image = w.shot();
    if (std::string(face) == "Arial") {
      const QString path = QStringLiteral(EDITOR_SHOT_DIR "/editor-cjk.png");
      ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    }
    // Each character's cell, from its caret point to the next one's.
    std::vector<QImage> cells;
    std::vector<int> starts;
    int height = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
      starts.push_back(w.at(TEditPosition(0, 1, static_cast<std::int32_t>(at)), &height).x());
    }
    const int y = w.at(TEditPosition(0, 1, 0)).y();
    auto inked = [&](int from, int to) {
      int n = 0;
      for (int x = from; x < to; ++x)
        for (int dy = 0; dy < height; ++dy) n += rgb(image.pixel(x, y + dy)) != 0xFFFFFFu;
      return n;
    };
    const std::size_t wide = 8;  // 日本語かな한국어 before the blank
    for (std::size_t i = 0; i < wide; ++i) {
      EXPECT_GT(starts[i + 1] - starts[i], 12 / 2) << face << " character " << i << " takes room";
      EXPECT_GT(inked(starts[i], starts[i + 1]), height / 2) << face << " character " << i << " shows";
      cells.push_back(image.copy(starts[i] + 1, y, starts[i + 1] - starts[i] - 2, height));
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
      for (std::size_t j = i + 1; j < cells.size(); ++j)
        EXPECT_NE(cells[i], cells[j]) << face << ": characters " << i << " and " << j << " look alike";
    // Drawn no wider than measured: the blank stays blank and "ok" starts
    // where the layout put it.
    EXPECT_EQ(inked(starts[wide] + 1, starts[wide + 1]), 0) << face << " the blank";
    int firstInk = -1;
    for (int x = starts[wide + 1]; x < starts[wide + 2] && firstInk < 0; ++x)
      if (inked(x, x + 1) > 0) firstInk = x;
    EXPECT_GE(firstInk, starts[wide + 1]) << face;
    EXPECT_LE(firstInk, starts[wide + 1] + 2) << face << " \"o\" where it was measured";
  }
}

TEST(EditorPainting, TheSelectedObjectIsFramedWhereItWasDrawn) {
  Window w(300, 120);
  setDocument(w.editor, "abcd/@");
  w.editor.setCaret({0, 0, 0});
  const QImage before = w.shot();
  ASSERT_TRUE(w.editor.selectObject(w.editor.document().blockAt(0)->at(1)));
  const QImage after = w.shot();
  int x, y, h, a;
  ASSERT_TRUE(w.editor.caretCoordinates(TEditPosition(0, 1, 0), x, y, h, a, false));
  // The object starts 2 pixels after the text; the caret, gone with the
  // selection, stood left of the text.
  const QRect object = QRect(x + 2, y, 16, h).adjusted(-2, -2, 2, 2);
  int inside = 0, outside = 0;
  for (int py = 0; py < before.height(); ++py)
    for (int px = x - 4; px < before.width(); ++px)
      if (before.pixel(px, py) != after.pixel(px, py)) ++(object.contains(px, py) ? inside : outside);
  EXPECT_GT(inside, 0) << "framed";
  EXPECT_EQ(outside, 0) << "nothing else changed";
}

TEST(EditorPainting, TabStopsStayPutWhenTheViewIsScrolledSideways) {
  Owner owner;
  TestEditor editor(&owner, 0, 0, 300, 120, false, TEditor::kHorizontalScrollBar | TEditor::kVerticalScrollBar);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.widget()));
  editor.setBlock(0, makeBlock({"\t", picture(10, 10)}));
  editor.updateScrollBars();
  editor.horizontalScrolled(16);
  ASSERT_EQ(editor.horizontalScroll(), 16);
  // The line's edge is at 3 - 16; the tab ends 32 further, where the
  // picture follows 2 pixels on, in measuring and in drawing alike.
  QWidget* viewport = static_cast<QAbstractScrollArea*>(editor.widget())->viewport();
  QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int x, y, h, a;
  ASSERT_TRUE(editor.caretCoordinates(TEditPosition(0, 1, 0), x, y, h, a, false));
  EXPECT_EQ(x, 3 - 16 + 32);
  int row = y + h - 2 - 5;
  EXPECT_EQ(rgb(image.pixel(x + 2, row)), 0x0000FFu);
  EXPECT_EQ(rgb(image.pixel(x + 2 + 9, row)), 0x0000FFu);
  EXPECT_EQ(rgb(image.pixel(x + 2 + 10, row)), 0xFFFFFFu);
  EXPECT_EQ(rgb(image.pixel(x + 1, row)), 0xFFFFFFu);
}

TEST(EditorPainting, TellsTheOwnerWhichBlockIsOnTop) {
  Window w(300, 100);
  w.owner.recipe = [](std::int32_t n) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += "comment " + std::to_string(n) + " line " + std::to_string(i) + "\r\n";
    return makeBlock({text});
  };
  makeAllGaps(w.editor, 50);
  w.editor.updateClient();
  QTest::qWait(20);
  w.owner.topBlocks.clear();
  w.owner.endVisibleCount = 0;
  w.editor.verticalScrolled(5000);
  w.shot();
  QTest::qWait(20);
  ASSERT_FALSE(w.owner.topBlocks.empty());
  EXPECT_EQ(w.owner.topBlocks.back(), 25);
  EXPECT_EQ(w.owner.endVisibleCount, 0) << "the end is far below";
  EXPECT_EQ(w.editor.topPosition().block, 25);
}

}  // namespace
