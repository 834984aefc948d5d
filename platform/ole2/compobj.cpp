// A storage's class (in its directory entry) and its "\1CompObj" stream:
// the class, user type and clipboard format, first in the ANSI form (UTF-8
// here), then the Unicode form.
#include <cstring>

#include "platform/ole2/detail/compoundfile.h"
#include "platform/ole2/olestorage.h"

namespace {

// The leading byte 1 is part of the stream's name, in octal escape.
constexpr const char* kCompObj = "\1CompObj";
constexpr std::uint32_t kUnicodeMarker = 0x71B239F4;

// Writes the lowest byte first whatever the machine's own order: 0x00000A03 becomes 03 0A 00 00.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// Moves the position on only when four bytes are there; on failure neither it nor the value is
// changed.
bool get32(const std::string& in, std::size_t& at, std::uint32_t& v) {
  if (at + 4 > in.size()) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 4;
  return true;
}

// No format is a single zero. Otherwise a marker says that a number follows, so format 3 is
// written as FF FF FF FF 03 00 00 00.
void putFormat(std::string& out, CLIPFORMAT format) {
  if (format == 0) {
    put32(out, 0);
  } else {
    put32(out, 0xFFFFFFFF);
    put32(out, format);
  }
}

bool getFormat(const std::string& in, std::size_t& at, CLIPFORMAT& format, bool wide) {
  std::uint32_t marker = 0;
  if (!get32(in, at, marker)) return false;
  format = 0;
  if (marker == 0) return true;
  if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE) {
    std::uint32_t value = 0;
    if (!get32(in, at, value)) return false;
    format = static_cast<CLIPFORMAT>(value);
    return true;
  }
  // A registered format by name: its number is not known here.
  std::size_t length = static_cast<std::size_t>(marker) * (wide ? 2 : 1);
  if (length > in.size() - at) return false;
  at += length;
  return true;
}

// The length counts the terminating zero, of which one is removed; a length of 0 is valid and
// gives an empty text.
bool getAnsi(const std::string& in, std::size_t& at, std::string& text) {
  std::uint32_t length = 0;
  if (!get32(in, at, length) || length > in.size() - at) return false;
  text.assign(in, at, length);
  at += length;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return true;
}

bool getWide(const std::string& in, std::size_t& at, std::string& text) {
  std::uint32_t length = 0;
  // The length counts 16-bit units. Dividing the bytes left, rather than doubling the length,
  // keeps a huge length from overflowing the test.
  if (!get32(in, at, length) || length > (in.size() - at) / 2) return false;
  std::u16string units;
  for (std::uint32_t i = 0; i < length; ++i) {
    units += static_cast<char16_t>(static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8);
    at += 2;
  }
  if (!units.empty() && units.back() == 0) units.pop_back();
  text = cfb::utf8Of(units);
  return true;
}

}  // namespace

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid) {
  if (!storage) return STG_E_INVALIDPOINTER;
  return storage->SetClass(clsid);
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (!storage || !clsid) return STG_E_INVALIDPOINTER;
  STATSTG status;
  // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free. On failure
  // the class handed back is CLSID_NULL, not left unset.
  HRESULT hr = storage->Stat(&status, STATFLAG_NONAME);
  *clsid = succeeded(hr) ? status.clsid : CLSID_NULL;
  return hr;
}

// The class comes from the storage itself, so WriteClassStg must be called first for the stream to
// carry the new one.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, const char* userType) {
  if (!storage) return STG_E_INVALIDPOINTER;
  CLSID clsid;
  if (HRESULT hr = ReadClassStg(storage, &clsid); failed(hr)) return hr;
  std::string type = userType ? userType : "";
  std::string out;
  put32(out, 0xFFFE0001);
  put32(out, 0x00000A03);
  put32(out, 0xFFFFFFFF);
  // Three numbers and these 16 bytes make the 28-byte header that ReadFmtUserTypeStg steps over.
  auto id = guidBytes(clsid);
  out.append(reinterpret_cast<const char*>(id.data()), 16);
  if (type.empty()) {
    put32(out, 0);
  } else {
    put32(out, static_cast<std::uint32_t>(type.size() + 1));
    out += type;
    out += '\0';
  }
  putFormat(out, format);
  put32(out, 0);  // no programmatic identifier
  put32(out, kUnicodeMarker);
  std::u16string units;
  cfb::nameUnits(type, units);
  if (units.empty()) {
    put32(out, 0);
  } else {
    // The count is in units and includes the terminator: "AB" gives 3, followed by the six bytes
    // 41 00 42 00 00 00.
    put32(out, static_cast<std::uint32_t>(units.size() + 1));
    for (char16_t u : units) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    out.append(2, '\0');
  }
  putFormat(out, format);
  put32(out, 0);

  IStream* stream = nullptr;
  // STGM_CREATE replaces a stream already there, so nothing of a longer old one remains behind the
  // new content.
  HRESULT hr = storage->CreateStream(kCompObj, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (failed(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(out.data(), static_cast<ULONG>(out.size()), &written);
  stream->Release();
  return hr;
}

HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, std::string* userType) {
  if (!storage) return STG_E_INVALIDPOINTER;
  IStream* stream = nullptr;
  HRESULT hr = storage->OpenStream(kCompObj, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (failed(hr)) return hr;
  STATSTG status;
  stream->Stat(&status, STATFLAG_NONAME);
  // At most 1 MiB is read, so a size claimed by a damaged file can't demand a huge buffer.
  std::string in(static_cast<std::size_t>(std::min<std::uint64_t>(status.cbSize, 1 << 20)), '\0');
  ULONG read = 0;
  hr = stream->Read(in.data(), static_cast<ULONG>(in.size()), &read);
  stream->Release();
  if (failed(hr)) return hr;
  in.resize(read);
  std::size_t at = 28;
  std::string type;
  CLIPFORMAT cf = 0;
  // The ANSI part is required, and a stream that ends within it is an invalid header.
  if (in.size() < at || !getAnsi(in, at, type) || !getFormat(in, at, cf, false)) return STG_E_INVALIDHEADER;
  std::string progId, wideType;
  std::uint32_t marker = 0;
  CLIPFORMAT wideFormat = 0;
  // The Unicode part is optional. Its type and format replace the ANSI ones only if everything up
  // to its format can be read; the identifier before the marker is read just to get past it.
  if (getAnsi(in, at, progId) && get32(in, at, marker) && marker == kUnicodeMarker && getWide(in, at, wideType) &&
      getFormat(in, at, wideFormat, true)) {
    type = wideType;
    cf = wideFormat;
  }
  // Either result may be null if not wanted, and neither is touched on failure.
  if (format) *format = cf;
  if (userType) *userType = type;
  return S_OK;
}
