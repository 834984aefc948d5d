// Key state straight from the X server's keymap.
#include "platform/win/winkeys.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Reports key state from an installed replacement source if there is one, otherwise from the X
// keymap. The source starts empty, and passing back what setAsyncKeyStateSource returned restores
// the earlier state.
std::function<short(int)>& source() {
  static std::function<short(int)> installed;
  return installed;
}

short fromKeyboard(int virtualKey) {
  if (virtualKey != VK_CANCEL || !qGuiApp) return 0;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return 0;
  // One bit for each of 256 keycodes: code 127 is bit 7 of byte 15.
  char keys[32];
  XQueryKeymap(display, keys);
  auto down = [&](KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display, symbol);
    // Keycode 0 means the keymap has no key for the symbol, so it counts as up.
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
  };
  // The Break key is the Pause key with Ctrl; keymaps name it either way.
  bool ctrl = down(XK_Control_L) || down(XK_Control_R);
  bool pause = down(XK_Pause) || down(XK_Break);
  // As a short, 0x8000 is negative, so callers can test the sign or the high bit.
  return ctrl && pause ? static_cast<short>(0x8000) : static_cast<short>(0);
}

}  // namespace

short GetAsyncKeyState(int virtualKey) {
  if (source()) return source()(virtualKey);
  return fromKeyboard(virtualKey);
}

std::function<short(int)> setAsyncKeyStateSource(std::function<short(int)> replacement) {
  std::function<short(int)> previous = std::move(source());
  source() = std::move(replacement);
  return previous;
}
