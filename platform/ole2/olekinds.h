// The kinds of object the program can hold, in place of the servers a
// system registers: for each its class, names, verbs, what it converts to
// and its icon. OleLoad and the OleCreate calls make their objects; every
// object keeps a presentation in its storage, so that it draws where its
// kind cannot run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole2/oleprogid.h"
#include "platform/ole2/oleclient.h"

// Any file, kept whole with its name and MIME type.
constexpr CLSID CLSID_KonferraPackage{0x6B6F6E66, 0x0002, 0x0001, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x02}};
// PNG, JPEG, GIF, BMP or SVG bytes.
constexpr CLSID CLSID_KonferraPicture{0x6B6F6E66, 0x0002, 0x0002, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x02}};
// A whole file named by its absolute path.
constexpr CLSID CLSID_KonferraFileLink{0x6B6F6E66, 0x0002, 0x0003, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x02}};
// A short rich-text note, edited in place.
constexpr CLSID CLSID_KonferraNote{0x6B6F6E66, 0x0002, 0x0004, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x02}};

// A verb refused: the file is one the desktop would run (a desktop entry,
// a script, a program), never handed to it.
constexpr HRESULT OLEKIND_E_WOULDRUN = hresult(0x80040201);
// A verb that needs the desktop's opener found none to start.
constexpr HRESULT OLEKIND_E_NOOPENER = hresult(0x80040202);

struct OleKind {
  CLSID clsid;
  std::string progId;     // "Konferra.Note"
  std::string fullName;   // the full user type: "Konferra Note"
  std::string shortName;  // the short user type: "Note"
  std::vector<OLEVERB> verbs;
  // The kinds an object of this one may become or be activated as.
  std::vector<CLSID> convertsTo;
  // The bitmap resource its icon is drawn from.
  std::string iconName;
  // Offered as a new object by Insert Object (a link is made from a file).
  bool insertable = false;
  // Makes an empty object of the kind (one reference, the caller's): asked
  // for the interface, then initialised or loaded by the caller.
  std::function<HRESULT(const IID& iid, void** out)> make;
};

const std::vector<OleKind>& oleKinds();
const OleKind* oleKindOf(const CLSID& clsid);
const OleKind* oleKindOfProgId(std::string_view progId);
// Adds a kind (a kind of the same class is replaced); for kinds that live
// in other parts of the program, and for tests.
void addOleKind(OleKind kind);
