// The face substitution table and the fonts made from it.
#include "platform/views/text/vfontfaces.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <array>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/text/vfont_qt.h"
#include "platform/views/core/vstring.h"

namespace {

// Turns face names into families that Qt can draw, with one small table that is consulted before
// the installed fonts. vQtFont passes a font's face through vFaceFamily and lays the font's own
// attributes over the application's font, while vFontFaces merges the table with Qt's family list.
// Qt's font database is asked only once a QGuiApplication exists; before that, the table and the
// fallback family serve alone.
struct Substitute {
  const char* face;
  const char* family;
  bool bold;
};

// The faces stored formats and preferences name (from the system the
// program came from) and what shows them here.
constexpr std::array<Substitute, 5> kSubstitutes{{
    {"System", "DejaVu Sans", true},
    {"Helv", "DejaVu Sans", false},
    {"Arial", "DejaVu Sans", false},
    {"Courier", "DejaVu Sans Mono", false},
    {"Courier New", "DejaVu Sans Mono", false},
}};

}  // namespace

const char* vFallbackFamily() { return "DejaVu Sans"; }

VFaceChoice vFaceFamily(std::string_view face) {
  for (const Substitute& s : kSubstitutes) {
    // The table wins over an installed family of the same name, so "arial" gives DejaVu Sans even
    // where Arial is installed.
    if (vCompareNoCase(face, s.face) == 0) return {s.family, s.bold};
  }
  if (!face.empty() && QGuiApplication::instance() && QFontDatabase::hasFamily(vQString(face))) {
    return {std::string(face), false};
  }
  return {vFallbackFamily(), false};
}

std::vector<std::string> vFontFaces() {
  std::vector<std::string> faces;
  for (const Substitute& s : kSubstitutes) faces.emplace_back(s.face);
  if (QGuiApplication::instance()) {
    for (const QString& family : QFontDatabase::families()) faces.push_back(vUtf8(family));
  }
  std::sort(faces.begin(), faces.end(),
            [](const std::string& a, const std::string& b) { return vCompareNoCase(a, b) < 0; });
  // unique drops only neighbours, so it needs the sort above with the same comparison; an
  // installed "Arial" and the table's then leave one entry.
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const std::string& a, const std::string& b) { return vCompareNoCase(a, b) == 0; }),
              faces.end());
  return faces;
}

VStockFont vStockFont(bool fixedPitch) { return fixedPitch ? VStockFont{"Courier", 10} : VStockFont{"System", 10}; }

QFont vQtFont(const VFont* font) {
  QFont f = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
  if (!font) return f;
  bool bold = font->bold;
  if (!font->face.empty()) {
    VFaceChoice choice = vFaceFamily(font->face);
    f.setFamily(vQString(choice.family));
    // Either side can ask for bold: "System" comes out bold even when the font's own flag is off.
    bold = bold || choice.bold;
  }
  // A height of zero or less keeps the size of the application's font.
  if (font->pixelHeight > 0) f.setPixelSize(font->pixelHeight);
  f.setBold(bold);
  f.setItalic(font->italic);
  f.setUnderline(font->underline);
  f.setStrikeOut(font->strikeOut);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}
