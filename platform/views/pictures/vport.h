// VPort: a drawing port on a window, a bitmap or a printer: the selected
// pen, brush and font, the raster mode, the text and background colours and
// the background mode, saved and restored as a whole, the device's
// resolution, text measuring and drawing, and the bit-block copier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/core/vobject.h"

class QImage;
class QPainter;
class VBitMap;
class VDisplay;

// Raster modes of pens, brushes and the copier.
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_COPYPEN = 13, R2_MERGEPEN = 15 };
// Block-copy operations.
enum : std::uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  DSTINVERT = 0x00550009,
};
// Stretch modes; only HALFTONE smooths.
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

// What GetDeviceCaps tells of a device.
struct VDeviceCaps {
  int logPixelsX = 96, logPixelsY = 96;  // logical dots per inch
  int horzRes = 1024, vertRes = 768;     // pixels
  int horzSize = 320, vertSize = 240;    // millimetres
};

struct VTextMetrics {
  int height = 0, ascent = 0, descent = 0, externalLeading = 0, aveCharWidth = 0, overhang = 0;
};

class VPort : public VObject {
  V_CLASS(VPort);

  VPort();
  explicit VPort(VDisplay* display);
  ~VPort() override;
  VPort(const VPort&) = delete;
  VPort& operator=(const VPort&) = delete;

  VDisplay* display() const { return display_; }
  // A device context: a display that has a device.
  bool hasDevice() const;
  // Begins drawing on the display; drawing without open draws through a
  // context made for the one call.
  bool open();
  void close();
  bool isOpen() const { return painter_ != nullptr; }

  VDeviceCaps deviceCaps() const;
  // The screen's, also when no application runs.
  static VDeviceCaps screenCaps();

  // Selecting a tool returns the one selected before; null selects the
  // default.
  VPen* pen(VPen* pen);
  VBrush* brush(VBrush* brush);
  VFont* font(VFont* font);
  VPen* pen() const { return state_.pen; }
  VBrush* brush() const { return state_.brush; }
  VFont* font() const { return state_.font; }
  int rasterOp(int mode);
  int rasterOp() const { return state_.rop; }
  bool opaque(bool on);
  bool isOpaque() const { return state_.opaque; }
  VColorRef textColour(VColorRef colour);
  VColorRef backColour(VColorRef colour);
  int stretchMode(int mode);
  int stretchMode() const { return state_.stretchMode; }
  void brushOrigin(int x, int y);

  // SaveDC / RestoreDC: the level saved; restore(-1) undoes the last save.
  int save();
  bool restore(int level = -1);

  bool textExtent(std::string_view text, int& width, int& height) const;
  bool textMetrics(VTextMetrics& metrics) const;
  bool drawText(int x, int y, std::string_view text);
  bool fillRect(int x, int y, int width, int height);
  bool invertRect(int x, int y, int width, int height);
  bool line(int x1, int y1, int x2, int y2);
  bool rectangle(int x, int y, int width, int height);

  // The copier: the whole bitmap at (x, y) with the operation the port's
  // raster mode stands for (copy, and, or).
  bool copyBitmap(const VBitMap& source, int x, int y);
  bool stretchBitmap(const VBitMap& source, int sx, int sy, int sw, int sh, int x, int y, int width, int height,
                     std::uint32_t rop);
  // StretchDIBits of a checked block; false for a bad block.
  bool stretchDIBits(int x, int y, int width, int height, int sx, int sy, int sw, int sh, const std::uint8_t* block,
                     std::size_t size, std::uint32_t rop);

  // The device rectangle: with the mapping on, logical (0, 0) is its
  // top-left corner and drawing is cut at its edges; with it off the port
  // draws in device pixels over the whole device.
  void setDeviceRect(int x, int y, int width, int height);
  bool mapping(bool on);
  // An empty clip region draws nothing (pages laid out, not printed) until
  // it is removed.
  void clipNothing(bool on);

  // An image with its transparency, as icons are drawn.
  bool drawImage(const QImage& image, int x, int y);

  // The copy operation a raster mode stands for.
  static std::uint32_t copierOp(int rasterMode);

 private:
  struct State {
    VPen* pen = nullptr;
    VBrush* brush = nullptr;
    VFont* font = nullptr;
    int rop = R2_COPYPEN;
    bool opaque = true;
    VColorRef text = 0;
    VColorRef back = 0x00FFFFFF;
    int stretchMode = BLACKONWHITE;
    int originX = 0, originY = 0;
  };
  class Scope;
  void apply(QPainter& painter) const;
  // Draws a part of the image scaled into the rectangle with a copy operation.
  bool drawScaled(const QImage& image, int sx, int sy, int sw, int sh, int x, int y, int width, int height,
                  std::uint32_t rop);
  // Sets one field of the state, applies it to an open painter and hands
  // back the old value.
  template <typename T>
  T exchangeState(T State::*field, T value) {
    T old = std::exchange(state_.*field, value);
    if (painter_) apply(*painter_);
    return old;
  }

  VDisplay* display_ = nullptr;
  // The painter while open: the port's own, or the one its display lends.
  QPainter* painter_ = nullptr;
  std::unique_ptr<QPainter> ownPainter_;
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  } deviceRect_;
  bool mapping_ = false;
  bool clipNothing_ = false;
  State state_;
  std::vector<State> saved_;
};
