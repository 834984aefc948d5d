// The editor window: the status text, the help context and the current
// editor through the application interface.
#include "editor/twineditor.h"

#include "foundation/tapp.h"

TWinEditor::TWinEditor() { showSelection_ = false; }

TWinEditor::TWinEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText,
                       std::int32_t helpContext, bool readOnly, unsigned style)
    : TEditor(parent, x, y, width, height, readOnly, style) {
  setStatusText(statusText);
  setHelpContext(helpContext);
  showSelection_ = false;
}

TWinEditor::~TWinEditor() {
  if (gApp) gApp->releaseCurrent(static_cast<VObject*>(this));
}

int TWinEditor::gotFocus() {
  TEditor::gotFocus();
  activate();
  if (gApp) gApp->setActiveItem(static_cast<VObject*>(this));
  // The selection is painted from the editor's state: it shows from now.
  if (!showSelection_ && (selectedObject_ || hasSelection())) updateClient();
  showSelection_ = true;
  return 0;
}

void TWinEditor::lostFocus() {
  TWindow::deactivate();
  TEditor::lostFocus();
}

bool TWinEditor::isCurrentEditor() {
  return gApp && gApp->currentEditor() && gApp->currentEditor() == static_cast<void*>(static_cast<VObject*>(this));
}

void TWinEditor::deactivate() {
  if (flags_ & kActivating) return;
  if (showSelection_ && (selectedObject_ || hasSelection())) {
    if (selectedObject_ && selectedObject_->isInPlaceActive()) selectedObject_->setFrameActive(false);
    else updateClient();
  }
  showSelection_ = false;
}

V_REGISTER(TWinEditor, "TWinEditor", vCreate<TWinEditor>, &TWindow::classRecord(), &TEditor::classRecord());
