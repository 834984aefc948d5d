// What every kind of object shares: one reference count over the object,
// data, view, persistence, cache and running interfaces; the advise sinks
// of the object, its data and its view; the presentation kept in the
// storage (a PNG of the content, the icon with its label) so that the
// object draws where its kind cannot run; the user types from the registry
// and the extent in HIMETRIC. The streams are described in doc/formats.md.
#pragma once

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/olekinds.h"

class OleObjectBase : public IOleObject,
                      public IDataObject,
                      public IViewObject2,
                      public IPersistStorage,
                      public IOleCache,
                      public IRunnableObject,
                      public IOleFileInit {
 public:
  explicit OleObjectBase(const CLSID& clsid);
  virtual ~OleObjectBase();
  OleObjectBase(const OleObjectBase&) = delete;
  OleObjectBase& operator=(const OleObjectBase&) = delete;

  // IUnknown, for every interface.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** out) override;
  HRESULT SetHostNames(const char* containerApp, const char* containerObject) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) override;
  HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT GetClipboardData(DWORD reserved, IDataObject** out) override;
  HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent, const RECT* position) override;
  HRESULT EnumVerbs(IEnumOLEVERB** out) override;
  HRESULT Update() override;
  HRESULT IsUpToDate() override;
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT GetUserType(DWORD form, char** userType) override;
  HRESULT SetExtent(DWORD aspect, const SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT Unadvise(DWORD connection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** out) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetColorScheme(void* palette) override;

  // IDataObject (SetData serves the cache too: an icon by resource name)
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override;

  // IViewObject2
  HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, VPort* target, VPort* port,
               const RECT* bounds, const RECT* windowBounds, void* continueFunction, DWORD continueArg) override;
  HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
  HRESULT Unfreeze(DWORD freeze) override;
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override;
  HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override;
  HRESULT GetExtent(DWORD aspect, LONG index, void* targetDevice, SIZEL* size) override;

  // IPersistStorage
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT SaveCompleted(IStorage* storage) override;
  HRESULT HandsOffStorage() override;

  // IOleCache
  HRESULT Cache(FORMATETC* format, DWORD advf, DWORD* connection) override;
  HRESULT Uncache(DWORD connection) override;
  HRESULT EnumCache(IEnumSTATDATA** out) override;
  HRESULT InitCache(IDataObject* data) override;

  // IRunnableObject
  HRESULT GetRunningClass(CLSID* clsid) override;
  HRESULT Run(IBindCtx* context) override;
  BOOL IsRunning() override { return running_; }
  HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) override;
  HRESULT SetContainedObject(BOOL contained) override;

  // IOleFileInit: kinds that hold a file override it.
  HRESULT InitFromFile(const char* path) override;

  const CLSID& clsid() const { return clsid_; }
  const OleKind* kind() const { return oleKindOf(clsid_); }
  IOleClientSite* clientSite() const { return site_; }
  // The extent in HIMETRIC as the container last set it, or the natural one.
  SIZEL contentExtent() const;

 protected:
  // What a kind adds: its own streams, its picture, its size and its verbs.
  virtual HRESULT loadContents(IStorage* storage) = 0;
  virtual HRESULT saveContents(IStorage* storage) = 0;
  // The content drawn at its natural size (for the cached presentation).
  virtual QImage renderContent() const = 0;
  // What renderContent draws as PNG bytes, when the kind holds them already
  // (a picture shown at its own size); empty to have the drawing encoded.
  virtual std::string renderedPng() const { return {}; }
  // The natural size in HIMETRIC.
  virtual SIZEL naturalExtent() const = 0;
  // Runs one of the kind's verbs (0..n), the parent window and rectangle as
  // DoVerb had them.
  virtual HRESULT runVerb(LONG verb, HWND parent, const RECT* position) = 0;
  // Draws the content live into the rectangle; false to draw the cached
  // presentation instead.
  virtual bool drawContent(VPort* port, const RECT& bounds) const;
  // The label under the icon: the short user type unless the kind knows
  // better (a package's file name).
  virtual std::string iconLabel() const;
  // The picture above the label: the kind's icon unless the kind knows
  // better (the desktop's icon for a package's type).
  virtual QImage iconPicture() const;
  // Told when the object closes (a kind ends what it started).
  virtual void closing() {}
  virtual HRESULT verbUnknown(LONG verb) { return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB; }

  // The content changed: marked dirty, the presentation drawn again, and
  // the sinks told of the data and the view.
  void contentChanged();
  // The sinks told that the object was saved.
  void notifySaved();
  void setRunning(bool running) { running_ = running; }
  // The storage the object was made in or loaded from (no reference added).
  IStorage* heldStorage() const { return storage_; }
  // The icon and its label as one picture.
  QImage iconWithLabel() const;
  bool contained() const { return contained_; }
  const std::string& containerObjectName() const { return containerObject_; }

 private:
  struct CacheEntry {
    DWORD connection;
    DWORD aspect;
  };
  bool cachesAspect(DWORD aspect) const;
  void renderPresentation();
  void redrawPresentation();
  void notifyViewChange(DWORD aspect);

  CLSID clsid_;
  ULONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  IStorage* storage_ = nullptr;
  IMoniker* moniker_ = nullptr;
  std::string containerApp_, containerObject_;
  bool dirty_ = false;
  bool running_ = false;
  bool contained_ = false;
  SIZEL extent_{-1, -1};
  std::map<DWORD, IAdviseSink*> objectSinks_, dataSinks_;
  DWORD nextConnection_ = 1;
  IAdviseSink* viewSink_ = nullptr;
  DWORD viewAspects_ = 0, viewAdvf_ = 0;
  std::vector<CacheEntry> cache_;
  DWORD nextCache_ = 1;
  // The presentation: the content's picture and the icon's, as stored.
  QImage presentation_, icon_;
  // The content's picture as PNG, kept so that it is encoded once.
  std::string presentationPng_;
  std::string iconResource_;
};

// Pixels at 96 dots per inch as HIMETRIC and back.
LONG himetricOfPixels(int pixels);
int pixelsOfHimetric(LONG himetric);

// A kind's factory for an object class with a default constructor.
template <class Object>
HRESULT makeOleObject(const IID& iid, void** out) {
  auto* object = new Object;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// A whole stream of the storage, written afresh or read; false when it
// cannot be (a missing stream reads as false).
bool writeOleStream(IStorage* storage, const char* name, const std::string& bytes);
bool readOleStream(IStorage* storage, const char* name, std::string* bytes);
// A picture as PNG bytes and back (a null image for bytes that are none).
std::string pngOf(const QImage& image);
QImage imageOfPng(const std::string& bytes);
// The kind's icon resource as a picture (a plain frame when it is missing).
QImage oleKindIcon(const std::string& resourceName);
