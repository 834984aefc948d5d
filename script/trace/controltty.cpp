// The trace window's text.
#include "script/trace/controltty.h"

ControlTTY::ControlTTY(VWindow* parent) : VTextEditor(parent) { setMaximumLines(kLines); }

ControlTTY::ControlTTY() = default;

ControlTTY::~ControlTTY() = default;

void ControlTTY::append(const std::string& text) {
  // The selection moves to the end first, so the replacement adds text there and overwrites
  // nothing the user has selected.
  selectEnd();
  replaceSelection(VString(text));
}

V_REGISTER(ControlTTY, "ControlTTY", vCreate<ControlTTY>, &VTextEditor::classRecord());
