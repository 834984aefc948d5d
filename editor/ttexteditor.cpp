// The text editor window: focus through the application interface, and the
// read-only one that undoes each change.
#include "editor/ttexteditor.h"

#include "editor/teditor.h"
#include "foundation/tapp.h"
#include "platform/win/winmsgbox.h"

TTextEditor::TTextEditor() = default;

TTextEditor::TTextEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText,
                         std::int32_t helpContext, bool editable)
    : VTextEditor(parent, x, y, width, height, kBorder), parent_(parent), editable_(editable ? 1 : 0) {
  setStatusText(statusText);
  setHelpContext(helpContext);
  if (!editable) {
    brush_ = std::make_unique<VBrush>(static_cast<VColorRef>(kReadOnlyBackground) & 0x00FFFFFF);
    setBackground(brush_->colour());
  }
}

TTextEditor::~TTextEditor() = default;

void TTextEditor::gotFocus() {
  activate();
  if (gApp) gApp->setActiveItem(static_cast<VObject*>(this));
  // The parent hears of it as of any of its controls.
  if (auto* keeper = dynamic_cast<TFocusKeeper*>(parent_)) {
    keeper->setFocusChild(this);
    keeper->childGotFocus(this);
  }
}

void TTextEditor::lostFocus() {
  TWindow::deactivate();
  if (gApp) gApp->setActiveItem(nullptr);
}

void TTextEditor::setFocus() { VWindow::setFocus(); }

void TTextEditor::setText(const VString& text) {
  std::int16_t was = editable_;
  editable_ = 1;
  VTextEditor::setText(text);
  editable_ = was;
  emptyUndoBuffer();
}

bool TTextEditor::editNotify(int code) {
  switch (code) {
    case EN_SETFOCUS:
      gotFocus();
      return true;
    case EN_KILLFOCUS:
      lostFocus();
      return true;
    case EN_UPDATE:
      if (editable_ == 0) {
        // Set while the change is taken back, so that the undo's own
        // change passes.
        editable_ = 1;
        if (!undo()) error("Warning: Cannot undo last change");
        MessageBeep(0);
        editable_ = 0;
        emptyUndoBuffer();
      }
      return true;
    default:
      return false;
  }
}

V_REGISTER(TTextEditor, "TTextEditor", vCreate<TTextEditor>, &VTextEditor::classRecord(), &TWindow::classRecord());
