// Verifies the editor windows against the application interface with a
// small host that keeps the current editor as the frame does: status text
// and help context on getting the focus, the current editor, selections
// hidden and shown as the focus moves between two editors, the focus
// chain of the parent, destruction leaving no current editor, and the
// text editor that takes every change back. Saves the two editors as
// editor-windows.png.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <string>
#include <vector>

#include "editor/ttexteditor.h"
#include "editor/twineditor.h"
#include "editorfixture.h"
#include "foundation/tapp.h"
#include "platform/help/helppages.h"
#include "platform/help/helprecorder.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/win/winmsgbox.h"

namespace {

// Moves the keyboard focus between editors inside one pane and reads the outcome from recorders:
// status texts gather in the application object, and focus chain calls gather as strings in the
// pane. The application's setActiveItem deactivates the previous editor window before it stores
// the new item, so the tests can check both the flags and the painted pixels of the editor that
// was left. Each test declares the application object before its editors, so that they are
// destroyed while gApp still points to it.
class StatusRecorder : public TStatusMessages {
 public:
  void showMessage(const VString& text) override { shown.push_back(text.str()); }
  void clearMessage() override { shown.push_back(""); }
  std::vector<std::string> shown;
};

// The frame's side as far as editors need it: the active item becomes the
// current editor, and an editor window that stops being it is deactivated.
class HostApp : public TApp {
 public:
  HostApp() {
    setStatusBar(&status);
    setHelpFile(nullptr, "kfhelp.hlp");
    gApp = this;
  }
  // Resets the global so that it does not dangle between tests, each of which builds its own
  // application object.
  ~HostApp() override { gApp = nullptr; }
  void setActiveItem(void* item) override {
    void* before = currentEditor();
    if (before && before != item) {
      // The item travels as a void pointer made from a VObject pointer, so it must be cast back to
      // exactly that type before the dynamic_cast. An item of another kind gives null and is just
      // replaced. Activating the same item again skips this branch, so an editor never deactivates
      // itself.
      if (auto* editor = dynamic_cast<TWinEditor*>(static_cast<VObject*>(before))) editor->deactivate();
    }
    setCurrentEditor(item);
  }
  StatusRecorder status;
};

// A topic window's part that keeps its focus chain.
class Pane : public VView, public TFocusKeeper {
 public:
  Pane() : VView(nullptr, 0, 0, 420, 300) {}
  void setFocusChild(VWindow* child) override { events.push_back("child " + name(child)); }
  void childGotFocus(VWindow* child) override { events.push_back("got " + name(child)); }
  void childLostFocus(VWindow* child) override { events.push_back("lost " + name(child)); }
  // Compares addresses only. While named is null, every real child is reported as "other".
  std::string name(VWindow* child) const { return child == named ? "conversation" : "other"; }
  VWindow* named = nullptr;
  std::vector<std::string> events;
};

QImage grab(TEditor& editor) {
  return static_cast<QAbstractScrollArea*>(editor.widget())
      ->viewport()
      ->grab()
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Black pixels across the selected blanks, where the selection shows
// inverted.
int inverted(TEditor& editor) {
  QImage image = grab(editor);
  int x0, x1, y, h, a;
  // Positions 0 and 6 enclose the six leading blanks. The -1 for a position without coordinates
  // fails both kinds of check made on the result, "greater than 10" and "equal to 0".
  if (!editor.caretCoordinates({0, 0, 0}, x0, y, h, a, false) ||
      !editor.caretCoordinates({0, 0, 6}, x1, y, h, a, false))
    return -1;
  int black = 0;
  // Samples one pixel row at half the line's height. Blanks have no ink of their own, so black
  // here comes from the inverted background.
  for (int x = x0; x < x1; ++x) black += (image.pixel(x, y + h / 2) & 0xFFFFFF) == 0;
  return black;
}

struct Windows {
  Windows() {
    pane.named = &conversation;
    pane.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.widget()));
    QApplication::setActiveWindow(pane.widget());
    for (TWinEditor* e : {&conversation, &comment}) {
      setDocument(*e, "      selected text");
      e->updateBottom();
      // Six steps to the right with Shift held select offsets 0 to 6, the same span that
      // inverted() measures.
      for (int i = 0; i < 6; ++i) e->key(K_Shift | VK_RIGHT, "");
    }
  }
  void focus(VWindow& window) {
    window.widget()->setFocus();
    QApplication::processEvents();
  }
  HostApp app;
  Pane pane;
  // Both editors take the pane as parent, so it has to be declared before them; they are then also
  // destroyed before it.
  TWinEditor conversation{&pane, 0, 0, 200, 150, "Read conversation", 4, true, TEditor::kVerticalScrollBar};
  TWinEditor comment{&pane, 0, 150, 200, 150, "Add comment to conversation", 4, false, TEditor::kVerticalScrollBar};
};

