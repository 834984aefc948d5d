// The font faces the program names and the families that stand for them
// here: one table for the whole program, and the stock system fonts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VFaceChoice {
  std::string family;
  bool bold = false;  // the face is a bold cut of the family
};

// The family drawn for a face name: the program's own names from the table,
// an installed family as it is, anything else the fallback family.
VFaceChoice vFaceFamily(std::string_view face);
// The faces a font dialog offers: the table's and the installed families,
// sorted without regard to case.
std::vector<std::string> vFontFaces();
// The family every unknown face falls back to.
const char* vFallbackFamily();

// The stock proportional and fixed-pitch system fonts, as a face name of
// the table and a point size.
struct VStockFont {
  const char* face;
  int points;
};
VStockFont vStockFont(bool fixedPitch);
