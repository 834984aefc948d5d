// VBitMap: the class library's bitmap, a device-dependent picture that a
// port can draw on and copy from. Inside it is a Qt image: RGB32 for a
// screen-compatible bitmap, 1 bit for a monochrome one, 8-bit indexed for a
// palette bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/pictures/vdisplay.h"

class QImage;
class VPort;

// What GetObject tells of a bitmap.
struct VBitmapInfo {
  std::int16_t type = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int16_t widthBytes = 0;  // bytes of a device row, even
  std::uint8_t planes = 1;
  std::uint8_t bitsPixel = 0;
};

class VBitMap : public VDisplay {
  V_CLASS(VBitMap);

  VBitMap();
  // The program's picture of that name; empty when there is none.
  explicit VBitMap(const char* resourceName);
  // Blank, compatible with the port's device (the screen without a port).
  VBitMap(int width, int height, VPort* port);
  // Blank; 1 bit when monochrome, else compatible with the screen.
  VBitMap(int width, int height, bool monochrome);
  ~VBitMap() override;
  VBitMap(const VBitMap&) = delete;
  VBitMap& operator=(const VBitMap&) = delete;

  // Size in pixels; 0 × 0 without a bitmap.
  virtual void getSize(int& width, int& height) const;
  // The memory device context a copier reads from: false without a bitmap.
  virtual bool openDC();
  virtual void closeDC();
  bool isDCOpen() const { return dcOpen_ > 0; }

  bool hasBitmap() const;
  // GetObject: false without a bitmap.
  bool getObject(VBitmapInfo& info) const;
  bool isMonochrome() const { return depth_ == 1; }
  // Frees the bitmap; the picture is empty afterwards.
  void freeBitmap();
  // Takes the other's bitmap; the other is left without one.
  void takeBitmap(VBitMap& other);

  // Replaces the picture by the program's picture of that name; false and
  // no picture when there is none.
  bool loadResource(const char* name);
  // Replaces the picture by an image file; false and no picture when the
  // file cannot be read.
  virtual bool loadFile(const std::string& path);

  // GetDIBits: the block begins with a header that names the size and bit
  // count; the colour table and the bits after it are filled from the
  // bitmap. False without a bitmap or when the block is too small.
  bool getDIBits(std::uint8_t* block, std::size_t size) const;
  // CreateDIBitmap: a bitmap compatible with the port (the screen without
  // one) made from a checked block; the old bitmap goes only on success.
  bool createDIBitmap(const std::uint8_t* block, std::size_t size, VPort* port);
  // CreateBitmapIndirect and SetBitmapBits: device rows, top row first.
  bool createIndirect(const VBitmapInfo& info, const std::uint8_t* bits, std::size_t count);

  QPaintDevice* beginPaint() override;
  void endPaint() override;
  const QPaintDevice* device() const override;

  // The pixels, for the platform's own drawing code; null without a bitmap.
  const QImage* image() const { return image_.get(); }
  void setImage(const QImage& image, int depth);
  int depth() const { return depth_; }

 private:
  std::unique_ptr<QImage> image_;
  std::unique_ptr<QImage> surface_;  // the painting copy of a 1- or 8-bit bitmap
  int depth_ = 0;                    // bits per pixel as GetObject reports them
  int dcOpen_ = 0;
  int painting_ = 0;
};

// The image of a checked block (RGB32), or a null image for a bad one.
QImage vDibToImage(const std::uint8_t* block, std::size_t size);
// A block with a 40-byte header of that bit count holding the image.
std::vector<std::uint8_t> vImageToDib(const QImage& image, std::uint16_t bitCount);
