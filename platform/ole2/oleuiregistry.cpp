// The registry calls of the OLE user interface: user types, icons, and the
// two ways an object changes kind (its storage converted, or its kind
// made as another). Treat-as entries last for the run, as the program
// never writes the system's registry.
#include <cstring>
#include <map>

#include "platform/ole2/olekinds.h"
#include "platform/ole2/oleui.h"

namespace {

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return guidBytes(a) < guidBytes(b); }
};

std::map<CLSID, CLSID, GuidLess>& treatAs() {
  static std::map<CLSID, CLSID, GuidLess> table;
  return table;
}

}  // namespace

HRESULT OleRegGetUserType(const CLSID& clsid, DWORD form, char** userType) {
  if (!userType) return E_INVALIDARG;
  *userType = nullptr;
  const OleKind* kind = oleKindOf(clsid);
  if (!kind) return REGDB_E_CLASSNOTREG;
  switch (form) {
    case USERCLASSTYPE_FULL:
      *userType = oleStrDup(kind->fullName);
      return S_OK;
    case USERCLASSTYPE_SHORT:
      *userType = oleStrDup(kind->shortName);
      return S_OK;
    case USERCLASSTYPE_APPNAME:
      // Every kind runs inside the program.
      *userType = oleStrDup("Konferra");
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

unsigned OleStdGetUserTypeOfClass(const CLSID& clsid, char* buffer, unsigned size, void*) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  const OleKind* kind = oleKindOf(clsid);
  if (!kind) return 0;
  std::size_t n = kind->fullName.size();
  if (n >= size) n = size - 1;
  // Never inside a UTF-8 sequence.
  while (n > 0 && n < kind->fullName.size() && (static_cast<unsigned char>(kind->fullName[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, kind->fullName.data(), n);
  buffer[n] = '\0';
  return static_cast<unsigned>(n);
}

char* OleGetIconOfClass(const CLSID& clsid) {
  const OleKind* kind = oleKindOf(clsid);
  return kind && !kind->iconName.empty() ? oleStrDup(kind->iconName) : nullptr;
}

void OleUIMetafilePictIconFree(char* icon) { OleStdFreeString(icon); }

HRESULT OleStdDoConvert(IStorage* storage, const CLSID& newClass) {
  if (!storage) return E_INVALIDARG;
  const OleKind* kind = oleKindOf(newClass);
  if (!kind) return REGDB_E_CLASSNOTREG;
  CLIPFORMAT format = 0;
  std::string oldType;
  // A storage without its format stream still converts.
  ReadFmtUserTypeStg(storage, &format, &oldType);
  if (HRESULT hr = WriteClassStg(storage, newClass); failed(hr)) return hr;
  return WriteFmtUserTypeStg(storage, format, kind->fullName.c_str());
}

HRESULT OleStdDoTreatAsClass(const char*, const CLSID& oldClass, const CLSID& newClass) {
  if (!oleKindOf(newClass)) return REGDB_E_CLASSNOTREG;
  if (oldClass == newClass) treatAs().erase(oldClass);
  else treatAs()[oldClass] = newClass;
  return S_OK;
}

CLSID oleTreatAsClass(const CLSID& clsid) {
  auto it = treatAs().find(clsid);
  return it == treatAs().end() ? clsid : it->second;
}

HRESULT OleStdSetIconInCache(IOleObject* object, const char* icon) {
  if (!object || !icon) return E_INVALIDARG;
  auto* cache = static_cast<IOleCache*>(OleStdQueryInterface(object, IID_IOleCache));
  if (!cache) return OLE_E_STATIC;
  FORMATETC format;
  format.dwAspect = DVASPECT_ICON;
  format.tymed = TYMED_MFPICT;
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.data = const_cast<char*>(icon);
  HRESULT hr = cache->SetData(&format, &medium, FALSE);
  cache->Release();
  return hr;
}
