// TPort: a drawing port with the text measuring the program's views use.
#pragma once

#include <cstdint>

#include "platform/views/pictures/vport.h"

class TPort : public VPort {
  V_CLASS(TPort);

  // A port bound to no display: every operation answers 0.
  TPort() = default;
  // A port on a window, a bitmap or a printer.
  explicit TPort(VDisplay* display) : VPort(display) {}
  ~TPort() override;

  // A length below 0 measures up to the text's NUL.
  bool textExtent(const char* text, int length, int& width, int& height) const;
  // Draws at (x, y), the text's top left; the extent drawn, width in the
  // low word and height in the high word; 0 for a null text.
  std::uint32_t drawText(const char* text, int x, int y, int length);
  int ascent() const;
  int aveCharWidth() const;
  int overhang() const;
  // Height plus external leading.
  int lineHeight() const;
  // Lines up a pattern brush with the origin (for a background that must
  // stay in place while the view scrolls); solid and stock brushes stay.
  void setBrushOrigin(int x, int y);
};
