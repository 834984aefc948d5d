// The program's look: the classic grey face with its palette, small
// interface fonts drawn without antialiasing, and the program's own icon
// for every window that sets none, applied once to the whole application.
#pragma once

// Applies the look; later calls do nothing. The icon is the program's
// picture of that name (none: the toolkit's own stays).
void vApplyClassicLook(const char* iconPicture);
bool vClassicLookApplied();
