// Boxes as the program's panels draw them: filled with one colour, framed
// by 3-D edges, or holding text as DrawText draws it (centred or not,
// broken into words over several lines, '&' as a mnemonic mark or
// literally, clipped to the box) and measured as DrawText measures it.
#pragma once

#include <string_view>

#include "platform/views/pictures/vdrawtools.h"

class VDisplay;
class VPort;

// Fills the box with the colour, whatever brush the port holds.
void vFillBox(VPort& port, int x, int y, int width, int height, VColorRef colour);

// One ring of a 3-D edge round the box: the upper and left sides in one
// colour, the lower and right ones in the other.
void vEdge(VPort& port, int x, int y, int width, int height, VColorRef upper, VColorRef lower);
// A bevel of `lineWidth` rings, raised (light above and left) or sunken,
// filled inside with the face colour unless that is kNoFace.
enum : VColorRef { kNoFace = 0xFFFFFFFF };
void vBevel(VPort& port, int x, int y, int width, int height, bool sunken, VColorRef light, VColorRef shadow,
            VColorRef face, int lineWidth);

enum VTextBoxFlags : unsigned { kTextCentre = 1, kTextWordBreak = 2, kTextNoPrefix = 4, kTextVCentre = 8 };

// Draws on the display (which no open port may be painting); false without
// a device. A null font is the application's default.
bool vDrawTextBox(VDisplay* display, int x, int y, int width, int height, std::string_view text, const VFont* font,
                  VColorRef colour, unsigned flags);
// The height the text takes when drawn into a box of that width.
int vTextBoxHeight(const VFont* font, int width, std::string_view text, unsigned flags);
