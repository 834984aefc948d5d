// The OLE 1 stream form of an embedded object, written from and read into
// a storage; the native data goes through a compound file in memory.
#include "platform/ole2/oleconvert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ole2/oleclient.h"
#include "platform/ole2/oleprogid.h"

namespace {

constexpr std::uint32_t kOle1Version = 0x00000501;
constexpr std::uint32_t kFormatEmbedded = 2;
constexpr std::uint32_t kPresentationNone = 0;
constexpr std::uint32_t kPresentationNamed = 5;
// A class, topic or item name longer than this is a damaged length.
constexpr std::uint32_t kMaxName = 1024;
// Bytes are asked for piece by piece, so that a damaged length costs no
// more memory than the stream really holds.
constexpr std::uint32_t kPiece = 64 * 1024;

class Writer {
 public:
  explicit Writer(OLESTREAM* stream) : stream_(stream) {}

  bool bytes(const void* data, std::size_t count) {
    const auto* at = static_cast<const char*>(data);
    while (count > 0) {
      DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, kPiece));
      if (stream_->lpstbl->Put(stream_, at, piece) != piece) return false;
      at += piece;
      count -= piece;
    }
    return true;
  }
  bool u32(std::uint32_t value) {
    unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                           static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return bytes(le, 4);
  }
  // A length-prefixed string: its length with the terminating NUL, or 0
  // and nothing for an empty one.
  bool string(std::string_view text) {
    if (text.empty()) return u32(0);
    return u32(static_cast<std::uint32_t>(text.size() + 1)) && bytes(text.data(), text.size()) && bytes("", 1);
  }

 private:
  OLESTREAM* stream_;
};

class Reader {
 public:
  explicit Reader(OLESTREAM* stream) : stream_(stream) {}

  HRESULT bytes(std::size_t count, std::string& out) {
    out.clear();
    while (out.size() < count) {
      DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - out.size(), kPiece));
      std::size_t at = out.size();
      out.resize(at + piece);
      if (stream_->lpstbl->Get(stream_, out.data() + at, piece) != piece) return CONVERT10_E_OLESTREAM_GET;
    }
    return S_OK;
  }
  HRESULT u32(std::uint32_t& value) {
    std::string le;
    if (HRESULT hr = bytes(4, le); failed(hr)) return hr;
    value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(le[static_cast<std::size_t>(i)]);
    return S_OK;
  }
  // A length-prefixed string without its NUL; a string that is too long
  // or not terminated is a damaged stream.
  HRESULT string(std::string& out) {
    std::uint32_t length = 0;
    if (HRESULT hr = u32(length); failed(hr)) return hr;
    if (length > kMaxName) return CONVERT10_E_OLESTREAM_FMT;
    if (HRESULT hr = bytes(length, out); failed(hr)) return hr;
    if (length == 0) return S_OK;
    if (out.back() != '\0') return CONVERT10_E_OLESTREAM_FMT;
    out.resize(std::strlen(out.c_str()));
    return S_OK;
  }

 private:
  OLESTREAM* stream_;
};

bool usable(const OLESTREAM* stream) { return stream && stream->lpstbl && stream->lpstbl->Get && stream->lpstbl->Put; }

// The storage as a compound file image of its own.
HRESULT imageOf(IStorage* storage, std::string& image) {
  ILockBytes* bytes = nullptr;
  if (HRESULT hr = CreateILockBytesOnMemory(&bytes); failed(hr)) return hr;
  IStorage* copy = nullptr;
  HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &copy);
  if (succeeded(hr)) hr = storage->CopyTo(0, nullptr, nullptr, copy);
  if (succeeded(hr)) hr = copy->Commit(STGC_DEFAULT);
  if (copy) copy->Release();
  if (succeeded(hr)) image = memoryLockBytesContents(bytes);
  bytes->Release();
  return hr;
}

