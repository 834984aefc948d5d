// The Qt widgets behind the window objects; only the class library's own
// sources include this.
#pragma once

#include <QWidget>

#include "platform/views/pictures/vdisplay.h"

class VView;

// The widget itself as a port's display, for the length of a paint event.
class VPaintDisplay : public VDisplay {
 public:
  explicit VPaintDisplay(QWidget* widget) : widget_(widget) {}
  QPaintDevice* beginPaint() override { return widget_; }
  const QPaintDevice* device() const override { return widget_; }

 private:
  QWidget* widget_;
};

// A plain widget that hands its paint and resize events to its view.
class VViewWidget : public QWidget {
 public:
  VViewWidget(VView* view, QWidget* parent);
  void forget() { view_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  VView* view_;
};
