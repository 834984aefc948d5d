// TBitMap: the program's picture. Besides the bitmap it keeps a
// device-independent copy (the DIB block), so a picture can be stored,
// drawn at the same physical size on any device, put on the clipboard and
// written to a .BMP file. Every picture of the program derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/core/vstring.h"

class VPort;

class TBitMap : public VBitMap {
  V_CLASS(TBitMap);

  TBitMap();
  // The program's bitmap resource of that name.
  explicit TBitMap(const char* resourceName);
  // Blank, compatible with the port's device.
  TBitMap(int width, int height, VPort* port);
  // Blank; monochrome when asked, else compatible with the screen.
  TBitMap(int width, int height, bool monochrome);
  // A copy of a DIB block (the block stays the caller's); a block that does
  // not check out gives an empty picture.
  explicit TBitMap(std::span<const std::uint8_t> dib);
  ~TBitMap() override;

  // Only from another TBitMap: its DIB copy when it has one, else its bitmap.
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;
  bool loadFile(const std::string& path) override;

  // Draws the DIB copy at (x, y) in display size; false without a device.
  virtual bool drawDIB(VPort* port, int x, int y);
  // The size on the port's device (the screen without a port): pictures are
  // taken to have 100 dots per inch.
  virtual void displaySize(VPort* port, int& width, int& height) const;
  // The file extension pictures of this class are written with.
  virtual std::unique_ptr<VString> fileType() const;
  // Writes a .BMP file; false for an empty picture or a failed write.
  virtual bool writeFile(const std::string& path);
  // The whole bitmap stretched into the box.
  virtual bool stretchDraw(VPort* port, int x, int y, int width, int height);

  // The DIB copy, built from the bitmap the first time; empty when the
  // picture is empty or building fails.
  std::span<const std::uint8_t> getDIB() const;
  std::uint32_t dibSize() const { return static_cast<std::uint32_t>(getDIB().size()); }
  bool hasDIB() const { return !dib_.empty(); }
  // Replaces the bitmap by one made from a block; false (and nothing
  // changed) for a null or bad block.
  bool createFromDIB(const std::uint8_t* dib, std::size_t size, VPort* port);
  // Draws into the box keeping the aspect ratio, centred on the free axis.
  bool drawFitted(VPort* port, int x, int y, int width, int height);

  // Text of subclasses (a resource name, a header text); not stored.
  VString& name() { return name_; }
  const VString& name() const { return name_; }

 protected:
  // Forgets the DIB copy and the bitmap.
  void makeEmpty();

 private:
  mutable std::vector<std::uint8_t> dib_;
  VString name_;
};