// Copies the object of a compound file image into the storage; anything
// but a whole, sound image is a damaged stream.
HRESULT copyImage(const std::string& image, IStorage* storage) {
  ILockBytes* bytes = nullptr;
  if (HRESULT hr = CreateILockBytesOnMemory(&bytes); failed(hr)) return hr;
  ULONG written = 0;
  HRESULT hr = bytes->WriteAt(0, image.data(), static_cast<ULONG>(image.size()), &written);
  if (succeeded(hr) && written != image.size()) hr = STG_E_WRITEFAULT;
  if (succeeded(hr) && StgIsStorageILockBytes(bytes) != S_OK) hr = CONVERT10_E_OLESTREAM_FMT;
  IStorage* source = nullptr;
  if (succeeded(hr) &&
      failed(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &source)))
    hr = CONVERT10_E_OLESTREAM_FMT;
  if (succeeded(hr)) hr = source->CopyTo(0, nullptr, nullptr, storage);
  if (source) source->Release();
  bytes->Release();
  return hr;
}

}  // namespace

HRESULT OleConvertIStorageToOLESTREAM(IStorage* storage, OLESTREAM* stream) {
  if (!storage || !usable(stream)) return E_INVALIDARG;
  CLSID clsid;
  if (failed(ReadClassStg(storage, &clsid))) return CONVERT10_E_STG_FMT;
  char* progId = nullptr;
  if (HRESULT hr = ProgIDFromCLSID(clsid, &progId); failed(hr)) return hr;
  const std::string className(progId);
  OleStdFreeString(progId);
  std::string image;
  if (HRESULT hr = imageOf(storage, image); failed(hr)) return hr;
  if (image.size() > 0xFFFFFFFFu) return STG_E_MEDIUMFULL;
  Writer out(stream);
  bool ok = out.u32(kOle1Version) && out.u32(kFormatEmbedded) && out.string(className) && out.string("") &&
            out.string("") && out.u32(static_cast<std::uint32_t>(image.size())) &&
            out.bytes(image.data(), image.size()) && out.u32(kOle1Version) && out.u32(kPresentationNone);
  return ok ? S_OK : CONVERT10_E_OLESTREAM_PUT;
}

HRESULT OleConvertOLESTREAMToIStorage(OLESTREAM* stream, IStorage* storage, const void*) {
  if (!storage || !usable(stream)) return E_INVALIDARG;
  Reader in(stream);
  std::uint32_t version = 0, format = 0, nativeSize = 0;
  std::string className, topic, item, native;
  // The version is any writer's own and tells nothing; only embedded
  // objects are ours to read (a link of OLE 1 names a file elsewhere).
  if (HRESULT hr = in.u32(version); failed(hr)) return hr;
  if (HRESULT hr = in.u32(format); failed(hr)) return hr;
  if (format != kFormatEmbedded) return CONVERT10_E_OLESTREAM_FMT;
  if (HRESULT hr = in.string(className); failed(hr)) return hr;
  if (className.empty()) return CONVERT10_E_OLESTREAM_FMT;
  if (HRESULT hr = in.string(topic); failed(hr)) return hr;
  if (HRESULT hr = in.string(item); failed(hr)) return hr;
  if (HRESULT hr = in.u32(nativeSize); failed(hr)) return hr;
  if (HRESULT hr = in.bytes(nativeSize, native); failed(hr)) return hr;
  // The presentation part must be there, but its picture is not needed:
  // the native storage holds the object's own.
  std::uint32_t presentation = 0;
  if (HRESULT hr = in.u32(version); failed(hr)) return hr;
  if (HRESULT hr = in.u32(presentation); failed(hr)) return hr;
  if (presentation == kPresentationNamed) {
    std::string presentationClass;
    if (HRESULT hr = in.string(presentationClass); failed(hr)) return hr;
  } else if (presentation != kPresentationNone) {
    return CONVERT10_E_OLESTREAM_FMT;
  }
  if (HRESULT hr = copyImage(native, storage); failed(hr)) return hr;
  // A storage that names no class of its own takes the header's.
  CLSID stored;
  CLSID named;
  if ((failed(ReadClassStg(storage, &stored)) || stored == CLSID_NULL) &&
      succeeded(CLSIDFromProgID(className.c_str(), &named)))
    return WriteClassStg(storage, named);
  return S_OK;
}
