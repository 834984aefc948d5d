// File link: the source file is named, not held. Update binds the file
// moniker (the file read as a Picture or a Package) and keeps what the
// source draws; Open hands the source itself to the desktop. A missing
// source answers the link errors, and the cached presentation still draws.
#include "platform/ole2/kinds/olefilelink.h"

#include <sys/stat.h>

#include <QImage>
#include <fstream>
#include <sstream>

#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/kinds/oleopener.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"

namespace {

constexpr const char* kSourceStream = "Source";
// The source's own picture is kept no larger than this on its longer side.
constexpr int kPresentationLimit = 1024;

bool sourceExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What the source draws at its natural size (limited), on white.
QImage pictureOf(IUnknown* source, SIZEL* extent) {
  auto* view = static_cast<IViewObject2*>(OleStdQueryInterface(source, IID_IViewObject2));
  if (!view) return {};
  QImage result;
  if (succeeded(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, extent))) {
    QSize size(std::max(1, pixelsOfHimetric(extent->cx)), std::max(1, pixelsOfHimetric(extent->cy)));
    if (std::max(size.width(), size.height()) > kPresentationLimit)
      size.scale(kPresentationLimit, kPresentationLimit, Qt::KeepAspectRatio);
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    VBitMap bitmap;
    bitmap.setImage(canvas, 24);
    VPort port(&bitmap);
    RECT bounds{0, 0, size.width(), size.height()};
    if (succeeded(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &port, &bounds, nullptr, nullptr, 0)))
      result = *bitmap.image();
  }
  view->Release();
  return result;
}

