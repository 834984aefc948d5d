// The cursor shown over every window of the program: the normal one or
// one of the program's cursor pictures, as drags show where a drop would
// land.
#pragma once

#include <string>

// Shows the cursor picture of that name over every window; its hot spot is
// the picture's "hotspot" text ("x,y"), else the top-left corner. False,
// and the cursor unchanged, when there is no such picture.
bool vShowCursor(const char* name);
// Shows the normal cursor again.
void vShowNormalCursor();
// The name of the cursor picture shown, empty while the normal one shows.
const std::string& vShownCursor();

class VWindow;
// The cursor picture of that name over one window, or (null) the normal
// one there; false, and the cursor unchanged, when there is no such picture.
bool vSetWindowCursor(VWindow* window, const char* name);
