// VMouseView: a child view that takes the left mouse button, the mouse
// coming in and going out, paints through a port and may have a vertical
// scroll bar; and where the mouse is: the window under a screen point and
// the conversion between client and screen coordinates.
#pragma once

#include <memory>

#include "platform/views/kernel/vwindow.h"

class QScrollBar;
class VPort;

class VMouseView : public VView {
  V_CLASS(VMouseView);

  enum Style : unsigned { kPlain = 0, kVerticalScrollBar = 1 };

  VMouseView();
  VMouseView(VWindow* parent, int x, int y, int width, int height, unsigned style = kPlain);
  ~VMouseView() override;

  // The left button and the mouse's coming and going, in client
  // coordinates.
  virtual void mouseDown(int, int) {}
  virtual void mouseUp(int, int) {}
  virtual void mouseMove(int, int) {}
  // leftDown: whether the left button is held as the mouse comes in.
  virtual void mouseEnter(bool) {}
  virtual void mouseExit() {}
  // Paints the area through a port on the window; the default paints as
  // a plain view does.
  virtual void paintArea(VPort& port, int x, int y, int width, int height);
  // The scroll bar moved to the position.
  virtual void scrolled(int) {}
  // The view got the keyboard focus.
  virtual void focusGained() {}

  // Capture: the view gets every mouse event until it lets go. While the
  // left button is held the toolkit's implicit grab already does this, so
  // capture is only kept as the view's state.
  void captureMouse() { captured_ = true; }
  void releaseMouse() { captured_ = false; }
  bool hasCapture() const { return captured_; }
  // Mouse moves also while no button is held.
  void trackMouse(bool on);
  bool tracksMouse() const;

  // The vertical scroll bar of a view made with kVerticalScrollBar.
  bool hasScrollBar() const { return bar() != nullptr; }
  void setScrollRange(int minimum, int maximum);
  void setScrollSteps(int line, int page);
  void showScrollBar(bool on);
  bool isScrollBarShown() const;
  int scrollPosition() const;
  void setScrollPosition(int position);
  int scrollMaximum() const;
  // Less the scroll bar while it shows.
  int clientWidth() const override;

  // Moves the view into another parent window, where it shows.
  void reparent(VWindow* parent);
  // Makes the view's top-level window the active one.
  void activateTopLevel();

 protected:
  void create(VWindow* parent, int x, int y, int width, int height, unsigned style);

 private:
  class Widget;
  class ScrollBar;
  QScrollBar* bar() const;
  ScrollBar* scrollBar_ = nullptr;
  bool captured_ = false;
};

// The program's window under a screen point (the innermost one), or null.
VWindow* vWindowAt(int screenX, int screenY);
// Client coordinates of the window to the screen and back.
void vClientToScreen(const VWindow* window, int& x, int& y);
void vScreenToClient(const VWindow* window, int& x, int& y);
