// Verifies the one-line edit as a dialog shows it: Chinese, Japanese and
// Korean text, which the dialogs' font lacks, is drawn from a font that
// has it, each character its own shape, in the width the control's font
// measures for it. Saves the dialog as editline-cjk.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "platform/views/kernel/vdialog.h"
#include "platform/views/kernel/veditline.h"

namespace {

// The columns of the line's text area that hold ink.
struct Ink {
  int left = -1, right = -1;
};

Ink inkOf(const QImage& image) {
  Ink ink;
  for (int x = 3; x < image.width() - 3; ++x)
    for (int y = 3; y < image.height() - 3; ++y)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        if (ink.left < 0) ink.left = x;
        ink.right = x + 1;
      }
  return ink;
}

TEST(EditLine, ChineseJapaneseAndKoreanShowInTheRoomMeasuredForThem) {
  VDialog dialog(nullptr, "Names", 10, 10, 260, 160);
  // Each text twice, its characters in another order: the font's empty
  // box would look the same both times.
  const char* texts[] = {"日本語", "本日語", "한국어", "국한어"};
  VEditLine lines[] = {{{10, 10, 200, 22}, &dialog},
                       {{10, 40, 200, 22}, &dialog},
                       {{10, 70, 200, 22}, &dialog},
                       {{10, 100, 200, 22}, &dialog}};
  for (int i = 0; i < 4; ++i) lines[i].setText(texts[i]);
  dialog.widget()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.widget()));
  // No caret in any of them to tell them apart.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QTest::qWait(20);
  const QImage shot = dialog.widget()->grab().toImage();
  const QString path = QStringLiteral(VIEWS_SHOT_DIR "/editline-cjk.png");
  ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();

  QImage areas[4];
  for (int i = 0; i < 4; ++i) {
    auto* edit = static_cast<QLineEdit*>(lines[i].widget());
    areas[i] = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int measured = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
    const Ink ink = inkOf(areas[i]);
    EXPECT_GT(measured, 3 * edit->font().pixelSize() / 2) << texts[i];
    ASSERT_GE(ink.left, 0) << texts[i] << " shows";
    EXPECT_GT(ink.right - ink.left, measured * 3 / 4) << texts[i] << " fills its measured width";
    EXPECT_LE(ink.right - ink.left, measured) << texts[i];
  }
  EXPECT_NE(areas[0], areas[1]) << texts[0];
  EXPECT_NE(areas[2], areas[3]) << texts[2];
}

}  // namespace
