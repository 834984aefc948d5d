// The object base every kind builds on; see oleobjectbase.h.
#include "platform/ole2/kinds/oleobjectbase.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <algorithm>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/pictures/vport.h"
#include "resources/pictures.h"

namespace {

// Gives the object kinds their shared COM behaviour: reference counting, storage, cached pictures,
// verbs and notifications. An object gets its storage through InitNew or Load, which both refuse
// one that already holds a storage; Save then writes the kind's own streams through saveContents,
// followed by the cached presentation, icon and extent. Changes reach the container through
// contentChanged, which marks the object dirty, redraws the cached pictures and then calls the
// sinks. Draw lets the kind paint itself first and falls back on the cached presentation. The
// site, moniker, storage and sinks are counted references that the destructor releases.
constexpr const char* kPresentationStream = "Presentation";
constexpr const char* kIconStream = "Icon";
constexpr const char* kExtentStream = "Extent";
// The icon box: a 32-pixel icon over a label at most this wide.
constexpr int kIconLabelWidth = 80;
constexpr int kIconSize = 32;
constexpr HRESULT CACHE_S_SAMECACHE = hresult(0x00040172);
constexpr HRESULT DV_E_DVASPECT = hresult(0x8004006B);

template <class Element, const IID& Iid, class Interface>
class VectorEnum final : public OleCounted<Interface, Iid> {
 public:
  explicit VectorEnum(std::vector<Element> items, std::size_t at = 0) : items_(std::move(items)), at_(at) {}
  // Copies up to count items and moves the position on. With three items and the position at 2,
  // asking for 2 gives one item, a fetched count of 1 and S_FALSE; the second slot is left
  // unwritten.
  HRESULT Next(ULONG count, Element* elements, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && at_ < items_.size(); ++n) elements[n] = items_[at_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ = std::min(items_.size(), at_ + count);
    return at_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  // The clone has its own copy of the items and starts at the current position, so the two then
  // move independently.
  HRESULT Clone(Interface** out) override {
    if (!out) return E_POINTER;
    *out = new VectorEnum(items_, at_);
    return S_OK;
  }

 private:
  std::vector<Element> items_;
  std::size_t at_;
};

using StatEnum = VectorEnum<STATDATA, IID_IEnumSTATDATA, IEnumSTATDATA>;
using VerbEnum = VectorEnum<OLEVERB, IID_IEnumOLEVERB, IEnumOLEVERB>;

// Least significant byte first, whatever the machine's own order: a width of 5080 (0x13D8) becomes
// D8 13 00 00.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// Reads what put32 wrote. The caller must make sure that four bytes start at the given offset;
// Load does so by accepting an extent of exactly 8 bytes.
std::uint32_t get32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  // Without the step through unsigned char, a byte such as 0xD8 could be sign-extended to
  // 0xFFFFFFD8 and overwrite the higher bytes of the value.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// Stretches the picture to fill the bounds without keeping its proportions. A null picture or an
// empty or inverted rectangle draws nothing.
void drawScaled(VPort* port, const QImage& image, const RECT& bounds) {
  const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  if (image.isNull() || w <= 0 || h <= 0) return;
  QImage scaled =
      image.size() == QSize(w, h) ? image : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  port->drawImage(scaled, bounds.left, bounds.top);
}

}  // namespace

// HIMETRIC has 2540 units to the inch, and a pixel counts as 1/96 inch here. Adding half the
// divisor rounds sizes to the nearest unit: 32 pixels give (81280 + 48) / 96 = 847. The product is
// 64-bit so that large sizes do not overflow it.
LONG himetricOfPixels(int pixels) { return static_cast<LONG>((static_cast<std::int64_t>(pixels) * 2540 + 48) / 96); }

// The way back, rounded the same way: 847 gives (81312 + 1270) / 2540 = 32, so a pixel size
// survives the round trip.
int pixelsOfHimetric(LONG himetric) {
  return static_cast<int>((static_cast<std::int64_t>(himetric) * 96 + 1270) / 2540);
}

bool writeOleStream(IStorage* storage, const char* name, const std::string& bytes) {
  if (!storage) return false;
  IStream* stream = nullptr;
  // STGM_CREATE replaces a stream of the same name, so a shorter content leaves no tail of the
  // longer one before it.
  if (failed(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)))
    return false;
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream->Release();
  // A short write counts as a failure even when the stream reports success.
  return succeeded(hr) && written == bytes.size();
}

