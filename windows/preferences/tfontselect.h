// TFontSelect: the font dialog of the program, in its own look: a face, a
// style, a size in points, strike-out and underline and a colour, shown on
// a sample. It edits a text format (the comment font), whose size is in
// points; the font in between is a logical font whose height is pixels of
// the device, so the two are converted explicitly both ways.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/views/kernel/vdialog.h"

class TEditTextFormat;
class VComboBox;

class TFontSelect : public VDialog {
  V_CLASS(TFontSelect);

  enum Weight : int { kNormal = 400, kBold = 700 };
  // A logical font: the height is the character height in device pixels,
  // given negative as the font dialogs give it.
  struct LogFont {
    int height = 0;
    int weight = kNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 1;  // the default character set
    std::string face;
  };

  // Shows the dialog on the format; 1 after OK (the format then holds the
  // choice), else 0 with the format untouched.
  static int select(bool usePrinterFonts, TEditTextFormat& format, VWindow* owner);
  // Runs modally; `ok` as select answers.
  TFontSelect(bool usePrinterFonts, TEditTextFormat& format, VWindow* owner, int* ok);
  TFontSelect(bool usePrinterFonts, TEditTextFormat& format, VWindow* owner, int* ok, BuildOnly);
  ~TFontSelect() override;

  // Points and device heights at the device's dots per inch.
  static int heightOfPoints(int points, int dotsPerInch);
  static int pointsOfHeight(int height, int dotsPerInch);
  // The logical font handed to the dialog for the format.
  static LogFont logFontOf(const TEditTextFormat& format, int dotsPerInch);
  // The dialog's choice into the format: bold only at exactly 700.
  static void takeChoice(const LogFont& font, std::int32_t colour, TEditTextFormat& format, int dotsPerInch);
  // What the controls say now.
  LogFont chosen() const;
  std::int32_t chosenColour() const;

  void ok() override;

 private:
  void showSample();

  TEditTextFormat& format_;
  int* okFlag_;
  int dotsPerInch_;
  std::int32_t colour_;
  std::unique_ptr<VComboBox> face_, style_, size_, colours_;
};
