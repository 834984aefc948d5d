// The two list dialogs' common dress.
#include "script/dialogs/detail/listdialogs.h"

#include "platform/views/kernel/vdialog.h"
#include "script/dialogs/detail/scriptdialogs.h"
#include "windows/controls/tmultilistbox.h"

namespace listdialogs {

// Gives the list dialogs their common frame, list style and font. Position and size are set for
// the whole window and then reduced to the client area: with b = 3 and c = 20, the large dialog's
// 500 by 350 becomes 494 by 324 at 73, 98.
Place place(bool large) {
  const unsigned style = VDialog::kStandard;
  const int b = VDialog::borderWidth(style), c = VDialog::captionHeight(style);
  if (large) return {70 + b, 75 + b + c, 500 - 2 * b, 350 - 2 * b - c};
  return {VDialog::units(50) + b, VDialog::units(40) + b + c, VDialog::units(200) - 2 * b,
          VDialog::units(140) - 2 * b - c};
}

unsigned listStyle(int flags) {
  return TMultiListBox::kBorder | ((flags & kLarge) ? TMultiListBox::kHorizontalScroll : 0u);
}

void dress(VDialog& dialog, TMultiListBox& list, int flags) {
  if (flags & kFixedPitch) dialog.setControlFont("list", scriptdialogs::fixedFont());
  // Goes with the scroll style that listStyle() adds for the same flag, so both must be given the
  // same flags.
  if (flags & kLarge) list.setHorizontalExtent(TMultiListBox::kExtent);
}

}  // namespace listdialogs
