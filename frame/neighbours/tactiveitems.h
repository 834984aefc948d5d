// What the frame needs of the editors and picture views of the folders
// above it. The application interface keeps the item that took the focus
// last (its current editor); these operations tell what that item is and
// act on it.
#pragma once

#include <memory>

#include "platform/views/kernel/vwindow.h"

class VOrdCollect;
class VPopupMenu;

class TActiveItems {
 public:
  // The Edit menu's view of an item.
  struct EditState {
    bool richEditor = false;  // the comment editor's window
    bool focused = false;     // it has the input focus
    bool readOnly = false;
    bool hasSelection = false;
    bool canPaste = false;
  };
  virtual ~TActiveItems();
  virtual EditState editState(void* item) = 0;
  // Fills the Edit menu's item at the position with the verbs of the
  // editor's selected object.
  virtual void fillObjectMenu(void* item, VPopupMenu& edit, int position) = 0;
  // The item stops being the active one: a picture view drops its
  // selection, an editor shows its selection as inactive.
  virtual void letGo(void* item) = 0;
  // Runs the Edit menu's command on the item when it is a comment editor
  // (Paste only on an editor window): 1 done, 0 for any other item or a
  // copy that failed.
  virtual int edit(void* item, VEditCommand command) = 0;
  // Copies of the items selected in the item when it is a comment editor
  // with a selection; the caller deletes them with the collection. Null
  // otherwise.
  virtual std::unique_ptr<VOrdCollect> copySelection(void* item) = 0;
  // Closes and removes the temporary file behind the editor's clipboard
  // archive, when there is one.
  virtual void releaseClipboardFile() = 0;
};
