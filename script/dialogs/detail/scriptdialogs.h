// What the script's input dialogs share: their font and how many lines a
// label takes in its box.
#pragma once

#include <string_view>

class VFont;

namespace scriptdialogs {

// The dialogs' own font.
const VFont& dialogFont();
// The fixed-pitch font of lists that ask for it.
const VFont& fixedFont();
// The lines the text takes when broken into a box of that width (at
// least 1).
int linesIn(std::string_view text, int width);

}  // namespace scriptdialogs
