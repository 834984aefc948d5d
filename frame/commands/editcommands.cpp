// The Edit menu's commands: Cut, Copy, Paste and Select All on the one-line
// edit control that has the focus or on the current editor, and Paste
// Special and Insert Object, which only an editor holding OLE objects
// takes.
#include "frame/window/ctopview.h"

int CTopView::runEditCommand(VEditCommand command) {
  // An object active in place has the Edit menu to itself.
  if (isInPlaceActive()) return 0;
  // An edit line with the focus took it after any editor did.
  if (vEditFocusLine(command)) return 1;
  void* editor = currentEditor();
  if (!editor || !neighbours_.items) return 0;
  return neighbours_.items->edit(editor, command);
}

int CTopView::runPausedEditCommand(VEditCommand command) {
  pauseTimer();
  int result = runEditCommand(command);
  resumeTimer();
  return result;
}

int CTopView::cut() { return runPausedEditCommand(VEditCommand::cut); }
int CTopView::copy() { return runPausedEditCommand(VEditCommand::copy); }
int CTopView::paste() { return runPausedEditCommand(VEditCommand::paste); }
int CTopView::selectAll() { return runEditCommand(VEditCommand::selectAll); }

void* CTopView::oleEditor() const {
  void* editor = currentEditor();
  if (!editor || isInPlaceActive() || !neighbours_.ole || !neighbours_.ole->isOleEditor(editor)) return nullptr;
  return editor;
}

int CTopView::pasteSpecial() {
  void* editor = oleEditor();
  if (!editor) return 0;
  pauseTimer();
  int result = neighbours_.ole->pasteSpecial(editor, 1);
  resumeTimer();
  return result;
}

int CTopView::insertObject() {
  void* editor = oleEditor();
  if (!editor) return 0;
  pauseTimer();
  int result = neighbours_.ole->insertObject(editor);
  resumeTimer();
  return result;
}
