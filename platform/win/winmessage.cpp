// Registered messages share the clipboard formats' numbers; a window takes
// a sent message through its posted-message entry, called at once.
#include "platform/win/winmessage.h"

#include "platform/views/kernel/vnotifier.h"
#include "platform/views/kernel/vwindow.h"
#include "platform/views/pictures/vclipdata.h"

unsigned RegisterWindowMessage(std::string_view name) { return vRegisterClipboardFormat(name); }

std::intptr_t SendMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  auto* target = dynamic_cast<VMessageTarget*>(static_cast<VWindow*>(window));
  if (!target) return 0;
  target->postedMessage(message, wParam, lParam);
  return 1;
}
