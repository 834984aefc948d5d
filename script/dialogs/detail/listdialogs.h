// What the two list dialogs share: their place and size, the list's font
// and scrolling.
#pragma once

class VDialog;
class TMultiListBox;

namespace listdialogs {

enum Flags : int { kFixedPitch = 1, kLarge = 2 };

// Where a list dialog stands: the client area in pixels. The normal one at
// 50, 40 and 200 by 140 dialog units; the large one at 70, 75 and 500 by
// 350 pixels, its list narrower than the lines it scrolls over.
struct Place {
  int x, y, width, height;
};
Place place(bool large);

// The list's style: with the large flag it scrolls sideways.
unsigned listStyle(int flags);
// The font and extent the flags ask for, once the list is in the dialog.
void dress(VDialog& dialog, TMultiListBox& list, int flags);

}  // namespace listdialogs
