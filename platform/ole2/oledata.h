// Data from other programs: data objects over the desktop's MIME data (the
// clipboard's and a drop's), the media their data travel in, the library
// calls that make objects from data, and the OLE user interface's data
// helpers.
//
// What a data object offers, from its MIME data:
//   text/plain                 CF_TEXT (UTF-8, NUL-terminated block)
//   a raster image             CF_DIB (a block) and CF_BITMAP (a picture)
//   image/svg+xml              CF_METAFILEPICT (the SVG with its frame)
//   a registered format's type that format's bytes as they are
//   local files (text/uri-list) "FileName", "Embedded Object", "Embed
//                              Source", "Link Source" and "Object
//                              Descriptor"; nothing else is offered then,
//                              since the text and pictures such an offer
//                              carries only stand for the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole2/oleclient.h"
#include "platform/views/pictures/vclipdata.h"

class QMimeData;
class VBitMap;

constexpr HRESULT OLE_S_STATIC = hresult(0x00040001);
constexpr HRESULT DV_E_TYMED = hresult(0x80040069);
constexpr HRESULT DV_E_DVASPECT = hresult(0x8004006B);

// --- media ------------------------------------------------------------------------
// A medium of GetData owns what it carries until ReleaseStgMedium:
//   TYMED_HGLOBAL  an OleMemory block
//   TYMED_MFPICT   an OleMetaFilePict
//   TYMED_GDI      a VBitMap, a copy of the offered picture

struct OleMemory {
  std::vector<std::uint8_t> bytes;
};
struct OleMetaFilePict {
  VMetaFilePict frame;
  std::string svg;
};

STGMEDIUM oleMemoryMedium(std::vector<std::uint8_t> bytes);
// The block of a TYMED_HGLOBAL medium, or null.
const OleMemory* oleMemoryOf(const STGMEDIUM& medium);
const OleMetaFilePict* oleMetaFilePictOf(const STGMEDIUM& medium);
VBitMap* oleBitmapOf(const STGMEDIUM& medium);
// Frees what the medium carries and clears it.
void ReleaseStgMedium(STGMEDIUM* medium);

// The "Object Descriptor" block: size, class id, draw aspect, extent,
// position, status and the offsets of two names, the object's full type
// and its source, which follow as NUL-ended texts; 52 bytes before them.
constexpr std::size_t kObjectDescriptorSize = 52;
constexpr std::size_t kObjectDescriptorAspectOffset = 20;
constexpr std::size_t kObjectDescriptorTypeOffset = 44;
constexpr std::size_t kObjectDescriptorSourceOffset = 48;

// --- data objects -------------------------------------------------------------------

// A data object over MIME data that outlive it, or that the caller forgets
// with oleForgetMimeData before they go (one reference, the caller's).
IDataObject* oleDataObjectOnMime(const QMimeData* data);
// Afterwards the data object offers nothing.
void oleForgetMimeData(IDataObject* data);
// The clipboard's data as they are at each call; E_FAIL without a desktop.
HRESULT OleGetClipboard(IDataObject** out);

// The files a data object offers, in order; empty for any other data.
std::vector<std::string> oleOfferedFiles(IDataObject* data);
// One data object per file offered, in order, each offering that file
// alone (one reference each, the caller's); a data object that offers
// fewer than two files is the only one (a reference added).
std::vector<IDataObject*> oleSplitFiles(IDataObject* data);

// --- making objects ---------------------------------------------------------------

// S_OK when an object can be embedded from the data, OLE_S_STATIC when only
// a picture can, S_FALSE otherwise.
HRESULT OleQueryCreateFromData(IDataObject* data);
// S_OK when a link can be made to the data, S_FALSE otherwise.
HRESULT OleQueryLinkFromData(IDataObject* data);
// An object holding a copy of the first file offered (OleCreateFromFile),
// or a link to it (OleCreateLinkToFile); DV_E_FORMATETC without a file.
HRESULT OleCreateFromData(IDataObject* data, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                          IStorage* storage, void** out);
HRESULT OleCreateLinkFromData(IDataObject* data, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                              IStorage* storage, void** out);

// --- the OLE user interface's helpers ---------------------------------------------

// The index of the first entry the data offer (QueryGetData), -1 for none.
int OleStdGetPriorityClipboardFormat(IDataObject* data, const OLEUIPASTEENTRY* entries, int count);
// The data of a format and aspect in whatever medium it travels; the
// caller releases the medium.
HRESULT OleStdGetData(IDataObject* data, CLIPFORMAT format, void* targetDevice, DWORD aspect, STGMEDIUM* medium);
// The full type and the source the data's object descriptor names; false
// when the data offers none.
bool OleStdReadObjectDescriptor(IDataObject* data, std::string* fullType, std::string* source);
