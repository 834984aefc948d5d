// VClipBoard: moves objects between the program and the clipboard: text as
// a VString, any registered class as its archive image in the private
// object format, and the clipboard's pictures as TBitMap.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/pictures/vclipdata.h"
#include "platform/views/core/vobject.h"

struct VDeviceCaps;

class VClipBoard : public VObject {
  V_CLASS(VClipBoard);

  // Registers the private object format (the same number every time).
  VClipBoard();
  ~VClipBoard() override;

  // The private object format's number.
  static std::uint16_t objectFormat();

  // True when neither text nor the private object format is there.
  bool isEmpty() const;
  // A new object from the clipboard in that format (0: the private object
  // format), else its text as a VString, else null.
  std::unique_ptr<VObject> get(std::uint16_t format) const;
  // A VString goes as text, anything else as its archive image under the
  // format (0: the private object format). True when handed over.
  bool put(const VObject* object, std::uint32_t initialSize, bool emptyFirst, std::uint16_t format);
  // Whether pasting an object of that class would succeed.
  bool holds(const VClass& c) const;
  bool empty();
};

// The pixel size a metafile picture is played at on a device: 64 × 64
// unless its mapping mode and extents say otherwise; never below 1 or above
// what a picture may be.
void metafilePictureSize(const VMetaFilePict& picture, const VDeviceCaps& caps, int& width, int& height);
