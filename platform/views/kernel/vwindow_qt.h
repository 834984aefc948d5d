// The Qt widgets behind the window objects; only the class library's own
// sources include this.
#pragma once

#include <QWidget>

class VView;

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
