// VScrollBar: a scroll bar as a control of its own, horizontal or
// vertical, that reports every move of its thumb.
#pragma once

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VScrollBar : public VWindow {
  V_CLASS(VScrollBar);

  VScrollBar();
  VScrollBar(const VFrame& frame, VWindow* parent, bool horizontal);
  ~VScrollBar() override;

  void setRange(int minimum, int maximum);
  int minimum() const;
  int maximum() const;
  // Setting the position from here reports no move.
  void setPosition(int position);
  int position() const;
  // Run after each move by the user (arrows, track, thumb or keys).
  void setAction(VCallback action) { action_ = std::move(action); }

 private:
  VCallback action_;
  bool setting_ = false;
};