TEST(EditorWindows, FocusGivesTheStatusTextHelpContextAndTheCurrentEditor) {
  Windows w;
  w.focus(w.conversation);
  ASSERT_FALSE(w.app.status.shown.empty());
  EXPECT_EQ(w.app.status.shown.back(), "Read conversation");
  EXPECT_EQ(w.app.helpContext(), 4);
  EXPECT_TRUE(w.conversation.isCurrentEditor());
  EXPECT_FALSE(w.comment.isCurrentEditor());
  EXPECT_EQ(w.pane.events, (std::vector<std::string>{"child conversation", "got conversation"}));
  w.focus(w.comment);
  EXPECT_EQ(w.app.status.shown.back(), "Add comment to conversation");
  EXPECT_TRUE(w.comment.isCurrentEditor());
  // The first focus change left two entries, so index 2 is the first event of the second change:
  // the loss is reported before anything about the newly focused editor.
  EXPECT_EQ(w.pane.events[2], "lost conversation");

  HelpRecorder help;
  w.app.showContextHelp();
  ASSERT_EQ(help.requests.size(), 1u);
  EXPECT_EQ(help.requests[0].context, 4u);
  bool page = false;
  // Ties the number to a page by name: context 4 needs an entry called "4.html" in the page table.
  for (unsigned i = 0; i < kHelpPageCount; ++i) page = page || std::string(kHelpPages[i].name) == "4.html";
  EXPECT_TRUE(page) << "the help context has its page";
}

TEST(EditorWindows, SelectionsHideAndShowAsTheFocusMoves) {
  Windows w;
  w.focus(w.conversation);
  EXPECT_TRUE(w.conversation.isSelectionShown());
  EXPECT_GT(inverted(w.conversation), 10);
  w.focus(w.comment);
  EXPECT_FALSE(w.conversation.isSelectionShown()) << "the frame deactivated it";
  EXPECT_EQ(inverted(w.conversation), 0);
  EXPECT_GT(inverted(w.comment), 10);
  // Taken while the second editor has the focus, so the picture shows one hidden and one visible
  // selection.
  QImage both = w.pane.widget()->grab().toImage();
  ASSERT_TRUE(both.save(QStringLiteral(EDITOR_SHOT_DIR "/editor-windows.png"), "PNG"));
  w.focus(w.conversation);
  EXPECT_GT(inverted(w.conversation), 10) << "back again, it shows its selection";
  EXPECT_EQ(inverted(w.comment), 0);
}

TEST(EditorWindows, DestroyingTheCurrentEditorLeavesNone) {
  HostApp app;
  Pane pane;
  pane.show();
  {
    TWinEditor editor(&pane, 0, 0, 200, 100, "Add comment to conversation", 4, false, TEditor::kVerticalScrollBar);
    // Made current directly, without any focus change, so only the destructor at the end of this
    // scope can account for the null checked below.
    app.setActiveItem(static_cast<VObject*>(&editor));
    EXPECT_TRUE(editor.isCurrentEditor());
  }
  EXPECT_EQ(app.currentEditor(), nullptr);
  TWinEditor unconnected;
  EXPECT_FALSE(unconnected.isCurrentEditor());
  EXPECT_FALSE(unconnected.isSelectionShown()) << "not before it was active";
}

TEST(EditorWindows, ATextEditorThatMayNotBeChangedTakesEveryKeyBack) {
  ScriptedMessageBoxes boxes;
  HostApp app;
  Pane pane;
  TTextEditor fixed(&pane, 10, 10, 300, 100, "Topic description", 12, false);
  TTextEditor free(&pane, 10, 150, 300, 100, "Your notes", 13, true);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.widget()));
  QApplication::setActiveWindow(pane.widget());
  fixed.setText("kept as it is");
  EXPECT_TRUE(boxes.beeps.empty()) << "the program's own text passes";
  ASSERT_NE(fixed.backgroundBrush(), nullptr);
  EXPECT_EQ(fixed.backgroundBrush()->colour(), vRgb(0, 255, 255));
  auto* edit = static_cast<QPlainTextEdit*>(fixed.widget());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 255, 255));
  EXPECT_EQ(free.backgroundBrush(), nullptr);

  fixed.widget()->setFocus();
  QApplication::processEvents();
  // The same cast through VObject as in setActiveItem, because the stored address is that of the
  // VObject part.
  EXPECT_EQ(app.currentEditor(), static_cast<void*>(static_cast<VObject*>(&fixed)));
  EXPECT_EQ(app.status.shown.back(), "Topic description");
  EXPECT_EQ(app.helpContext(), 12);
  EXPECT_EQ(pane.events, (std::vector<std::string>{"child other", "got other"}));
  // At the end of the text Backspace has a character to delete; at the start it would change
  // nothing and prove nothing.
  edit->moveCursor(QTextCursor::End);
  QTest::keyClicks(edit, "xy");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(fixed.text().str(), "kept as it is");
  // Two typed letters and one Backspace make three entries.
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{0, 0, 0})) << "one beep a key";
  EXPECT_TRUE(boxes.boxes.empty());

  free.widget()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(app.currentEditor(), static_cast<void*>(static_cast<VObject*>(&free)));
  QTest::keyClicks(free.widget(), "ok");
  EXPECT_EQ(free.text().str(), "ok");
  // Still the three from the fixed editor: typing "ok" into the changeable one added none.
  EXPECT_EQ(boxes.beeps.size(), 3u);
  free.lostFocus();
  EXPECT_EQ(app.currentEditor(), nullptr) << "a text editor that loses the focus is no longer current";
}

}  // namespace
