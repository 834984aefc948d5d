// TViewButton: a push button for the tool bars of views — a labelled
// classic button, or a picture button with its up, pressed and disabled
// pictures — that runs its action when clicked or pressed by its key.
#pragma once

#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/kernel/vcallback.h"
#include "platform/views/pictures/vdrawtools.h"

class TViewButton : public VMouseView {
  V_CLASS(TViewButton);

  TViewButton();
  // A labelled button; the label's '&' letter is underlined.
  TViewButton(VWindow* parent, int x, int y, int width, int height, const VString& label, const VFont* font);
  // A picture button sized to its up picture.
  TViewButton(VWindow* parent, int x, int y, const char* up, const char* pressed, const char* disabled);
  ~TViewButton() override;

  void setAction(VCallback action) { action_ = std::move(action); }
  void setLabel(const VString& label);
  const VString& label() const { return label_; }
  // Runs the action as a click does; false while disabled.
  bool press();
  bool isPressed() const { return pressed_; }
  bool hasPictures() const { return up_ != nullptr; }

  void paintArea(VPort& port, int x, int y, int width, int height) override;
  void mouseDown(int x, int y) override;
  void mouseMove(int x, int y) override;
  void mouseUp(int x, int y) override;

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }

  VString label_;
  const VFont* font_ = nullptr;
  std::unique_ptr<TBitMap> up_, down_, disabled_;
  VCallback action_;
  bool pressed_ = false;
  bool tracking_ = false;
};
