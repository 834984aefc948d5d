// The component layer's ground: result codes, GUIDs, IUnknown and the
// records the storage interfaces pass. Everything runs inside the program,
// so only the names, values and meanings matter, not any binary layout.
#pragma once

#include <array>
#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = int;
using CLIPFORMAT = std::uint16_t;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr HRESULT hresult(std::uint32_t value) { return static_cast<HRESULT>(value); }
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

// The results the program meets, with their 16-bit OLE 2 values.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80000001);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x80000002);
constexpr HRESULT E_INVALIDARG = hresult(0x80000003);
constexpr HRESULT E_NOINTERFACE = hresult(0x80000004);
constexpr HRESULT E_POINTER = hresult(0x80000005);
constexpr HRESULT E_FAIL = hresult(0x80000008);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);

constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = hresult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = hresult(0x80030003);
constexpr HRESULT STG_E_ACCESSDENIED = hresult(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = hresult(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = hresult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = hresult(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = hresult(0x80030012);
constexpr HRESULT STG_E_SEEKERROR = hresult(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = hresult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = hresult(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = hresult(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = hresult(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = hresult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = hresult(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = hresult(0x80030070);
constexpr HRESULT STG_E_INVALIDHEADER = hresult(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = hresult(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = hresult(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = hresult(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = hresult(0x800300FF);
constexpr HRESULT STG_E_INUSE = hresult(0x80030100);
constexpr HRESULT STG_E_NOTCURRENT = hresult(0x80030101);
constexpr HRESULT STG_E_REVERTED = hresult(0x80030102);
constexpr HRESULT STG_E_CANTSAVE = hresult(0x80030103);
constexpr HRESULT STG_E_SHAREREQUIRED = hresult(0x80030106);

constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = hresult(0x80040003);
constexpr HRESULT OLE_E_NOCONNECTION = hresult(0x80040004);
constexpr HRESULT OLE_E_NOTRUNNING = hresult(0x80040005);
constexpr HRESULT OLE_E_BLANK = hresult(0x80040007);
constexpr HRESULT OLE_E_CLASSDIFF = hresult(0x80040008);
constexpr HRESULT OLE_E_CANT_GETMONIKER = hresult(0x80040009);
constexpr HRESULT OLE_E_CANT_BINDTOSOURCE = hresult(0x8004000A);
constexpr HRESULT OLE_E_STATIC = hresult(0x8004000B);
constexpr HRESULT OLE_E_PROMPTSAVECANCELLED = hresult(0x8004000C);
constexpr HRESULT OLE_E_INVALIDRECT = hresult(0x8004000D);
constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = hresult(0x80040010);
constexpr HRESULT OLE_E_NOSTORAGE = hresult(0x80040012);

constexpr HRESULT INPLACE_E_NOTUNDOABLE = hresult(0x800401A0);
constexpr HRESULT INPLACE_E_NOTOOLSPACE = hresult(0x800401A1);

constexpr HRESULT MK_E_CONNECTMANUALLY = hresult(0x800401E0);
constexpr HRESULT MK_E_UNAVAILABLE = hresult(0x800401E3);
constexpr HRESULT MK_E_SYNTAX = hresult(0x800401E4);
constexpr HRESULT MK_E_NOOBJECT = hresult(0x800401E5);
constexpr HRESULT MK_E_NOSTORAGE = hresult(0x800401ED);

constexpr HRESULT RPC_E_CALL_REJECTED = hresult(0x80010001);

// A globally unique id; two are the same only when all 16 bytes are.
struct GUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }

// The 16 bytes in their stored order (the first three fields little-endian).
std::array<std::uint8_t, 16> guidBytes(const GUID& id);
GUID guidFromBytes(const std::uint8_t* bytes);

constexpr GUID CLSID_NULL{};
// The interfaces' ids: the documented values of the interfaces the
// program names.
constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_ILockBytes{0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IEnumSTATSTG{0x0000000D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Our own: lock bytes that can make a group of writes whole or absent.
constexpr IID IID_ILockBytesBatch{0x6B6F6E66, 0x0001, 0x0001, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x01}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// QueryInterface of an object with one interface besides IUnknown.
template <class Interface>
HRESULT queryOnly(Interface* self, const IID& own, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == own) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// An object with one interface besides IUnknown, made with one reference
// and deleted when its count falls to nothing.
template <class Interface, const IID& Own>
class OleCounted : public Interface {
 public:
  virtual ~OleCounted() = default;
  HRESULT QueryInterface(const IID& iid, void** out) override { return queryOnly(this, Own, iid, out); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return refs_;
  }

 private:
  ULONG refs_ = 1;
};

// Times: 100-nanosecond steps since 1 January 1601.
struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
  friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

// The DOS date and time words (local time) as a FILETIME; false for a date
// the words cannot hold.
bool CoDosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime, FILETIME* time);
bool CoFileTimeToDosDateTime(const FILETIME* time, std::uint16_t* dosDate, std::uint16_t* dosTime);
// Now, as a FILETIME.
FILETIME coFileTimeNow();

// Calls Release on an interface pointer and clears it; the count left, as
// the program logs it.
template <class T>
ULONG OleStdRelease(T*& object) {
  if (!object) return 0;
  ULONG left = object->Release();
  object = nullptr;
  return left;
}
