// Boxes as the program's panels draw them: filled with one colour, or
// holding text as DrawText draws it (centred or not, broken into words over
// several lines, '&' as a mnemonic mark or literally, clipped to the box).
#pragma once

#include <string_view>

#include "platform/views/pictures/vdrawtools.h"

class VDisplay;
class VPort;

// Fills the box with the colour, whatever brush the port holds.
void vFillBox(VPort& port, int x, int y, int width, int height, VColorRef colour);

enum VTextBoxFlags : unsigned { kTextCentre = 1, kTextWordBreak = 2, kTextNoPrefix = 4 };

// Draws on the display (which no open port may be painting); false without
// a device. A null font is the application's default.
bool vDrawTextBox(VDisplay* display, int x, int y, int width, int height, std::string_view text, const VFont* font,
                  VColorRef colour, unsigned flags);
