// The MDI windows: the frame (menu bar and client area), its MDI client,
// which owns the Window menu and arranges the children, and the children.
#pragma once

#include <memory>
#include <vector>

#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vwindow.h"

class QMdiArea;
class QMdiSubWindow;
class VMdiClient;
class VMdiView;

// Creation style bits of a window.
enum : unsigned long {
  WS_CHILD = 0x40000000UL,
  WS_CLIPCHILDREN = 0x02000000UL,
  WS_BORDER = 0x00800000UL,
  WS_VSCROLL = 0x00200000UL,
  WS_HSCROLL = 0x00100000UL,
};

class VMdiAppView : public VWindow {
  V_CLASS(VMdiAppView);

  // A frame at fractions of the screen (0.03 is 3 %), hidden until shown;
  // its MDI client fills the client area.
  VMdiAppView(double x, double y, double width, double height);
  VMdiAppView();
  ~VMdiAppView() override;

  VMdiClient* client() const { return client_.get(); }
  VMenuBar* menus() const { return bar_.get(); }
  int windowKind() const override { return 1; }
  int clientWidth() const override;
  int clientHeight() const override;
  QWidget* childParent() const override;

  // The close request: asks the close query; when it answers 0, closes
  // the MDI children and ends the main loop with 0. The query's answer.
  int closeRequest();
  // Before a menu of the bar (or one of its sub-menus) opens.
  virtual void menuOpening(VPopupMenu*) {}
  // The frame moved on the screen.
  virtual void moved() {}
  // The frame became the active window (true) or stopped being it.
  virtual void activate(bool) {}
  // The frame was minimised, maximised or restored.
  virtual void windowStateChanged() {}
  // Lays the client out when the client area changes; the frame's own
  // layout replaces this.
  void resized(int width, int height) override;

  void showMaximized();
  void showMinimized();
  void showNormal();

 private:
  void build(double x, double y, double width, double height);
  std::unique_ptr<VMenuBar> bar_;
  std::unique_ptr<VMdiClient> client_;
};

class VMdiClient : public VWindow {
  V_CLASS(VMdiClient);

  VMdiClient();
  ~VMdiClient() override;
  int windowKind() const override { return 3; }

  // Makes the client window inside the frame; the Window menu is made the
  // first time and kept when the window is made again.
  void create(VMdiAppView* frame);
  // The creation style for the style flags (1 border, 2 and 4 scroll bars);
  // makes the Window menu when there is none yet.
  unsigned long windowStyle(int flags);
  VPopupMenu* windowMenu() const { return windowMenu_.get(); }

  void cascade();
  // Vertical tiling: the children side by side.
  void tile();
  void arrangeIcons();
  // Ctrl+F4: the active child's close box, as the window system's MDI
  // gives every frame.
  void closeActive();
  // The active child, also while a modeless dialog holds the focus; null
  // when there is none.
  VMdiView* activeChild() const;
  void activate(VMdiView* child);
  const std::vector<VMdiView*>& children() const { return children_; }
  // Deletes every child, the most recently added first.
  void deleteChildren();
  // Asks each child in order whether it may close: 1 at the first that
  // refuses (answers non-zero), 0 when none does.
  int askChildren();
  int closeQuery() override { return askChildren(); }

  QMdiArea* area() const;

 private:
  friend class VMdiView;
  void makeWindowMenu();
  void listChildren(VPopupMenu* menu);
  void adopt(VMdiView* child) { children_.push_back(child); }
  void release(VMdiView* child);
  std::unique_ptr<VPopupMenu> windowMenu_;
  int fixedItems_ = 0;
  std::vector<VMdiView*> children_;
};

class VMdiView : public VWindow {
  V_CLASS(VMdiView);

  // A child window of the frame's client; shown at once, maximised when
  // asked.
  VMdiView(VMdiAppView* frame, const VString& title, bool maximised = false);
  ~VMdiView() override;
  int windowKind() const override { return 2; }
  QWidget* childParent() const override;
  // The client area inside the caption and the border.
  int clientWidth() const override;
  int clientHeight() const override;
  VMdiAppView* frame() const { return frame_; }
  // The place the child takes while it is not maximised; a maximised child
  // keeps filling the frame's client and takes the place once restored.
  void setNormalGeometry(int x, int y, int width, int height);

  void showMinimized();
  void showNormal();
  // Inverts the caption's active look, or with false gives it back.
  void flash(bool invert);
  bool isFlashed() const { return flashed_; }

  // The close box: asks the close query and, when it answers 0, deletes
  // the window object once the event has been handled. A child that must
  // stay open whatever its close query says refuses here.
  virtual void closeBox();
  // The child window itself took the focus, as the toolkit gives it to a
  // child activated with no control of its own that had it (the one that
  // had it was replaced meanwhile): the child may pass it to its part.
  virtual void focusedItself() {}

 private:
  // Hides the window for good, handing its maximised mode on.
  void leave();
  VMdiAppView* frame_;
  VMdiClient* client_;
  QWidget* inner_ = nullptr;
  bool flashed_ = false;
};
