// Verifies the Edit menu's commands on a logged-in frame over a real
// database: on the edit line that has the focus (plain, password and
// read-only lines keeping their rules), on the current editor with the
// timer paused, refused without a beep when there is neither or an object
// is active in place, and Paste Special and Insert Object, which only an
// editor holding OLE objects takes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class EditCommands : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    boxes.beeps.clear();
    QApplication::clipboard()->clear();
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    FrameOnDatabase::TearDown();
  }
  // A line of the frame holding the text, with the input focus.
  QLineEdit* focusedLine(const char* text) {
    frame->show();
    QApplication::setActiveWindow(frame->widget());
    auto* line = new QLineEdit(frame->childParent());
    line->setText(text);
    line->show();
    line->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }, 2000));
    return line;
  }
  static std::string clipboard() { return QApplication::clipboard()->text().toStdString(); }
};

TEST_F(EditCommands, TheFocusedEditLineTakesThemByItsOwnRules) {
  // The editor was current before the line took the focus.
  int editor = 0;
  frame->setCurrentEditor(&editor);
  struct Case {
    const char* name;
    QLineEdit::EchoMode echo;
    bool readOnly;
    int (CTopView::*command)();
    const char* text;  // the line's text afterwards
    const char* clip;  // the clipboard's
  } cases[] = {
      {"cut", QLineEdit::Normal, false, &CTopView::cut, "hello ", "world"},
      {"copy", QLineEdit::Normal, false, &CTopView::copy, "hello world", "world"},
      {"paste", QLineEdit::Normal, false, &CTopView::paste, "hello before", "before"},
      {"password cut", QLineEdit::Password, false, &CTopView::cut, "hello world", "before"},
      {"password copy", QLineEdit::Password, false, &CTopView::copy, "hello world", "before"},
      {"read-only cut", QLineEdit::Normal, true, &CTopView::cut, "hello world", "before"},
      {"read-only copy", QLineEdit::Normal, true, &CTopView::copy, "hello world", "world"},
      {"read-only paste", QLineEdit::Normal, true, &CTopView::paste, "hello world", "before"},
  };
  for (const Case& c : cases) {
    QApplication::clipboard()->setText("before");
    QLineEdit* line = focusedLine("hello world");
    line->setEchoMode(c.echo);
    line->setReadOnly(c.readOnly);
    line->setSelection(6, 5);
    EXPECT_EQ((frame.get()->*c.command)(), 1) << c.name;
    EXPECT_EQ(line->text().toStdString(), c.text) << c.name;
    EXPECT_EQ(clipboard(), c.clip) << c.name;
    delete line;
  }
  QLineEdit* line = focusedLine("hello world");
  EXPECT_EQ(frame->selectAll(), 1);
  EXPECT_EQ(line->selectedText().toStdString(), "hello world");
  delete line;
  EXPECT_TRUE(items.edits.empty()) << "the editor is left alone";
  EXPECT_TRUE(boxes.beeps.empty());
}

TEST_F(EditCommands, TheCurrentEditorTakesThemWithTheTimerPausedButForSelectAll) {
  int editor = 0;
  frame->setCurrentEditor(&editor);
  std::vector<int> pauses;
  items.onEdit = [&] { pauses.push_back(frame->pauseCount()); };
  struct Case {
    int (CTopView::*command)();
    VEditCommand sent;
    int paused;
  } cases[] = {
      {&CTopView::cut, VEditCommand::cut, 1},
      {&CTopView::copy, VEditCommand::copy, 1},
      {&CTopView::paste, VEditCommand::paste, 1},
      {&CTopView::selectAll, VEditCommand::selectAll, 0},
  };
  for (const Case& c : cases) {
    items.edits.clear();
    pauses.clear();
    EXPECT_EQ((frame.get()->*c.command)(), 1);
    ASSERT_EQ(items.edits.size(), 1u);
    EXPECT_EQ(items.edits[0].item, &editor);
    EXPECT_EQ(items.edits[0].command, c.sent);
    EXPECT_EQ(pauses, std::vector<int>{c.paused});
    EXPECT_EQ(frame->pauseCount(), 0) << "the timer runs again";
  }
  // An item that is no comment editor (a picture view) does nothing.
  items.editAnswer = 0;
  EXPECT_EQ(frame->copy(), 0);
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(boxes.beeps.empty());
}

TEST_F(EditCommands, RefusedWithoutABeepWithoutAnEditorOrWithAnObjectInPlace) {
  int editor = 0;
  for (bool inPlace : {false, true}) {
    frame->setCurrentEditor(inPlace ? &editor : nullptr);
    frame->setObjectUIActive(inPlace, false);
    for (auto command : {&CTopView::cut, &CTopView::copy, &CTopView::paste, &CTopView::selectAll}) {
      EXPECT_EQ((frame.get()->*command)(), 0) << (inPlace ? "in place" : "no editor");
    }
  }
  // The object in place has the Edit menu, also over a focused line.
  QApplication::clipboard()->setText("before");
  QLineEdit* line = focusedLine("hello");
  line->selectAll();
  EXPECT_EQ(frame->copy(), 0);
  EXPECT_EQ(clipboard(), "before");
  delete line;
  frame->setObjectUIActive(false, false);
  EXPECT_TRUE(items.edits.empty());
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(boxes.beeps.empty());
}

TEST_F(EditCommands, PasteSpecialAndInsertObjectOnlyOnAnOleEditor) {
  int editor = 0, oleEditor = 0;
  ole.oleEditor = &oleEditor;
  struct Case {
    const char* name;
    void* current;
    bool inPlace, withOle;
    std::size_t runs;
  } cases[] = {
      {"no editor", nullptr, false, true, 0},         {"a plain editor", &editor, false, true, 0},
      {"the OLE editor", &oleEditor, false, true, 1}, {"an object in place", &oleEditor, true, true, 0},
      {"no OLE at all", &oleEditor, false, false, 0},
  };
  for (const Case& c : cases) {
    CTopView::Neighbours n = neighbours();
    if (!c.withOle) n.ole = nullptr;
    frame->setNeighbours(n);
    frame->setCurrentEditor(c.current);
    frame->setObjectUIActive(c.inPlace, false);
    ole.inserts.clear();
    ole.specials.clear();
    EXPECT_EQ(frame->pasteSpecial(), static_cast<int>(c.runs)) << c.name;
    EXPECT_EQ(frame->insertObject(), static_cast<int>(c.runs)) << c.name;
    EXPECT_EQ(ole.inserts, std::vector<void*>(c.runs, &oleEditor)) << c.name;
    EXPECT_EQ(ole.specials, (std::vector<std::pair<void*, int>>(c.runs, {&oleEditor, 1}))) << c.name;
    frame->setObjectUIActive(false, false);
  }
  EXPECT_EQ(frame->pauseCount(), 0);
  EXPECT_TRUE(boxes.beeps.empty());
}

}  // namespace
