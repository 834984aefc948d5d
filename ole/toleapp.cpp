#include "ole/toleapp.h"

TOleApp* gOleApp = nullptr;

TOleApp::~TOleApp() { closeLog(); }

void oleLog(std::string_view text, bool openLevel) {
  if (gOleApp) gOleApp->logEvent(text, openLevel);
}

void oleLogCloseLevel() {
  if (gOleApp) gOleApp->log().closeLevel();
}

void oleLogResult(std::string_view text, HRESULT hr) {
  if (gOleApp) gOleApp->log().result(text, hr);
}
