// What the picture tests share: a printer-like device, painting a whole
// bitmap, reading a pixel, and a 2 × 2 picture with its 24-bit DIB.
#pragma once

#include <QImage>
#include <QPdfWriter>
#include <cstdint>
#include <vector>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vdisplay.h"

// A printer-like device: a PDF page at 300 dots per inch.
class PdfDisplay : public VDisplay {
 public:
  explicit PdfDisplay(const QString& path) : writer_(path) { writer_.setResolution(300); }
  QPaintDevice* beginPaint() override { return &writer_; }
  const QPaintDevice* device() const override { return &writer_; }

 private:
  QPdfWriter writer_;
};

inline void paintAll(VBitMap& b, QRgb colour) {
  QImage image(b.image()->size(), QImage::Format_RGB32);
  image.fill(colour);
  b.setImage(image, 32);
}

inline QRgb pixelAt(const VBitMap& b, int x, int y) { return b.image()->pixel(x, y) & 0xFFFFFF; }

// Four different pixels: top row two greys, bottom row red and blue.
inline QImage fourPixelImage() {
  QImage image(2, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(0x10, 0x20, 0x30));
  image.setPixel(1, 0, qRgb(0x40, 0x50, 0x60));
  image.setPixel(0, 1, qRgb(0xFF, 0x00, 0x00));
  image.setPixel(1, 1, qRgb(0x00, 0x00, 0xFF));
  return image;
}

// Its 24-bit DIB: bottom-up BGR rows padded to four bytes.
inline const std::vector<std::uint8_t>
    kFourPixelsDIB =
        {
            40,   0,    0,    0,    2,    0,    0,    0,    2,    0,    0,    0,    1, 0, 24, 0, 0,
            0,    0,    0,    16,   0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0,  0, 0,
            0,    0,    0,    0,    0,    0,    0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0,  // bottom row: red, blue
            0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0,    0,                                   // top row
};
