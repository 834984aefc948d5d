// Verifies the text editor: it fills its parent, shows both scroll bars and
// keeps CR LF line ends as one line end each; text is added at the end
// and the oldest lines go beyond the limit.
#include "platform/views/kernel/vtexteditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "platform/views/kernel/vwindow.h"

namespace {

TEST(TextEditor, AddsAtTheEndWithOneLineEndPerPair) {
  VView parent(nullptr, 0, 0, 300, 200);
  VTextEditor editor(&parent);
  parent.show();
  QApplication::processEvents();
  EXPECT_EQ(editor.width(), 300);
  EXPECT_EQ(editor.height(), 200);
  auto* edit = static_cast<QPlainTextEdit*>(editor.widget());
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  editor.replaceSelection("one\r\ntwo");
  edit->moveCursor(QTextCursor::Start);
  editor.selectEnd();
  editor.replaceSelection("\r\nthree\r\n");
  EXPECT_EQ(edit->document()->blockCount(), 4) << "three lines and the empty one after the last line end";
  EXPECT_EQ(editor.text().str(), "one\r\ntwo\r\nthree\r\n");

  editor.setMaximumLines(2);
  editor.selectEnd();
  editor.replaceSelection("four\r\n");
  EXPECT_EQ(editor.text().str(), "four\r\n");
  parent.resize(400, 100);
  QApplication::processEvents();
  EXPECT_EQ(editor.width(), 400) << "it keeps filling its parent";
}

}  // namespace
