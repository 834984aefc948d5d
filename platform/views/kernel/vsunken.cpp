// Sunken edges in the classic colours.
#include "platform/views/kernel/vsunken.h"

#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vdialog.h"

namespace {
// Draws rings one pixel wide with vEdge, the first colour going above and left, the second below
// and right. The functions for a control first ask the dialog for its rectangle, draw nothing
// without one, and grow it outwards.
constexpr VColorRef kWhite = vRgb(255, 255, 255);
constexpr VColorRef kGrey = vRgb(128, 128, 128);
constexpr VColorRef kDark = vRgb(0, 0, 0);
constexpr VColorRef kFace = vRgb(192, 192, 192);
}  // namespace

void sunkenEdge(VPort& port, int x, int y, int width, int height) { vEdge(port, x, y, width, height, kGrey, kWhite); }

void sunkenField(VPort& port, int x, int y, int width, int height) {
  vEdge(port, x, y, width, height, kGrey, kWhite);
  vEdge(port, x + 1, y + 1, width - 2, height - 2, kDark, kFace);
}

void sunkenEdgeAround(VPort& port, const VDialog& dialog, const std::string& control) {
  int x, y, w, h;
  if (dialog.controlRect(control, x, y, w, h)) sunkenEdge(port, x - 1, y - 1, w + 2, h + 2);
}

void bevelAround(VPort& port, const VDialog& dialog, const std::string& control, bool raised) {
  int x, y, w, h;
  if (!dialog.controlRect(control, x, y, w, h)) return;
  VColorRef light = raised ? kWhite : kGrey, shade = raised ? kGrey : kWhite;
  // A control at 10, 10 sized 50 by 20 gets rings at 9, 9 sized 52 by 22 and at 8, 8 sized 54 by
  // 24.
  vEdge(port, x - 1, y - 1, w + 2, h + 2, light, shade);
  vEdge(port, x - 2, y - 2, w + 4, h + 4, light, shade);
}
