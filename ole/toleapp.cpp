#include "ole/toleapp.h"

#include "foundation/tapp.h"
#include "platform/win/winstring.h"

TOleApp* gOleApp = nullptr;

TOleApp::~TOleApp() {
  OleStdRelease(activeObject_);
  closeLog();
}

HRESULT TOleApp::SetActiveObject(IOleInPlaceActiveObject* object, const char* name) {
  logEvent("TOleApp::SetActiveObject", false);
  OleStdRelease(activeObject_);
  activeObject_ = object;
  if (activeObject_) {
    activeObject_->AddRef();
    if (gApp) gApp->setStatusText(VString(wsprintf(256, "Activating %s", name ? name : "")));
  }
  return S_OK;
}

void oleLog(std::string_view text, bool openLevel) {
  if (gOleApp) gOleApp->logEvent(text, openLevel);
}

void oleLogCloseLevel() {
  if (gOleApp) gOleApp->log().closeLevel();
}

void oleLogResult(std::string_view text, HRESULT hr) {
  if (gOleApp) gOleApp->log().result(text, hr);
}