class FileLink final : public OleObjectBase, public IOleLink {
 public:
  FileLink() : OleObjectBase(CLSID_KonferraFileLink) {}
  ~FileLink() override {
    OleStdRelease(source_);
    OleStdRelease(moniker_);
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == IID_IOleLink) {
      *out = static_cast<IOleLink*>(this);
      AddRef();
      return S_OK;
    }
    return OleObjectBase::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return OleObjectBase::AddRef(); }
  ULONG Release() override { return OleObjectBase::Release(); }

  // IOleObject::Update and IOleLink::Update both read the source again.
  HRESULT Update() override { return Update(nullptr); }
  BOOL IsRunning() override { return source_ ? TRUE : FALSE; }

  HRESULT SetUpdateOptions(DWORD options) override {
    if (options != OLEUPDATE_ALWAYS && options != OLEUPDATE_ONCALL) return E_INVALIDARG;
    options_ = options;
    return S_OK;
  }
  HRESULT GetUpdateOptions(DWORD* options) override {
    if (!options) return E_POINTER;
    *options = options_;
    return S_OK;
  }
  HRESULT SetSourceMoniker(IMoniker* moniker, const CLSID&) override {
    if (!moniker) return E_INVALIDARG;
    char* name = nullptr;
    if (HRESULT hr = moniker->GetDisplayName(nullptr, nullptr, &name); failed(hr)) return hr;
    HRESULT hr = SetSourceDisplayName(name);
    OleStdFreeString(name);
    return hr;
  }
  HRESULT GetSourceMoniker(IMoniker** out) override {
    if (!out) return E_POINTER;
    *out = moniker_;
    if (!moniker_) return MK_E_UNAVAILABLE;
    moniker_->AddRef();
    return S_OK;
  }
  HRESULT SetSourceDisplayName(const char* name) override {
    IMoniker* moniker = nullptr;
    if (HRESULT hr = CreateFileMoniker(name, &moniker); failed(hr)) return hr;
    UnbindSource();
    OleStdRelease(moniker_);
    moniker_ = moniker;
    path_ = name;
    return S_OK;
  }
  HRESULT GetSourceDisplayName(char** name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (path_.empty()) return MK_E_UNAVAILABLE;
    *name = oleStrDup(path_);
    return S_OK;
  }
  HRESULT BindToSource(DWORD, IBindCtx*) override {
    if (source_) return S_OK;
    if (!moniker_) return MK_E_UNAVAILABLE;
    return BindMoniker(moniker_, 0, IID_IUnknown, reinterpret_cast<void**>(&source_));
  }
  // The source is a file read on demand: nothing else runs it, so there is
  // never a running source to connect to.
  HRESULT BindIfRunning() override { return source_ ? S_OK : S_FALSE; }
  HRESULT GetBoundSource(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = source_;
    if (!source_) return E_FAIL;
    source_->AddRef();
    return S_OK;
  }
  HRESULT UnbindSource() override {
    OleStdRelease(source_);
    return S_OK;
  }
  HRESULT Update(IBindCtx* context) override {
    UnbindSource();
    if (HRESULT hr = BindToSource(0, context); failed(hr)) return hr;
    SIZEL extent;
    QImage picture = pictureOf(source_, &extent);
    if (picture.isNull()) return CACHE_E_NOCACHE_UPDATED;
    picture_ = picture;
    sourceExtent_ = extent;
    contentChanged();
    return S_OK;
  }

 protected:
  HRESULT loadContents(IStorage* storage) override {
    std::string text;
    if (!readOleStream(storage, kSourceStream, &text)) return STG_E_FILENOTFOUND;
    std::istringstream lines(text);
    std::string path;
    std::getline(lines, path);
    lines >> sourceExtent_.cx >> sourceExtent_.cy;
    return SetSourceDisplayName(path.c_str());
  }
  HRESULT saveContents(IStorage* storage) override {
    std::ostringstream text;
    text << path_ << "\n" << sourceExtent_.cx << " " << sourceExtent_.cy << "\n";
    return writeOleStream(storage, kSourceStream, text.str()) ? S_OK : STG_E_WRITEFAULT;
  }
  // What the source drew when last read; once loaded, the cache draws it.
  QImage renderContent() const override { return picture_; }
  SIZEL naturalExtent() const override { return sourceExtent_.cx > 0 ? sourceExtent_ : SIZEL{2500, 2500}; }
  bool drawContent(VPort*, const RECT&) const override { return false; }
  HRESULT runVerb(LONG, HWND, const RECT*) override {
    if (!sourceExists(path_)) return OLE_E_CANT_BINDTOSOURCE;
    std::ifstream in(path_, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (oleDesktopWouldRun(path_, head)) return OLEKIND_E_WOULDRUN;
    return oleOpenWithDesktop(path_);
  }
  void closing() override { UnbindSource(); }

 private:
  std::string path_;
  IMoniker* moniker_ = nullptr;
  IUnknown* source_ = nullptr;
  DWORD options_ = OLEUPDATE_ALWAYS;
  SIZEL sourceExtent_{0, 0};
  QImage picture_;
};

}  // namespace

OleKind oleFileLinkKind() {
  OleKind kind;
  kind.clsid = CLSID_KonferraFileLink;
  kind.progId = "Konferra.FileLink";
  kind.fullName = "Konferra File Link";
  kind.shortName = "File Link";
  kind.verbs = {{0, "&Open", 0, OLEVERBATTRIB_ONCONTAINERMENU | OLEVERBATTRIB_NEVERDIRTIES}};
  kind.iconName = "olefilelink";
  kind.make = makeOleObject<FileLink>;
  return kind;
}

// The file read whole into an object of its own (a Picture or a Package) in
// a storage in memory.
HRESULT bindFileSource(const std::string& path, const IID& iid, void** out) {
  ILockBytes* bytes = nullptr;
  if (HRESULT hr = CreateILockBytesOnMemory(&bytes); failed(hr)) return hr;
  IStorage* storage = nullptr;
  HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
  bytes->Release();
  if (failed(hr)) return hr;
  hr = OleCreateFromFile(CLSID_NULL, path.c_str(), iid, OLERENDER_DRAW, nullptr, nullptr, storage, out);
  storage->Release();
  return hr;
}
