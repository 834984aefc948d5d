// The font dialog.
#include "windows/preferences/tfontselect.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/tedittextformat.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vcombobox.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/text/vfontfaces.h"

namespace {

// Turns a text format into a logical font, fills the controls from it, and on OK turns the
// controls back into the format. The constructor fills the lists and draws the first sample; after
// that a pick or a tick calls showSample, which reads the controls through chosen and
// chosenColour. ok reads them the same way and hands the result to takeChoice, which writes the
// caller's format. Sizes pass through pixel heights in both directions, so the two conversions
// have to round alike.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The sixteen colours of the classic palette, named by texts 8214 on.
constexpr std::uint32_t kColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                      0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Colour i is named by text 8214 + i, so the sixteen take 8214 to 8229. Text 8230 is the sample's,
// which leaves no number for a seventeenth.
constexpr std::uint16_t kFirstColourText = 8214;
// Regular, Italic, Bold, Bold Italic.
constexpr std::uint16_t kStyleTexts[] = {8210, 8211, 8212, 8213};

VString idText(std::uint16_t id) { return VString(resString(id)); }

}  // namespace

V_REGISTER(TFontSelect, "TFontSelect", nullptr, &VDialog::classRecord());

int TFontSelect::heightOfPoints(int points, int dotsPerInch) {
  // Dividing by 72.0 keeps the fraction for the rounding: 10 points at 96 dots per inch give
  // 13.33, hence -13.
  return -static_cast<int>(std::lround(points * dotsPerInch / 72.0));
}

// The sign is dropped, so a height of either sign works. From 72 dots per inch up, a size survives
// the trip there and back: 10 points become -13 at 96 dots, and 13 * 72 / 96 = 9.75 rounds to 10.
// A resolution of zero or less would spoil the division, so the bare height is returned instead.
int TFontSelect::pointsOfHeight(int height, int dotsPerInch) {
  if (dotsPerInch <= 0) return std::abs(height);
  return static_cast<int>(std::lround(std::abs(height) * 72.0 / dotsPerInch));
}

TFontSelect::LogFont TFontSelect::logFontOf(const TEditTextFormat& format, int dotsPerInch) {
  LogFont font;
  font.height = heightOfPoints(format.size, dotsPerInch);
  font.weight = format.style & TEditTextFormat::kBold ? kBold : kNormal;
  font.italic = format.style & TEditTextFormat::kItalic;
  font.underline = format.style & TEditTextFormat::kUnderline;
  font.strikeOut = format.style & TEditTextFormat::kStrikeOut;
  font.face = format.face.str();
  return font;
}

void TFontSelect::takeChoice(const LogFont& font, std::int32_t colour, TEditTextFormat& format, int dotsPerInch) {
  format.face = VString(font.face);
  format.size = static_cast<std::int16_t>(pointsOfHeight(font.height, dotsPerInch));
  format.textColour = colour;
  // Just the four bits the dialog edits are cleared; other bits in the style pass through
  // unchanged.
  std::int16_t style = format.style & ~(TEditTextFormat::kBold | TEditTextFormat::kItalic |
                                        TEditTextFormat::kUnderline | TEditTextFormat::kStrikeOut);
  if (font.weight == kBold) style |= TEditTextFormat::kBold;
  if (font.italic) style |= TEditTextFormat::kItalic;
  if (font.underline) style |= TEditTextFormat::kUnderline;
  if (font.strikeOut) style |= TEditTextFormat::kStrikeOut;
  format.style = style;
}

int TFontSelect::select(bool usePrinterFonts, TEditTextFormat& format, VWindow* owner) {
  int ok = 0;
  // The constructor returns after the modal run, so the flag is final by the next line.
  TFontSelect dialog(usePrinterFonts, format, owner, &ok);
  return ok;
}

TFontSelect::TFontSelect(bool usePrinterFonts, TEditTextFormat& format, VWindow* owner, int* ok)
    : TFontSelect(usePrinterFonts, format, owner, ok, kBuildOnly) {
  runModal();
}

