// OLE 1 streams: an embedded object in the public OLE 1 stream form, read
// and written through two callbacks of the caller's. The form is the
// object header (version, format 2 = embedded, the class's program
// identifier, empty topic and item), the native data (the object's whole
// storage as a compound file image) and the presentation part, which is
// written as "no presentation": the storage keeps the object's own
// pictures. The layout is in doc/formats.md.
#pragma once

#include "platform/ole2/olestorage.h"

struct OLESTREAM;

// The callbacks answer the count they read or wrote; any other answer
// (-1 for a read that got nothing) ends the conversion.
struct OLESTREAMVTBL {
  DWORD (*Get)(OLESTREAM* stream, void* buffer, DWORD count);
  DWORD (*Put)(OLESTREAM* stream, const void* buffer, DWORD count);
};

struct OLESTREAM {
  const OLESTREAMVTBL* lpstbl = nullptr;
};

constexpr HRESULT CONVERT10_E_OLESTREAM_GET = hresult(0x800401C0);
constexpr HRESULT CONVERT10_E_OLESTREAM_PUT = hresult(0x800401C1);
constexpr HRESULT CONVERT10_E_OLESTREAM_FMT = hresult(0x800401C2);
constexpr HRESULT CONVERT10_E_STG_FMT = hresult(0x800401C4);

// Writes the object of the storage (its class and everything below it).
// REGDB_E_CLASSNOTREG for a class that has no program identifier.
HRESULT OleConvertIStorageToOLESTREAM(IStorage* storage, OLESTREAM* stream);
// Reads one object into the storage, which the caller commits. Every
// length is checked against what the stream really gives: a short stream
// answers CONVERT10_E_OLESTREAM_GET, a damaged or foreign one
// CONVERT10_E_OLESTREAM_FMT; the storage may then hold part of the object.
// The target device is not used: the storage keeps its own pictures.
HRESULT OleConvertOLESTREAMToIStorage(OLESTREAM* stream, IStorage* storage, const void* targetDevice);
