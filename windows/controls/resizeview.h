// ResizeView: the 20-pixel bar between two parts of a window that the
// mouse drags to move their boundary. While it is dragged the bar stays
// put and an inverted band follows the mouse over the parent; on release
// the parent's handler gets the new position and lays itself out. The bar
// may carry a caption and child controls of its own.
#pragma once

#include <functional>
#include <memory>

#include "foundation/twindow.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/pictures/vdrawtools.h"

class VFont;
class VWindowDisplay;

class ResizeView : public VMouseView, public TWindow {
  V_CLASS(ResizeView);

  // What the parent does with the mouse's screen y less the grab offset: a
  // member of the parent's bound with std::bind_front; may be empty.
  using DragHandler = std::function<void(int screenY)>;

  enum : int { kHeight = 20 };
  static constexpr VColorRef kRestFace = vRgb(192, 192, 192);
  static constexpr VColorRef kDragFace = vRgb(0, 255, 0);
  static constexpr VColorRef kBand = vRgb(0, 0, 255);

  ResizeView();
  // In the parent at the frame; the band moves between 0 and the parent's
  // height until limits are set.
  ResizeView(const VFrame& frame, VWindow* parent, DragHandler handler, const VString& statusText);
  ~ResizeView() override;

  // The band's top stays between lower and upper less the bar's height.
  void setLimits(int lower, int upper);
  // The caption, drawn with the text-box flags in the font (null: the
  // default one).
  void setCaption(const VString& text, unsigned format, const VFont* font);

  bool isDragging() const { return dragging_; }
  VColorRef face() const { return face_; }
  // The top of the band drawn last, in the parent's client coordinates.
  int bandPosition() const { return band_; }
  int lowerLimit() const { return lower_; }
  int upperLimit() const { return upper_; }
  const VString& caption() const { return caption_; }

  void paintArea(VPort& port, int x, int y, int width, int height) override;
  void mouseDown(int x, int y) override;
  void mouseMove(int x, int y) override;
  void mouseUp(int x, int y) override;
  // The status text and help context become the current ones.
  void focusGained() override { TWindow::activate(); }

 private:
  enum BandMode { kDraw = 0, kMove = 1, kErase = 2 };
  // The band at the screen y: erased at its old place (move, erase), drawn
  // at the new one (draw, move).
  void drawBand(int screenY, BandMode mode);
  int screenY(int y) const;

  VWindow* parent_ = nullptr;
  DragHandler handler_;
  int grab_ = 0;
  VColorRef face_ = kRestFace;
  bool dragging_ = false;
  const VFont* captionFont_ = nullptr;
  unsigned captionFormat_ = 0;
  int upper_ = 0, lower_ = 0;
  int band_ = 0;
  VString caption_;
  std::unique_ptr<VWindowDisplay> display_;
};