// The printer's fonts are the screen's here: one set of faces serves both,
// so the flag changes nothing.
TFontSelect::TFontSelect(bool, TEditTextFormat& format, VWindow* owner, int* ok, BuildOnly)
    : VDialog(owner, idText(8201), Units{30, 30, 250, 150}),
      format_(format),
      okFlag_(ok),
      dotsPerInch_(VPort::screenCaps().logPixelsY),
      colour_(format.textColour) {
  // Cleared before anything else, because ok() alone raises it and leaving any other way must read
  // as 0. A null pointer is accepted.
  if (okFlag_) *okFlag_ = 0;
  centre();
  LogFont start = logFontOf(format, dotsPerInch_);
  auto combo = [this](std::unique_ptr<VComboBox>& box, const char* name, double x, double y, double width) {
    VFrame place{vPercent(x), vPercent(y), vPercent(width), vPercent(9.0)};
    box = std::make_unique<VComboBox>(place, this, false);
    box->setPickAction(VCallback(std::function<void()>([this] { showSample(); })));
    addControl(name, *box, place.x, place.y, place.width, place.height);
  };
  addLabel("faceLabel", idText(8202), vPercent(3), vPercent(4), vPercent(38), vPercent(6));
  combo(face_, "face", 3, 11, 38);
  addLabel("styleLabel", idText(8203), vPercent(44), vPercent(4), vPercent(22), vPercent(6));
  combo(style_, "style", 44, 11, 22);
  addLabel("sizeLabel", idText(8204), vPercent(69), vPercent(4), vPercent(11), vPercent(6));
  combo(size_, "size", 69, 11, 11);
  addOkButton(idText(5012), vPercent(83), vPercent(4), vPercent(14), vPercent(11));
  addCancelButton(idText(5011), vPercent(83), vPercent(18), vPercent(14), vPercent(11));
  addGroupBox("effects", idText(8205), vPercent(3), vPercent(30), vPercent(34), vPercent(62));
  addCheckBox("strikeOut", idText(8206), start.strikeOut, vPercent(6), vPercent(40), vPercent(28), vPercent(9))
      ->setAction(VCallback(std::function<void()>([this] { showSample(); })));
  addCheckBox("underline", idText(8207), start.underline, vPercent(6), vPercent(51), vPercent(28), vPercent(9))
      ->setAction(VCallback(std::function<void()>([this] { showSample(); })));
  addLabel("colourLabel", idText(8208), vPercent(6), vPercent(63), vPercent(28), vPercent(6));
  combo(colours_, "colour", 6, 71, 28);
  addGroupBox("sampleBox", idText(8209), vPercent(40), vPercent(30), vPercent(57), vPercent(62));
  addLabel("sample", idText(8230), vPercent(43), vPercent(42), vPercent(51), vPercent(44), kCentred | kNoPrefix);

  std::vector<std::string> faces = vFontFaces();
  int chosenFace = -1;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    face_->insertString(VString(faces[i]), -1);
    // Names match without regard to case; with no match the index stays -1.
    if (vCompareNoCase(faces[i], start.face) == 0) chosenFace = static_cast<int>(i);
  }
  // A face missing from the list gets a line of its own, so that OK without a new pick keeps it.
  if (chosenFace < 0 && !start.face.empty()) chosenFace = face_->insertString(VString(start.face), -1);
  face_->select(chosenFace);
  for (std::uint16_t style : kStyleTexts) style_->insertString(idText(style), -1);
  // Bold counts 2 and italic 1, which gives the line in kStyleTexts: bold italic is 3. chosen()
  // decodes the same numbers, so the order of the texts and both places must change together.
  style_->select((start.weight == kBold ? 2 : 0) + (start.italic ? 1 : 0));
  // Size 13 at 96 dots per inch became -17 and comes back as 13 (12.75 rounded); kSizes lacks it,
  // so it gets an extra line below.
  int points = pointsOfHeight(start.height, dotsPerInch_), chosenSize = -1;
  for (int size : kSizes) {
    int line = size_->insertString(VString(std::to_string(size)), -1);
    if (size == points) chosenSize = line;
  }
  // A size between the listed ones is offered as it is.
  if (chosenSize < 0) chosenSize = size_->insertString(VString(std::to_string(points)), -1);
  size_->select(chosenSize);
  for (int i = 0; i < 16; ++i) {
    colours_->insertString(idText(static_cast<std::uint16_t>(kFirstColourText + i)), -1);
    // The top byte is left out of the comparison. A colour outside the palette selects no line
    // here, and colour_ still holds it for chosenColour.
    if ((static_cast<std::uint32_t>(colour_) & 0xFFFFFF) == kColours[i]) colours_->select(i);
  }
  // Reads all four lists and sets the sample label, so it has to follow their creation and first
  // selection.
  showSample();
  focusControl("face");
}

// Defined here because the header only declares VComboBox, and unique_ptr needs the complete type
// to delete it.
TFontSelect::~TFontSelect() = default;

TFontSelect::LogFont TFontSelect::chosen() const {
  LogFont font;
  font.face = face_->text(face_->selectedIndex()).str();
  int style = style_->selectedIndex();
  font.weight = style >= 2 ? kBold : kNormal;
  font.italic = style == 1 || style == 3;
  font.underline = isChecked("underline");
  font.strikeOut = isChecked("strikeOut");
  // The number comes from the line's text and not from kSizes by index, so a size added by the
  // constructor works too.
  font.height = heightOfPoints(std::atoi(size_->text(size_->selectedIndex()).str().c_str()), dotsPerInch_);
  return font;
}

std::int32_t TFontSelect::chosenColour() const {
  int line = colours_->selectedIndex();
  // A colour the list does not name stays as it was.
  return line >= 0 && line < 16 ? static_cast<std::int32_t>(kColours[line]) : colour_;
}

void TFontSelect::showSample() {
  LogFont font = chosen();
  VFont sample(font.face, std::abs(font.height), font.weight == kBold, font.italic, font.underline);
  sample.strikeOut = font.strikeOut;
  setControlFont("sample", sample);
  setTextColour("sample", static_cast<VColorRef>(chosenColour()) & 0xFFFFFF);
}

// The format is written here and not during the picks, so Cancel has nothing to undo.
void TFontSelect::ok() {
  takeChoice(chosen(), chosenColour(), format_, dotsPerInch_);
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}