// Returns false when the stream cannot be opened and leaves the caller's bytes untouched in that
// case, which lets Load treat its picture and extent streams as optional.
bool readOleStream(IStorage* storage, const char* name, std::string* bytes) {
  if (!storage) return false;
  IStream* stream = nullptr;
  if (failed(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return false;
  STATSTG status;
  stream->Stat(&status, STATFLAG_NONAME);
  // The buffer takes the size the stream reports and is cut down after the read to what really
  // arrived.
  bytes->assign(static_cast<std::size_t>(status.cbSize), '\0');
  ULONG read = 0;
  HRESULT hr = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
  stream->Release();
  bytes->resize(read);
  return succeeded(hr);
}

// A null image gives an empty string, which Save also takes to mean that no encoded picture is at
// hand yet.
std::string pngOf(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Bytes that do not decode as PNG give a null image; callers test for that with isNull.
QImage imageOfPng(const std::string& bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
  return image;
}

QImage oleKindIcon(const std::string& resourceName) {
  if (const KPictureEntry* entry = kFindPicture(resourceName.c_str())) {
    QImage image;
    // A picture that is found but does not decode falls through to the drawn sheet, just like a
    // missing one.
    if (image.loadFromData(entry->data, static_cast<int>(entry->size))) return image;
  }
  // A plain sheet, so that an object always shows where it is.
  QImage sheet(kIconSize, kIconSize, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  // The one-pixel outline adds a column and a row, so the sheet covers columns 6 to 25 and rows 2
  // to 29 and sits centred in the 32-pixel square.
  painter.drawRect(6, 2, 19, 27);
  return sheet;
}

OleObjectBase::OleObjectBase(const CLSID& clsid) : clsid_(clsid) {}

OleObjectBase::~OleObjectBase() {
  OleStdRelease(site_);
  OleStdRelease(storage_);
  OleStdRelease(moniker_);
  OleStdRelease(viewSink_);
  for (auto& [connection, sink] : objectSinks_) sink->Release();
  for (auto& [connection, sink] : dataSinks_) sink->Release();
}

HRESULT OleObjectBase::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered through the IOleObject base each time. COM callers compare IUnknown
  // pointers to tell whether two interfaces belong to one object, so this choice must stay the
  // same.
  if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
  else if (iid == IID_IDataObject) *out = static_cast<IDataObject*>(this);
  else if (iid == IID_IViewObject || iid == IID_IViewObject2) *out = static_cast<IViewObject2*>(this);
  else if (iid == IID_IPersist || iid == IID_IPersistStorage) *out = static_cast<IPersistStorage*>(this);
  else if (iid == IID_IOleCache) *out = static_cast<IOleCache*>(this);
  else if (iid == IID_IRunnableObject) *out = static_cast<IRunnableObject*>(this);
  else if (iid == IID_IOleFileInit) *out = static_cast<IOleFileInit*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The caller owns this reference and must release it.
  AddRef();
  return S_OK;
}

ULONG OleObjectBase::Release() {
  if (--refs_ == 0) {
    delete this;
    // Returns a constant because no member may be read after the delete.
    return 0;
  }
  return refs_;
}

// --- IOleObject --------------------------------------------------------------

HRESULT OleObjectBase::SetClientSite(IOleClientSite* site) {
  // The new site is counted before the old one is released; setting the same site again could
  // otherwise drop its last reference.
  if (site) site->AddRef();
  OleStdRelease(site_);
  site_ = site;
  return S_OK;
}

HRESULT OleObjectBase::GetClientSite(IOleClientSite** out) {
  if (!out) return E_POINTER;
  *out = site_;
  if (site_) site_->AddRef();
  return S_OK;
}

HRESULT OleObjectBase::SetHostNames(const char* containerApp, const char* containerObject) {
  containerApp_ = containerApp ? containerApp : "";
  containerObject_ = containerObject ? containerObject : "";
  return S_OK;
}

HRESULT OleObjectBase::Close(DWORD saveOption) {
  // Keeps itself alive while the sinks it tells may let it go.
  AddRef();
  // Comes before the save, so a kind can still finish its editing and hand over its last changes
  // while the site is there to store them.
  closing();
  HRESULT hr = S_OK;
  // Nothing here can ask the user, so a prompted save is a save.
  if (dirty_ && site_ && saveOption != OLECLOSE_NOSAVE) hr = site_->SaveObject();
  running_ = false;
  // The loop runs over a copy because a sink may call Unadvise from OnClose, which would
  // invalidate an iterator into the member map. A failed save does not stop the closing; its
  // result is returned at the end.
  auto sinks = objectSinks_;
  for (auto& [connection, sink] : sinks) sink->OnClose();
  Release();
  return hr;
}

HRESULT OleObjectBase::SetMoniker(DWORD, IMoniker* moniker) {
  if (moniker) moniker->AddRef();
  OleStdRelease(moniker_);
  moniker_ = moniker;
  return S_OK;
}

HRESULT OleObjectBase::GetMoniker(DWORD assign, DWORD which, IMoniker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The site's answer takes precedence, even when it is a failure. The moniker given to SetMoniker
  // serves an object without a site.
  if (site_) return site_->GetMoniker(assign, which, out);
  if (!moniker_) return OLE_E_CANT_GETMONIKER;
  *out = moniker_;
  moniker_->AddRef();
  return S_OK;
}

HRESULT OleObjectBase::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT OleObjectBase::GetClipboardData(DWORD, IDataObject** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObjectBase::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, const RECT* position) {
  // A site passed with the verb replaces the stored one for good, not just for this call, and does
  // so even for the hide verb.
  if (site && site != site_) SetClientSite(site);
  const OleKind* own = kind();
  const LONG verbs = own ? static_cast<LONG>(own->verbs.size()) : 0;
  if (verb == OLEIVERB_HIDE) return S_OK;
  // Show and open run the primary verb; so does a verb the kind lacks,
  // which is told back to the caller.
  if (verb == OLEIVERB_SHOW || verb == OLEIVERB_OPEN || verb == OLEIVERB_PRIMARY) verb = 0;
  if (verb < 0 || verb >= verbs) {
    // For a kind with one verb, verb 5 arrives here. If verbUnknown gives a failure, that is
    // returned and nothing runs; if it gives a success code, verb 0 runs and the caller gets that
    // code, unless the run itself fails. A kind without verbs answers OLEOBJ_E_NOVERBS.
    HRESULT unknown = verbUnknown(verb);
    if (failed(unknown) || verbs == 0) return verbs == 0 ? OLEOBJ_E_NOVERBS : unknown;
    HRESULT hr = runVerb(0, parent, position);
    return failed(hr) ? hr : unknown;
  }
  return runVerb(verb, parent, position);
}

HRESULT OleObjectBase::EnumVerbs(IEnumOLEVERB** out) {
  if (!out) return E_POINTER;
  const OleKind* own = kind();
  if (!own || own->verbs.empty()) {
    *out = nullptr;
    return OLEOBJ_E_NOVERBS;
  }
  *out = new VerbEnum(own->verbs);
  return S_OK;
}

HRESULT OleObjectBase::Update() {
  redrawPresentation();
  return S_OK;
}

HRESULT OleObjectBase::IsUpToDate() { return S_OK; }

HRESULT OleObjectBase::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT OleObjectBase::GetUserType(DWORD form, char** userType) {
  if (!userType) return E_POINTER;
  *userType = nullptr;
  const OleKind* own = kind();
  if (!own) return REGDB_E_CLASSNOTREG;
  switch (form) {
    case USERCLASSTYPE_FULL:
      *userType = oleStrDup(own->fullName);
      break;
    case USERCLASSTYPE_SHORT:
      *userType = oleStrDup(own->shortName);
      break;
    case USERCLASSTYPE_APPNAME:
      *userType = oleStrDup("Konferra");
      break;
    default:
      return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT OleObjectBase::SetExtent(DWORD aspect, const SIZEL* size) {
  if (!size) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return E_FAIL;  // an icon keeps its own size
  if (size->cx <= 0 || size->cy == 0) return E_INVALIDARG;
  // A negative height is stored as its size: 5080 by -2540 becomes 5080 by 2540. A width must be
  // positive, since contentExtent takes a positive width as the sign that an extent was set.
  SIZEL next{size->cx, size->cy < 0 ? -size->cy : size->cy};
  // Setting the same size again must not make the object dirty, or it would be saved for nothing.
  if (next == extent_) return S_OK;
  extent_ = next;
  dirty_ = true;
  return S_OK;
}

HRESULT OleObjectBase::GetExtent(DWORD aspect, SIZEL* size) { return GetExtent(aspect, -1, nullptr, size); }

HRESULT OleObjectBase::Advise(IAdviseSink* sink, DWORD* connection) {
  if (!sink || !connection) return E_INVALIDARG;
  sink->AddRef();
  *connection = nextConnection_++;
  objectSinks_[*connection] = sink;
  return S_OK;
}

HRESULT OleObjectBase::Unadvise(DWORD connection) {
  auto it = objectSinks_.find(connection);
  if (it == objectSinks_.end()) return OLE_E_NOCONNECTION;
  IAdviseSink* sink = it->second;
  // The entry leaves the map before the sink is released, since releasing it can run the sink's
  // own code, which may call back into this object.
  objectSinks_.erase(it);
  sink->Release();
  return S_OK;
}

HRESULT OleObjectBase::EnumAdvise(IEnumSTATDATA** out) {
  if (!out) return E_POINTER;
  std::vector<STATDATA> entries;
  for (auto& [connection, sink] : objectSinks_) {
    // Only the connection number is filled in; the sink itself is not handed out.
    STATDATA entry;
    entry.dwConnection = connection;
    entries.push_back(entry);
  }
  *out = new StatEnum(std::move(entries));
  return S_OK;
}

HRESULT OleObjectBase::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = 0;
  return S_OK;
}

HRESULT OleObjectBase::SetColorScheme(void*) { return E_NOTIMPL; }

// --- IDataObject ---------------------------------------------------------------
// The data goes through the storage; only the notifications are offered.

HRESULT OleObjectBase::GetData(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT OleObjectBase::GetDataHere(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT OleObjectBase::QueryGetData(FORMATETC*) { return DV_E_FORMATETC; }

HRESULT OleObjectBase::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT OleObjectBase::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL) {
  if (!format || !medium) return E_INVALIDARG;
  // The cache's icon, named by its picture resource.
  if (format->dwAspect == DVASPECT_ICON && medium->tymed == TYMED_HGLOBAL && medium->data) {
    iconResource_ = static_cast<const char*>(medium->data);
    // The icon is rebuilt before the view sink is told, so a container that redraws on the notice
    // gets the new picture.
    icon_ = iconWithLabel();
    dirty_ = true;
    notifyViewChange(DVASPECT_ICON);
    return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT OleObjectBase::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObjectBase::DAdvise(FORMATETC*, DWORD, IAdviseSink* sink, DWORD* connection) {
  if (!sink || !connection) return E_INVALIDARG;
  sink->AddRef();
  *connection = nextConnection_++;
  dataSinks_[*connection] = sink;
  return S_OK;
}

HRESULT OleObjectBase::DUnadvise(DWORD connection) {
  auto it = dataSinks_.find(connection);
  if (it == dataSinks_.end()) return OLE_E_NOCONNECTION;
  IAdviseSink* sink = it->second;
  dataSinks_.erase(it);
  sink->Release();
  return S_OK;
}

HRESULT OleObjectBase::EnumDAdvise(IEnumSTATDATA** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// --- IViewObject2 --------------------------------------------------------------

HRESULT OleObjectBase::Draw(DWORD aspect, LONG, void*, void*, VPort*, VPort* port, const RECT* bounds, const RECT*,
                            void*, DWORD) {
  if (!port || !bounds) return E_INVALIDARG;
  if (aspect == DVASPECT_ICON) {
    // Built on first use and kept; Uncache clears it, and the next drawing then builds it again.
    if (icon_.isNull()) icon_ = iconWithLabel();
    drawScaled(port, icon_, *bounds);
    return S_OK;
  }
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // A kind that paints directly is drawn at the size of the bounds, whereas the cached
  // presentation is stretched to them. With neither available the caller gets OLE_E_BLANK.
  if (drawContent(port, *bounds)) return S_OK;
  if (presentation_.isNull()) return OLE_E_BLANK;
  drawScaled(port, presentation_, *bounds);
  return S_OK;
}

bool OleObjectBase::drawContent(VPort*, const RECT&) const { return false; }

HRESULT OleObjectBase::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
HRESULT OleObjectBase::Unfreeze(DWORD) { return OLE_E_NOCONNECTION; }

HRESULT OleObjectBase::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) {
  // There is one view sink at a time: a new one replaces the old, and null ends the notices.
  // Counting it first keeps it alive when the same sink is set again.
  if (sink) sink->AddRef();
  OleStdRelease(viewSink_);
  viewSink_ = sink;
  viewAspects_ = aspects;
  viewAdvf_ = advf;
  // With ADVF_PRIMEFIRST the sink is called once at registration, before anything has changed.
  if (sink && (advf & ADVF_PRIMEFIRST)) sink->OnViewChange(aspects, -1);
  return S_OK;
}

HRESULT OleObjectBase::GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) {
  if (aspects) *aspects = viewAspects_;
  if (advf) *advf = viewAdvf_;
  if (sink) {
    *sink = viewSink_;
    if (viewSink_) viewSink_->AddRef();
  }
  return S_OK;
}

HRESULT OleObjectBase::GetExtent(DWORD aspect, LONG, void*, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect == DVASPECT_ICON) {
    // The size comes from the same box that Draw paints, label included; a 32-pixel side is
    // reported as 847.
    QImage icon = icon_.isNull() ? iconWithLabel() : icon_;
    *size = {himetricOfPixels(icon.width()), himetricOfPixels(icon.height())};
    return S_OK;
  }
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = contentExtent();
  return S_OK;
}

SIZEL OleObjectBase::contentExtent() const { return extent_.cx > 0 ? extent_ : naturalExtent(); }

// --- IPersistStorage -------------------------------------------------------------

HRESULT OleObjectBase::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT OleObjectBase::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT OleObjectBase::InitNew(IStorage* storage) {
  if (!storage) return E_INVALIDARG;
  // An object is initialised or loaded into one storage; a second call is refused while that
  // storage is held.
  if (storage_) return E_UNEXPECTED;
  storage->AddRef();
  storage_ = storage;
  // A new object caches its content picture from the start. Nothing is rendered yet; Save does
  // that if no picture exists by then.
  cache_.push_back({nextCache_++, DVASPECT_CONTENT});
  // Makes Close ask the site to save a new object even if the user changed nothing.
  dirty_ = true;
  return S_OK;
}

HRESULT OleObjectBase::Load(IStorage* storage) {
  if (!storage) return E_INVALIDARG;
  if (storage_) return E_UNEXPECTED;
  // The kind's own streams are required, so a failure here ends the load. The streams read below
  // may be missing.
  if (HRESULT hr = loadContents(storage); failed(hr)) return hr;
  std::string bytes;
  // The stream's presence restores the cache entry, so Save writes it again. A picture that does
  // not decode stays null and is rendered anew by the next Save.
  if (readOleStream(storage, kPresentationStream, &bytes)) {
    presentation_ = imageOfPng(bytes);
    presentationPng_ = std::move(bytes);
    cache_.push_back({nextCache_++, DVASPECT_CONTENT});
  }
  // The buffer was moved from above; readOleStream assigns it afresh before it is used.
  if (readOleStream(storage, kIconStream, &bytes)) {
    icon_ = imageOfPng(bytes);
    cache_.push_back({nextCache_++, DVASPECT_ICON});
  }
  if (readOleStream(storage, kExtentStream, &bytes) && bytes.size() == 8)
    extent_ = {static_cast<LONG>(get32(bytes, 0)), static_cast<LONG>(get32(bytes, 4))};
  // The storage is held only after the contents have loaded, so a failed load does not make a
  // later InitNew or Load answer E_UNEXPECTED.
  storage->AddRef();
  storage_ = storage;
  dirty_ = false;
  return S_OK;
}

HRESULT OleObjectBase::Save(IStorage* storage, BOOL sameAsLoad) {
  // Null means the storage held since InitNew, Load or SaveCompleted. After HandsOffStorage there
  // is none, and the save fails with OLE_E_NOSTORAGE.
  if (!storage) storage = storage_;
  if (!storage) return OLE_E_NOSTORAGE;
  const OleKind* own = kind();
  if (HRESULT hr = WriteFmtUserTypeStg(storage, 0, own ? own->fullName.c_str() : ""); failed(hr)) return hr;
  if (HRESULT hr = saveContents(storage); failed(hr)) return hr;
  if (cachesAspect(DVASPECT_CONTENT)) {
    // The encoded PNG is kept beside the image, so an unchanged presentation is not encoded again
    // on each save. Rendering replaces both together, which keeps them in step.
    if (presentation_.isNull()) renderPresentation();
    if (presentationPng_.empty()) presentationPng_ = pngOf(presentation_);
    if (!writeOleStream(storage, kPresentationStream, presentationPng_)) return STG_E_WRITEFAULT;
  } else {
    // Removes the stream of an earlier save; Load would otherwise take it as a cached aspect and
    // bring the entry back.
    storage->DestroyElement(kPresentationStream);
  }
  if (cachesAspect(DVASPECT_ICON)) {
    if (icon_.isNull()) icon_ = iconWithLabel();
    if (!writeOleStream(storage, kIconStream, pngOf(icon_))) return STG_E_WRITEFAULT;
  } else {
    storage->DestroyElement(kIconStream);
  }
  // Written only when the container has set a size, as 8 bytes: width, then height. Without it the
  // loaded object uses its natural extent.
  if (extent_.cx > 0) {
    std::string bytes;
    put32(bytes, static_cast<std::uint32_t>(extent_.cx));
    put32(bytes, static_cast<std::uint32_t>(extent_.cy));
    if (!writeOleStream(storage, kExtentStream, bytes)) return STG_E_WRITEFAULT;
  }
  // A save into another storage leaves the object dirty, because its own storage still lacks the
  // changes.
  if (sameAsLoad) dirty_ = false;
  return S_OK;
}

HRESULT OleObjectBase::SaveCompleted(IStorage* storage) {
  // A storage given here becomes the one the object holds, and the object counts as saved in it.
  // Null keeps the current storage and the dirty mark, but the sinks still hear of the save.
  if (storage) {
    storage->AddRef();
    OleStdRelease(storage_);
    storage_ = storage;
    dirty_ = false;
  }
  notifySaved();
  return S_OK;
}

HRESULT OleObjectBase::HandsOffStorage() {
  // Lets go of the storage so that its owner can replace or close it; SaveCompleted gives the
  // object a storage again.
  OleStdRelease(storage_);
  return S_OK;
}

// --- IOleCache -------------------------------------------------------------------

HRESULT OleObjectBase::Cache(FORMATETC* format, DWORD, DWORD* connection) {
  if (!format) return E_INVALIDARG;
  if (format->dwAspect != DVASPECT_CONTENT && format->dwAspect != DVASPECT_ICON) return DV_E_DVASPECT;
  // There is at most one entry for an aspect. A repeated request gets the existing connection and
  // CACHE_S_SAMECACHE, a success code, so callers need not treat it as an error.
  for (const CacheEntry& entry : cache_) {
    if (entry.aspect == format->dwAspect) {
      if (connection) *connection = entry.connection;
      return CACHE_S_SAMECACHE;
    }
  }
  cache_.push_back({nextCache_++, format->dwAspect});
  if (connection) *connection = cache_.back().connection;
  // Filled at once: the kinds draw themselves here.
  if (format->dwAspect == DVASPECT_ICON) icon_ = iconWithLabel();
  else renderPresentation();
  dirty_ = true;
  return S_OK;
}

HRESULT OleObjectBase::Uncache(DWORD connection) {
  auto it = std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.connection == connection; });
  if (it == cache_.end()) return OLE_E_NOCONNECTION;
  // The content picture stays in memory, so Draw can still use it; the next Save removes its
  // stream.
  if (it->aspect == DVASPECT_ICON) icon_ = QImage();
  cache_.erase(it);
  dirty_ = true;
  return S_OK;
}

HRESULT OleObjectBase::EnumCache(IEnumSTATDATA** out) {
  if (!out) return E_POINTER;
  std::vector<STATDATA> entries;
  for (const CacheEntry& entry : cache_) {
    STATDATA data;
    data.formatetc.dwAspect = entry.aspect;
    data.formatetc.tymed = TYMED_MFPICT;
    data.dwConnection = entry.connection;
    entries.push_back(data);
  }
  *out = new StatEnum(std::move(entries));
  return S_OK;
}

HRESULT OleObjectBase::InitCache(IDataObject*) { return E_NOTIMPL; }

// --- IRunnableObject --------------------------------------------------------------

HRESULT OleObjectBase::GetRunningClass(CLSID* clsid) { return GetClassID(clsid); }

HRESULT OleObjectBase::Run(IBindCtx*) {
  running_ = true;
  return S_OK;
}

HRESULT OleObjectBase::LockRunning(BOOL, BOOL) { return S_OK; }

HRESULT OleObjectBase::SetContainedObject(BOOL contained) {
  contained_ = contained != FALSE;
  return S_OK;
}

HRESULT OleObjectBase::InitFromFile(const char*) { return E_NOTIMPL; }

// --- for the kinds ------------------------------------------------------------------

std::string OleObjectBase::iconLabel() const {
  const OleKind* own = kind();
  return own ? own->shortName : std::string();
}

QImage OleObjectBase::iconPicture() const {
  const OleKind* own = kind();
  return oleKindIcon(own ? own->iconName : std::string());
}

QImage OleObjectBase::iconWithLabel() const {
  // A resource name the program does not have leaves the kind's own icon.
  const bool chosen = !iconResource_.empty() && kFindPicture(iconResource_.c_str());
  QImage picture = chosen ? oleKindIcon(iconResource_) : iconPicture();
  // Larger pictures are shrunk to fit 32 by 32 with their proportions kept, so 64 by 32 becomes 32
  // by 16. Smaller ones keep their size and are centred.
  if (picture.width() > kIconSize || picture.height() > kIconSize)
    picture = picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QFont font = vDialogFont(nullptr);
  QFontMetrics metrics(font);
  QString label = metrics.elidedText(QString::fromStdString(iconLabel()), Qt::ElideMiddle, kIconLabelWidth);
  // The box is never narrower than the icon. A label of 50 pixels gives a box of 54, with a
  // 32-pixel icon starting at 11; a label of 20 gives 32.
  const int width = std::max(kIconSize, metrics.horizontalAdvance(label) + 4);
  QImage box(width, kIconSize + 2 + metrics.height(), QImage::Format_ARGB32);
  box.fill(Qt::white);
  QPainter painter(&box);
  painter.drawImage((width - picture.width()) / 2, (kIconSize - picture.height()) / 2, picture);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, kIconSize + 2, width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, label);
  return box;
}

bool OleObjectBase::cachesAspect(DWORD aspect) const {
  return std::any_of(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.aspect == aspect; });
}

void OleObjectBase::renderPresentation() {
  presentation_ = renderContent();
  presentationPng_ = renderedPng();
}

// Refreshes the aspects in the cache and no others, so an object with an empty cache renders
// nothing here.
void OleObjectBase::redrawPresentation() {
  if (cachesAspect(DVASPECT_CONTENT)) renderPresentation();
  if (cachesAspect(DVASPECT_ICON)) icon_ = iconWithLabel();
}

void OleObjectBase::notifyViewChange(DWORD aspect) {
  // The sink hears of a change when it asked for at least one of the aspects given; -1 stands for
  // the whole object.
  if (viewSink_ && (viewAspects_ & aspect)) viewSink_->OnViewChange(aspect, -1);
}

void OleObjectBase::contentChanged() {
  // A sink may release the last outside reference while it is being told. This extra one keeps the
  // object alive until the closing Release, after which no member may be touched.
  AddRef();
  dirty_ = true;
  // Comes before the notices, so a container that draws in answer to them finds the new pictures.
  redrawPresentation();
  FORMATETC format;
  STGMEDIUM medium;
  // Copies again, so that a sink can end its connection from inside the call without disturbing
  // the loops.
  auto objectSinks = objectSinks_;
  auto dataSinks = dataSinks_;
  // The container's site hears of data changes through its object advise.
  for (auto& [connection, sink] : objectSinks) sink->OnDataChange(&format, &medium);
  for (auto& [connection, sink] : dataSinks) sink->OnDataChange(&format, &medium);
  notifyViewChange(DVASPECT_CONTENT | DVASPECT_ICON);
  Release();
}

// Tells the object sinks but not the data sinks, and leaves the dirty mark as it is.
void OleObjectBase::notifySaved() {
  auto sinks = objectSinks_;
  for (auto& [connection, sink] : sinks) sink->OnSave();
}
