// The Qt font of a font object; only the class library's own sources
// include this.
#pragma once

#include <QFont>

class VFont;

// The face through the substitution table, kerning off and full hinting so
// that integer advances of pieces add up to the advance of the whole (the
// fonts that stand in for characters the face lacks, Chinese, Japanese,
// Korean or emoji, round theirs too). Latin text keeps the table's family;
// only a character it has no glyph for comes from another font, measured
// and drawn from that same font. Null gives the application's font.
QFont vQtFont(const VFont* font);
