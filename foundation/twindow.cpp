// The window mixin.
#include "foundation/twindow.h"

#include "foundation/tapp.h"

void TWindow::activate() {
  if (!gApp) return;
  gApp->setStatusText(statusText_);
  gApp->setHelpContext(helpContext_);
}

// A mixin without an object root, registered so classes can name it.
const VClass& TWindow::classRecord() {
  static const VClass record("TWindow", sizeof(TWindow), nullptr, {});
  return record;
}
[[maybe_unused]] static const VClass& TWindow_registration = TWindow::classRecord();
