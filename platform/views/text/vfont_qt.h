// The Qt font of a font object; only the class library's own sources
// include this.
#pragma once

#include <QFont>

class VFont;

// The face through the substitution table, kerning off and full hinting so
// that integer advances of pieces add up to the advance of the whole, and
// no fallback to other fonts: a character the font lacks shows as the
// font's own replacement glyph. Null gives the application's font.
QFont vQtFont(const VFont* font);
