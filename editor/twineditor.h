// TWinEditor: the editor view as a window of the frame. It shows its status
// text and help context when it gets the focus, makes itself the
// application's current editor (the one the Edit menu, Print and Send as
// Mail address), and shows its selection only while it is active.
#pragma once

#include <cstdint>

#include "editor/teditor.h"
#include "foundation/twindow.h"

class TWinEditor : public TEditor, public TWindow {
  V_CLASS(TWinEditor);

  TWinEditor();
  // A child of the parent (its owner) in the rectangle, with the status
  // text and help context it gives the frame while it has the focus.
  TWinEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText, std::int32_t helpContext,
             bool readOnly, unsigned style);
  // The application forgets it first, when it was the current editor.
  ~TWinEditor() override;

  int gotFocus() override;
  void lostFocus() override;
  // True when it is the application's current editor.
  bool isCurrentEditor() override;
  // Another window or program took the activation: the selection hides,
  // an object active in place hears that its frame is inactive. Nothing
  // while an object's verb runs from a double click.
  virtual void deactivate();
  bool isSelectionShown() const { return showSelection_; }
};
