// The input dialogs' fonts and label measuring.
#include "script/dialogs/detail/scriptdialogs.h"

#include <algorithm>

#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/text/vfontfaces.h"

namespace scriptdialogs {

const VFont& dialogFont() {
  static const VFont font("Helv", 11);
  return font;
}

const VFont& fixedFont() {
  // The stock fixed-pitch font's points at the screen's 96 dots an inch.
  static const VFont font(vStockFont(true).face, vStockFont(true).points * 96 / 72);
  return font;
}

int linesIn(std::string_view text, int width) {
  int one = vTextBoxHeight(&dialogFont(), 1 << 20, "X", kTextNoPrefix);
  int all = vTextBoxHeight(&dialogFont(), std::max(width, 1), text, kTextWordBreak | kTextNoPrefix);
  return one > 0 ? std::max(1, (all + one / 2) / one) : 1;
}

}  // namespace scriptdialogs
