// The application interface's own bodies.
#include "foundation/tapp.h"

#include "platform/views/kernel/vwindow.h"
#include "platform/win/winhelp.h"

// Holds the application state that windows and editors share, and gives the frame's hooks neutral
// defaults to override. Help requests use the window and file stored by setHelpFile, so that call
// comes first; status texts go to the bar set by setStatusBar and are dropped without one.
TApp* gApp = nullptr;

TStatusMessages::~TStatusMessages() = default;

// The platform reports itself as Windows 3.10.
TApp::TApp() : windowsVersion_(0x0A03) {}
TApp::~TApp() {
  // Another TApp may have become gApp meanwhile, and its pointer must stay.
  if (gApp == this) gApp = nullptr;
}

void TApp::setActiveItem(void*) {}

void TApp::setStatusText(const VString& text) {
  if (statusBar_) statusBar_->showMessage(text);
}

int TApp::releaseCurrent(void* window) {
  // A window that is no longer current must not clear the editor that replaced it.
  if (!window || window != currentEditor_) return 0;
  currentEditor_ = nullptr;
  return 1;
}

void TApp::enableModeless(bool) {}
void TApp::setBorderSpace(const TBorderWidths*) {}
void TApp::showSharedMenu(const OleSharedMenu*) {}
void TApp::getBorder(TRect& rectangle) { rectangle = TRect(); }
void TApp::setObjectUIActive(bool, bool) {}
void TApp::setTitle(const VString*) {}

void TApp::setHelpFile(void* window, const std::string& name) {
  mainWindow_ = window;
  helpFile_ = name;
}

void TApp::showContextHelp() {
  WinHelp(mainWindow_, helpFile_, HELP_CONTEXT, static_cast<std::uint32_t>(helpContext_));
}
void TApp::helpKey(const std::string& keyword) { WinHelp(mainWindow_, helpFile_, HELP_KEY, 0, keyword); }
void TApp::helpSearch() { WinHelp(mainWindow_, helpFile_, HELP_PARTIALKEY, 0, ""); }
void TApp::helpOnHelp() { WinHelp(mainWindow_, "", HELP_HELPONHELP, 0); }
void TApp::quitHelp() { WinHelp(mainWindow_, "confhelp.hlp", HELP_QUIT, 0); }

void TApp::clearStatusText() {
  if (statusBar_) statusBar_->clearMessage();
}

bool TApp::isZoomed() {
  // A cast from void* adjusts nothing, so an override of windowHandle must return a pointer that
  // was a VWindow* when converted.
  auto* window = static_cast<VWindow*>(windowHandle());
  return window && window->isZoomed();
}

const VClass& TApp::classRecord() {
  static const VClass record("TApp", sizeof(TApp), nullptr, {});
  return record;
}
[[maybe_unused]] static const VClass& TApp_registration = TApp::classRecord();
