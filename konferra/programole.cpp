/*
 * Creates the run's TOleApp, publishes it in gOleApp until its destructor has finished, and passes
 * the frame's object commands to the current item when that is an OLE editor, answering 0 or false
 * otherwise.
 */
#include "konferra/programole.h"

#include "ole/toleeditor.h"

ProgramOle::ProgramOle() : app_(std::make_unique<TOleApp>()) { gOleApp = app_.get(); }

ProgramOle::~ProgramOle() {
  // The object's own end still writes to its log through gOleApp.
  app_.reset();
  gOleApp = nullptr;
}

namespace {

TOleEditor* oleEditorOf(void* item) { return item ? dynamic_cast<TOleEditor*>(static_cast<VObject*>(item)) : nullptr; }

}  // namespace

int ProgramOle::insertObject(void* item) {
  TOleEditor* editor = oleEditorOf(item);
  return editor && editor->insertObject() ? 1 : 0;
}

int ProgramOle::pasteSpecial(void* item, int mode) {
  TOleEditor* editor = oleEditorOf(item);
  // Only mode 1 passes true; 0, 2 or another number passes false.
  return editor && editor->pasteSpecial(mode == 1) ? 1 : 0;
}

bool ProgramOle::isOleEditor(void* item) { return oleEditorOf(item) != nullptr; }
