// VTextMeasure: what a text layout asks of a device's fonts: the font in
// force, its metrics, the advance of a slice of text, and the device's
// resolution and kind. Layouts call only this, so they can be tested with
// a measurer of fixed widths.
#pragma once

#include <string_view>

class VFont;

class VTextMeasure {
 public:
  enum class Device { kScreen, kPrinter };

  virtual ~VTextMeasure();

  // The font in force from now on; null is the default font.
  virtual void setFont(const VFont* font) = 0;
  // The height of a text: the character cell of the font.
  virtual int textHeight() const = 0;
  virtual int aveCharWidth() const = 0;
  virtual int ascent() const = 0;
  // What glyphs stick out past their advance (0 for outline fonts).
  virtual int overhang() const = 0;
  // The character height plus external leading.
  virtual int lineHeight() const = 0;
  // The advance of a UTF-8 slice.
  virtual int extent(std::string_view text) const = 0;
  virtual int dotWidth() const { return extent("."); }
  // The box a text needs when wrapped at blanks to the width.
  virtual void wrappedBounds(std::string_view text, int width, int& outWidth, int& outHeight) const = 0;
  // Logical dots per inch; font sizes in points are made from these.
  virtual int dpiX() const = 0;
  virtual int dpiY() const = 0;
  virtual Device device() const = 0;
  // Whether pictures can be copied onto the device as bitmaps.
  virtual bool canCopyBitmaps() const { return true; }
};
