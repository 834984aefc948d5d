// VDisplay: what a drawing port draws on: a window, a bitmap or a printer.
#pragma once

#include "platform/views/core/vobject.h"

class QPaintDevice;
class QPainter;

class VDisplay : public VObject {
  V_CLASS(VDisplay);

  VDisplay() = default;
  ~VDisplay() override;

  // The device a port paints on, or null while there is none. A display
  // whose pixels Qt cannot paint directly (a monochrome bitmap) hands out a
  // working surface and takes the result back in endPaint.
  virtual QPaintDevice* beginPaint() = 0;
  virtual void endPaint() {}
  // The device for measuring (resolution, fonts) without painting.
  virtual const QPaintDevice* device() const = 0;
  // A printer answers for its own resolution whatever device it paints
  // on (a page image, say); other displays of images and windows answer
  // for the screen.
  virtual bool isPrinter() const { return false; }
  // A display whose document is painted through one painter of its own
  // (a printer's job) lends it to every port opened on it, between
  // beginPaint and endPaint; the others answer null.
  virtual QPainter* sharedPainter() { return nullptr; }
  // Told before every drawing call of a port (a printer ejects the page
  // it was asked to end only when more is drawn).
  virtual void aboutToDraw() {}
};
