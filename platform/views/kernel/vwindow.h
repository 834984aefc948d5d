// VWindow: the class library's window object over a Qt widget, and VView,
// a child view that paints itself.
#pragma once

#include "platform/views/kernel/vcanvas.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class QWidget;

// A position or size below 0 is a fraction of the reference size in
// twenty-thousandths: kFullSize is all of it, kFullSize / 2 half.
enum : int { kFullSize = -20000 };
int vDialogUnits(int value, int reference);
// A percentage as such a fraction: vPercent(23.83) is 23.83 % of the size.
constexpr int vPercent(double percent) { return -static_cast<int>(percent * 200 + 0.5); }

// Where a child window stands in its parent: pixels, or fractions of the
// parent's client area.
struct VFrame {
  int x = 0, y = 0, width = 0, height = 0;
};

class VWindow : public VObject {
  V_CLASS(VWindow);

  VWindow();
  ~VWindow() override;
  VWindow(const VWindow&) = delete;
  VWindow& operator=(const VWindow&) = delete;

  void show();
  void hide();
  bool isVisible() const;
  void move(int x, int y);
  void resize(int width, int height);
  void setGeometry(int x, int y, int width, int height);
  // The place and size as setGeometry takes them (a top-level window's
  // without its frame).
  void getGeometry(int& x, int& y, int& width, int& height) const;
  int x() const;
  int y() const;
  int width() const;
  int height() const;
  // The size of the area that the window's children share.
  virtual int clientWidth() const;
  virtual int clientHeight() const;
  void setTitle(const VString& text);
  VString title() const;
  void enable(bool on);
  bool isEnabled() const;
  void setFocus();
  // Whether this is the other window or one of its children, at any depth.
  bool isWithin(const VWindow& other) const;
  // The nearest window object above this one, or null.
  VWindow* parentWindow() const;
  // The window whose control takes the focus given to this one (null:
  // this one takes it).
  void setFocusProxy(VWindow* proxy);
  // Maximised and minimised.
  bool isZoomed() const;
  bool isIconic() const;
  // Asks for a repaint later; repaint paints at once.
  void update();
  void repaint();

  // The message hook: non-zero ends the handling of the event.
  virtual long systemMessage(const VEvent&) { return 0; }
  // The close question: 0 when the window may close now.
  virtual int closeQuery() { return 0; }
  // The new client size.
  virtual void resized(int, int) {}
  // 1 frame, 2 MDI child, 3 MDI client, 4 dialog, 0 any other window.
  virtual int windowKind() const { return 0; }

  // The window object of a widget or of the nearest parent that has one.
  static VWindow* fromWidget(QWidget* widget);
  static VWindow* ownerOf(QWidget* widget);
  QWidget* widget() const { return widget_; }
  // Where child windows go.
  virtual QWidget* childParent() const { return widget_; }
  // Places the window in its parent; fractions are of the parent's size.
  void setFrame(const VFrame& frame);

 protected:
  // Takes the widget; it is deleted with the window object.
  void attach(QWidget* widget);

 private:
  QWidget* widget_ = nullptr;
};

// Whether the input focus is in a one-line edit control; its selection
// is then said to be empty or not.
bool vFocusIsLineEdit(bool* selectionEmpty);
// The Edit menu's commands, as edit controls and editors take them.
enum class VEditCommand { cut, copy, paste, selectAll };
// Runs the command on the one-line edit control that holds the input
// focus, as the control itself would; false when the focus is in none.
bool vEditFocusLine(VEditCommand command);
// The program's window that holds the input focus, or null.
VWindow* vFocusWindow();

class VView : public VWindow {
  V_CLASS(VView);

  // A child view of the parent window (null: a top-level window).
  VView(VWindow* parent, int x, int y, int width, int height);
  VView();
  ~VView() override;

  void setBackground(VColorRef colour) { background_ = colour; }
  VColorRef background() const { return background_; }
  // The view paints all of itself, so nothing is erased before.
  virtual void paint(VCanvas& canvas);

 protected:
  void create(VWindow* parent, int x, int y, int width, int height);

 private:
  VColorRef background_ = vRgb(192, 192, 192);
};
