// What the library calls need of the kinds built into this layer: their
// registry entries, and the object a file moniker binds to.
#pragma once

#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"

// The kinds this layer implements, in the order Insert Object lists them.
std::vector<OleKind> builtinOleKinds();

// The running object for a whole file (what a file moniker names); the
// file is known to exist.
HRESULT bindFileSource(const std::string& path, const IID& iid, void** out);

// How the library hands a new object the file it is to hold: the file's
// bytes, name and type are copied in (the object's storage is already
// initialised).
class IOleFileInit : public IUnknown {
 public:
  virtual HRESULT InitFromFile(const char* path) = 0;

 protected:
  ~IOleFileInit() = default;
};
constexpr IID IID_IOleFileInit{0x6B6F6E66, 0x0001, 0x0002, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x01}};

// Whether the file's content is a picture the Picture kind draws (PNG,
// JPEG, GIF, BMP or SVG), whatever its name says.
bool isPictureFile(const std::string& path);
