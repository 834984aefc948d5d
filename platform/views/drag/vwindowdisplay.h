// VWindowDisplay: drawing on a window outside its paint handler and reading
// back what the window shows, as a drag moves a picture over a window
// without flicker. While the display holds the window, what was drawn
// stays in front of the window's own painting (and, when asked, in front of
// its child windows too); letting go shows the window as it paints itself
// again.
#pragma once

#include <memory>

#include "platform/views/pictures/vdisplay.h"

class QImage;
class QObject;
class VBitMap;
class VWindow;

class VWindowDisplay : public VDisplay {
  V_CLASS(VWindowDisplay);

  VWindowDisplay();
  // overChildren: what is drawn shows over the window's children too, as
  // on a window whose drawing does not clip its children.
  explicit VWindowDisplay(VWindow* window, bool overChildren = false);
  ~VWindowDisplay() override;
  VWindowDisplay(const VWindowDisplay&) = delete;
  VWindowDisplay& operator=(const VWindowDisplay&) = delete;

  // The first paint takes hold of the window with what it shows then.
  QPaintDevice* beginPaint() override;
  void endPaint() override;
  const QPaintDevice* device() const override;

  // Copies what the window shows in the rectangle into the bitmap at
  // (intoX, intoY); false without a window or a bitmap.
  bool copyTo(int x, int y, int width, int height, VBitMap& into, int intoX, int intoY) const;
  // The window paints itself again.
  void release();
  bool isHolding() const;

 private:
  class Keeper;
  std::unique_ptr<Keeper> keeper_;
};
