// Stand-ins for the windows around toolbars and dragged pictures in the
// toolbar tests: a host window with the callbacks a frame offers, a drop
// target registered as the comment editor, a picture view that drags its
// pictures, and a recorder of status texts.
#pragma once

// The program's headers first: Qt's keyword macros would clash with them.
#include "foundation/tapp.h"
#include "frame/toolbar/ttoolbar.h"
#include "tests/support/recordingapp.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <ostream>
#include <string>
#include <vector>

// Colours read in failure messages.
inline void PrintTo(const QColor& colour, std::ostream* out) { *out << colour.name().toStdString(); }

namespace toolbar_test {

using App = RecordingApp;

// A top-level window that owns toolbars and is their buttons' client.
class Host : public VView {
 public:
  explicit Host(int width = 400, int height = 300) : VView(nullptr, 0, 0, width, height) {}

  int accept(TMoveableGraphic* graphic) {
    accepted.push_back(graphic);
    return acceptAnswer;
  }
  void over(int x, int y) { overs.push_back(QPoint(x, y)); }
  void leave() { ++leaves; }
  int drop(TMoveableGraphic* graphic, int x, int y) {
    drops.push_back({graphic, QPoint(x, y)});
    return 1;
  }
  void released(TGraphicButton* button) { releases.push_back(button); }
  void pressed(TGraphicButton* button) { presses.push_back(button); }
  void resized(int width, int height) override { resizes.push_back(QSize(width, height)); }

  TToolbar::DropMethods methods() {
    TToolbar::DropMethods m;
    m.accept = std::bind_front(&Host::accept, this);
    m.over = std::bind_front(&Host::over, this);
    m.leave = std::bind_front(&Host::leave, this);
    m.drop = std::bind_front(&Host::drop, this);
    return m;
  }
  void showExposed() {
    show();
    widget()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget())) << "the host window never showed";
  }

  int acceptAnswer = 1;
  std::vector<TMoveableGraphic*> accepted;
  std::vector<QPoint> overs;
  int leaves = 0;
  struct Drop {
    TMoveableGraphic* graphic;
    QPoint at;
  };
  std::vector<Drop> drops;
  std::vector<TGraphicButton*> releases, presses;
  std::vector<QSize> resizes;
};

// What the comment editor offers dragged pictures, under the editor's
// class name.
class StandInEditor : public VMouseView, public TGraphicDropTarget {
  V_CLASS(StandInEditor);

  StandInEditor() = default;
  StandInEditor(VWindow* parent, int x, int y, int width, int height) : VMouseView(parent, x, y, width, height) {}
  int canAcceptGraphic(TMoveableGraphic*) override { return takes; }
  void graphicDragOver(int x, int y) override { overs.push_back(QPoint(x, y)); }
  void graphicDragLeave() override { ++ends; }
  int dropGraphic(TMoveableGraphic* graphic, int x, int y) override {
    drops.push_back({graphic, QPoint(x, y)});
    return 7;
  }

  int takes = 1;
  std::vector<QPoint> overs;
  int ends = 0;
  std::vector<Host::Drop> drops;
};

// A window that would take drops but is neither a toolbar nor an editor.
class Bystander : public VMouseView, public TGraphicDropTarget {
 public:
  Bystander(VWindow* parent, int x, int y, int width, int height) : VMouseView(parent, x, y, width, height) {}
  int canAcceptGraphic(TMoveableGraphic*) override {
    ++offers;
    return 1;
  }
  void graphicDragOver(int, int) override { ++offers; }
  void graphicDragLeave() override { ++offers; }
  int dropGraphic(TMoveableGraphic*, int, int) override { return ++offers; }
  int offers = 0;
};

// A picture view: a checkered background under its pictures, which the
// mouse drags; the client of its pictures.
class PictureView : public VMouseView {
 public:
  PictureView(VWindow* parent, int x, int y, int width, int height) : VMouseView(parent, x, y, width, height) {}

  static VColorRef backgroundAt(int x, int y) { return ((x / 8 + y / 8) % 2) ? vRgb(0, 0, 255) : vRgb(255, 255, 0); }
  // The scene under the area, into the picture.
  void redraw(TBitMap* into, const VRectangle& area, int) {
    paintScene(into, area.left(), area.top(), area.width(), area.height(), area.left(), area.top());
  }
  void dropped(TMoveableGraphic* graphic) { drops.push_back(graphic); }
  void drawn(TMoveableGraphic* graphic) { drawnWithout.push_back(graphic); }

  void paintArea(VPort& port, int x, int y, int width, int height) override {
    paintScene(port.display(), x, y, width, height, 0, 0);
  }
  void mouseDown(int x, int y) override {
    for (TMoveableGraphic* g : graphics)
      if (g->contains(x, y)) {
        active = g;
        g->startDrag(x, y);
        return;
      }
  }
  void mouseMove(int x, int y) override {
    if (active) active->dragTo(x, y, 0, 0, redrawMethod);
  }
  void mouseUp(int x, int y) override {
    if (active) active->endDrag(x, y);
    active = nullptr;
  }

  std::vector<TMoveableGraphic*> graphics;
  TMoveableGraphic* active = nullptr;
  TMoveableGraphic::RedrawMethod redrawMethod = std::bind_front(&PictureView::redraw, this);
  std::vector<TMoveableGraphic*> drops, drawnWithout;

 private:
  // The scene's rectangle at (x, y) onto the display, whose (0, 0) is the
  // scene's (left, top).
  void paintScene(VDisplay* display, int x, int y, int width, int height, int left, int top) {
    {
      VPort port(display);
      for (int cy = y - y % 8; cy < y + height; cy += 8) {
        for (int cx = x - x % 8; cx < x + width; cx += 8) {
          vFillBox(port, cx - left, cy - top, 8, 8, backgroundAt(cx, cy));
        }
      }
    }
    for (TMoveableGraphic* g : graphics) g->draw(display, left, top);
  }
};

// A solid picture.
inline std::unique_ptr<TBitMap> solid(int width, int height, VColorRef colour) {
  auto picture = std::make_unique<TBitMap>(width, height, false);
  VPort port(picture.get());
  vFillBox(port, 0, 0, width, height, colour);
  return picture;
}

inline QColor qColour(VColorRef c) { return QColor(vRed(c), vGreen(c), vBlue(c)); }

inline QImage shot(VWindow& window) { return window.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace toolbar_test
