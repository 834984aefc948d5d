// The editors the frame's Edit menu and activation address, as the editor
// folder makes them.
#pragma once

#include "frame/neighbours/tactiveitems.h"

class ProgramItems : public TActiveItems {
 public:
  EditState editState(void* item) override;
  void fillObjectMenu(void* item, VPopupMenu& edit, int position) override;
  void letGo(void* item) override;
  int edit(void* item, VEditCommand command) override;
  std::unique_ptr<VOrdCollect> copySelection(void* item) override;
  void releaseClipboardFile() override;
};
