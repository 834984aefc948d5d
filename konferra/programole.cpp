#include "konferra/programole.h"

ProgramOle::ProgramOle() : app_(std::make_unique<TOleApp>()) { gOleApp = app_.get(); }

ProgramOle::~ProgramOle() {
  // The object's own end still writes to its log through gOleApp.
  app_.reset();
  gOleApp = nullptr;
}
