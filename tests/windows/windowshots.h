// What the window tests share: pictures of windows as a person sees them
// (a dialog inside the frame and caption the desktop gives it), mouse
// events with the left button held, and waiting for a window to show.
#pragma once

// The program's headers first: Qt's keyword macros would clash with them.
#include "platform/views/kernel/vdialog.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <string>

#ifndef KONFERRA_SHOTS_DIR
#define KONFERRA_SHOTS_DIR "."
#endif

namespace windows_test {

inline QImage shot(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
inline QImage shot(VWindow& window) { return shot(window.widget()); }

// The client area inside a classic frame: a raised four-pixel border and
// the navy caption with the title, sized as the dialog counts its frame.
inline QImage framed(VDialog& dialog) {
  QImage client = shot(dialog);
  int b = VDialog::borderWidth(dialog.style()), c = VDialog::captionHeight(dialog.style());
  if (b == 0 && c == 0) return client;
  QImage out(client.width() + 2 * b, client.height() + 2 * b + c, QImage::Format_RGB32);
  out.fill(QColor(192, 192, 192));
  QPainter p(&out);
  p.setPen(Qt::white);
  p.drawLine(0, 0, out.width() - 2, 0);
  p.drawLine(0, 0, 0, out.height() - 2);
  p.setPen(Qt::black);
  p.drawLine(0, out.height() - 1, out.width() - 1, out.height() - 1);
  p.drawLine(out.width() - 1, 0, out.width() - 1, out.height() - 1);
  p.setPen(QColor(128, 128, 128));
  p.drawLine(1, out.height() - 2, out.width() - 2, out.height() - 2);
  p.drawLine(out.width() - 2, 1, out.width() - 2, out.height() - 2);
  if (c > 0) {
    QRect bar(b, b, client.width(), c - 1);
    p.fillRect(bar, QColor(0, 0, 128));
    // The system menu's box at the left of the caption.
    if (dialog.style() & VDialog::kSystemMenu) {
      QRect box(b, b, c - 1, c - 1);
      p.fillRect(box, QColor(192, 192, 192));
      p.fillRect(box.x() + 3, box.y() + box.height() / 2 - 1, box.width() - 6, 3, Qt::white);
      p.setPen(Qt::black);
      p.drawRect(box.x() + 3, box.y() + box.height() / 2 - 1, box.width() - 7, 2);
      bar.setLeft(box.right() + 1);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, dialog.widget()->windowTitle());
  }
  p.drawImage(b, b + c, client);
  return out;
}

// Saves the picture beside the tests under the name; true when written.
inline bool save(const QImage& image, const std::string& name) {
  return image.save(QString::fromStdString(std::string(KONFERRA_SHOTS_DIR) + "/" + name));
}

inline void showExposed(QWidget* widget) {
  widget->show();
  QApplication::setActiveWindow(widget->window());
  QVERIFY(QTest::qWaitForWindowExposed(widget));
  QVERIFY(QTest::qWaitForWindowActive(widget));
}

// Makes a shown dialog the active window, as a click on it would.
inline void activate(QWidget* dialog) {
  QApplication::setActiveWindow(dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

// A mouse event with the left button down (or, for a release, just let
// go), delivered as the window system would.
inline void mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

}  // namespace windows_test
