// The editor windows behind the frame's interface. The application's
// current item is the window as a class-library object.
#include "konferra/programitems.h"

#include "editor/input/tclipboardarchive.h"
#include "editor/twineditor.h"

namespace {

// The item must be the address of its VObject part, as a void pointer carries no type to adjust it
// by. Null, or an object that is no TWinEditor, gives null, and the methods that ask here then do
// nothing or return an empty answer.
TWinEditor* editorOf(void* item) { return item ? dynamic_cast<TWinEditor*>(static_cast<VObject*>(item)) : nullptr; }

}  // namespace

TActiveItems::EditState ProgramItems::editState(void* item) {
  EditState state;
  TWinEditor* editor = editorOf(item);
  if (!editor) return state;
  state.richEditor = true;
  state.focused = vFocusWindow() == editor;
  state.readOnly = editor->isReadOnly();
  state.hasSelection = editor->hasSelection();
  state.canPaste = editor->canPaste();
  return state;
}

void ProgramItems::fillObjectMenu(void* item, VPopupMenu& edit, int position) {
  if (TWinEditor* editor = editorOf(item)) editor->updateObjectMenu(&edit, position);
}

// The picture views come with the topic windows; editors show their
// selection as inactive.
void ProgramItems::letGo(void* item) {
  if (TWinEditor* editor = editorOf(item)) editor->deactivate();
}

int ProgramItems::edit(void* item, VEditCommand command) {
  TWinEditor* editor = editorOf(item);
  if (!editor) return 0;
  switch (command) {
    case VEditCommand::cut:
      return editor->cut();
    case VEditCommand::copy:
      // The result of copy() is turned into 1 or 0; the other commands hand on the editor's own
      // number.
      return editor->copy() ? 1 : 0;
    case VEditCommand::paste:
      return editor->paste();
    case VEditCommand::selectAll:
      return editor->selectAll();
  }
  return 0;
}

std::unique_ptr<VOrdCollect> ProgramItems::copySelection(void* item) {
  TWinEditor* editor = editorOf(item);
  if (!editor || !editor->hasSelection()) return nullptr;
  std::unique_ptr<TEditPosition> from = editor->selectionStart(), to = editor->selectionEnd();
  // release() ends the returned pointer's hold and the new unique_ptr takes the same object, so
  // the collection keeps one owner under the type the interface returns.
  return std::unique_ptr<VOrdCollect>(editor->copyRange(from.get(), to.get()).release());
}

// Without the :: this method would call itself without end.
void ProgramItems::releaseClipboardFile() { ::releaseClipboardFile(); }
