// An embedded object for the client-site and object-item tests: one object
// with every interface a site asks for (object, view, persistence, cache,
// link, in-place, running), counting its references, recording its calls
// and answering the results a test chooses. Its kind is added to the
// layer's kinds, so that OleLoad makes one from a storage that names it;
// it keeps a line of text in its storage's "Contents" stream.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"
#include "platform/views/kernel/vcanvas.h"
#include "platform/views/pictures/vport.h"

// Gives client-site code an object whose answers a test has fixed. The test fills the shared
// settings and registers the kind; when a storage naming the class is loaded, the factory copies
// those settings into a new object and lists it for the test to find. Many of the object's methods
// then go through one helper that records the call by name and looks up the chosen result, while
// others record without a choice or answer a constant. The object holds counted references to its
// site and storage; two small enumerators with counts of their own hand out its verbs and its
// cache entry.
constexpr CLSID CLSID_FakeObject{0x6B6F6E66, 0x7E57, 0x0001, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x7E}};

// What an object answers: the results of its methods (S_OK for any not
// named), its extent, names and contents.
struct FakeSettings {
  // These two decide which interfaces QueryInterface admits: link opens IOleLink, inPlace opens
  // both in-place interfaces and also lets DoVerb activate the object in its site.
  bool link = false, inPlace = false;
  DWORD cacheAspect = DVASPECT_CONTENT;
  bool noCache = false;
  // Keys must match the recorded string exactly, so a verb needs "DoVerb -1" and a user type
  // "GetUserType full" or "GetUserType short". A method that does not go through result() ignores
  // its entry here.
  std::map<std::string, HRESULT> results;
  SIZEL extent{2500, 2500};
  std::string userType = "Fake Document";
  std::string sourceName;
  std::string contents;
  VColorRef colour = vRgb(0, 128, 128);
  bool running = true;
  bool translates = true;
  // The verbs it enumerates, in order; none answers OLEOBJ_E_NOVERBS.
  std::vector<OLEVERB> verbs;
};

// The verbs one at a time, as an object hands them out.
class FakeVerbs final : public IEnumOLEVERB {
 public:
  explicit FakeVerbs(std::vector<OLEVERB> verbs) : verbs_(std::move(verbs)) {}
  virtual ~FakeVerbs() = default;
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IEnumOLEVERB*>(this), IID_IEnumOLEVERB, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }
  HRESULT Next(ULONG count, OLEVERB* out, ULONG* fetched) override {
    ULONG n = 0;
    // Hands out as many as remain: with three verbs, Next(2) gives two and S_OK, and the following
    // Next(2) gives one and S_FALSE.
    for (; n < count && at_ < verbs_.size(); ++n) out[n] = verbs_[at_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumOLEVERB** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::vector<OLEVERB> verbs_;
  std::size_t at_ = 0;
  // Starts at one: the reference that EnumVerbs gives its caller, whose Release then deletes the
  // enumerator.
  ULONG refs_ = 1;
};

// Taking the settings as a public base lets a test change an answer on a living object, not just
// before it is made. It must be created with new, since the last Release deletes it.
class FakeObject final : public FakeSettings,
                         public IOleObject,
                         public IViewObject2,
                         public IPersistStorage,
                         public IOleCache,
                         public IOleLink,
                         public IOleInPlaceObject,
                         public IOleInPlaceActiveObject,
                         public IRunnableObject {
 public:
  // What the next object made by the kind answers (a test sets it before
  // loading), and every object made since, in order.
  static FakeSettings& pattern() {
    static FakeSettings p;
    return p;
  }
  static std::vector<FakeObject*>& made() {
    // Plain pointers without references: Release takes an object out of the list as it dies, so
    // what remains here is alive.
    static std::vector<FakeObject*> all;
    return all;
  }
  static void addKind() {
    OleKind kind;
    kind.clsid = CLSID_FakeObject;
    kind.progId = "Konferra.Fake";
    kind.fullName = "Fake Document";
    kind.shortName = "Fake";
    kind.make = [](const IID& iid, void** out) {
      // The object starts with one reference; a successful QueryInterface makes it two and the
      // Release below brings it back to one, the caller's. If the interface is refused, that
      // Release drops the count to zero, and the object leaves made() and deletes itself.
      auto* object = new FakeObject(pattern());
      made().push_back(object);
      HRESULT hr = object->QueryInterface(iid, out);
      object->Release();
      return hr;
    };
    addOleKind(kind);
  }

  FakeObject() = default;
  explicit FakeObject(const FakeSettings& settings) : FakeSettings(settings) {}
  // A copy would share the site and storage pointers without references of its own and release
  // them a second time.
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  // The calls made, by method name (a verb as "DoVerb -1").
  std::vector<std::string> calls;
  ULONG refs = 1;
  // A counted reference, like storage; both are given back when the object dies or the pointer is
  // replaced.
  IOleClientSite* site = nullptr;
  IAdviseSink* sink = nullptr;
  IStorage* storage = nullptr;

  // Records the call first, so one that is told to fail is counted as well.
  HRESULT result(const std::string& method) {
    calls.push_back(method);
    auto it = results.find(method);
    return it == results.end() ? S_OK : it->second;
  }
  // Compares whole strings: "DoVerb" does not count "DoVerb -1", nor "SetClientSite" a
  // "SetClientSite null".
  int count(const std::string& method) const {
    int n = 0;
    for (const std::string& c : calls) n += c == method;
    return n;
  }

  // IUnknown
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is a base of every interface here, so the cast has to name one path; going through
    // IOleObject each time gives the same identity pointer, which COM requires.
    if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IViewObject || iid == IID_IViewObject2) *out = static_cast<IViewObject2*>(this);
    else if (iid == IID_IPersistStorage || iid == IID_IPersist) *out = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IOleCache && !noCache) *out = static_cast<IOleCache*>(this);
    else if (iid == IID_IOleLink && link) *out = static_cast<IOleLink*>(this);
    else if (iid == IID_IOleInPlaceObject && inPlace) *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleInPlaceActiveObject && inPlace) *out = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IRunnableObject) *out = static_cast<IRunnableObject*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is copied because the member is gone once the object has deleted itself.
    ULONG left = --refs;
    if (left == 0) {
      if (site) site->Release();
      if (storage) storage->Release();
      std::erase(made(), this);
      delete this;
    }
    return left;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* s) override {
    calls.push_back(s ? "SetClientSite" : "SetClientSite null");
    // The new site is counted before the old one is released, so that setting the same site again
    // cannot drop its last reference.
    if (s) s->AddRef();
    if (site) site->Release();
    site = s;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** out) override {
    *out = site;
    if (site) site->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(const char*, const char*) override { return result("SetHostNames"); }
  HRESULT Close(DWORD) override { return result("Close"); }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return result("SetMoniker"); }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    HRESULT hr = result("GetMoniker");
    // A success from the table still ends as MK_E_NOOBJECT: there is no moniker to give, so the
    // caller sees a failure either way.
    return failed(hr) ? hr : MK_E_NOOBJECT;
  }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DoVerb(LONG verb, MSG*, IOleClientSite* s, LONG, HWND, const RECT* position) override {
    // Noted before the result is looked up, so a verb that fails leaves its position too.
    if (position) lastPosition = *position;
    HRESULT hr = result("DoVerb " + std::to_string(verb));
    // Activation needs a verb that succeeded, an object set up for in-place use, and a site passed
    // with the call; the stored site is not consulted. Hiding must not activate.
    if (succeeded(hr) && inPlace && verb != OLEIVERB_HIDE && s) {
      IOleInPlaceSite* placeSite = nullptr;
      if (succeeded(s->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&placeSite)))) {
        // Compared with S_OK, since S_FALSE is a success code that means no.
        if (placeSite->CanInPlaceActivate() == S_OK) {
          placeSite->OnInPlaceActivate();
          placeSite->OnUIActivate();
        }
        placeSite->Release();
      }
    }
    return hr;
  }
  HRESULT EnumVerbs(IEnumOLEVERB** out) override {
    *out = verbs.empty() ? nullptr : new FakeVerbs(verbs);
    return verbs.empty() ? OLEOBJ_E_NOVERBS : S_OK;
  }
  HRESULT Update() override { return result("Update"); }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    *clsid = CLSID_FakeObject;
    return S_OK;
  }
  HRESULT GetUserType(DWORD form, char** out) override {
    HRESULT hr = result(form == USERCLASSTYPE_FULL ? "GetUserType full" : "GetUserType short");
    *out = succeeded(hr) ? oleStrDup(userType) : nullptr;
    return hr;
  }
  HRESULT SetExtent(DWORD, const SIZEL*) override { return result("SetExtent"); }
  // Neither recorded nor open to a chosen result; the "GetExtent" key acts on the view's overload
  // below.
  HRESULT GetExtent(DWORD, SIZEL* size) override {
    *size = extent;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink* s, DWORD* connection) override {
    sink = s;
    *connection = 7;
    return result("Advise");
  }
  HRESULT Unadvise(DWORD) override {
    sink = nullptr;
    return result("Unadvise");
  }
  HRESULT EnumAdvise(IEnumSTATDATA** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(void*) override { return E_NOTIMPL; }

  // IViewObject2
  HRESULT Draw(DWORD aspect, LONG, void*, void*, VPort*, VPort* port, const RECT* bounds, const RECT*, void*,
               DWORD) override {
    HRESULT hr = result("Draw");
    if (succeeded(hr) && port && bounds) {
      VBrush brush(aspect == DVASPECT_ICON ? vRgb(255, 255, 0) : colour);
      // The port is given the address of a local brush, so the old one has to be put back before
      // this block ends.
      VBrush* old = port->brush(&brush);
      // fillRect takes a width and a height: bounds of 10, 20, 110, 70 fill 100 by 50 from 10, 20.
      port->fillRect(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
      port->brush(old);
    }
    return hr;
  }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, IAdviseSink* s) override {
    calls.push_back(s ? "SetAdvise" : "SetAdvise null");
    return S_OK;
  }
  HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, LONG, void*, SIZEL* size) override {
    HRESULT hr = result("GetExtent");
    if (succeeded(hr)) *size = extent;
    return hr;
  }

  // IPersistStorage
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_FakeObject;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT InitNew(IStorage* s) override {
    keep(s);
    return result("InitNew");
  }
  HRESULT Load(IStorage* s) override {
    keep(s);
    HRESULT hr = result("Load");
    if (failed(hr)) return hr;
    IStream* stream = nullptr;
    // A storage without the stream loads all the same and leaves contents as the settings had it.
    if (failed(s->OpenStream("Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return S_OK;
    // One Read into this buffer is the whole load, so a test's text has to fit in 256 bytes.
    char buffer[256];
    ULONG read = 0;
    stream->Read(buffer, sizeof buffer, &read);
    contents.assign(buffer, read);
    stream->Release();
    return S_OK;
  }
  HRESULT Save(IStorage* s, BOOL) override {
    HRESULT hr = result("Save");
    if (failed(hr)) return hr;
    IStream* stream = nullptr;
    // STGM_CREATE replaces a stream left by an earlier save, so a shorter text leaves no old tail
    // behind.
    hr = s->CreateStream("Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (failed(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(contents.data(), static_cast<ULONG>(contents.size()), &written);
    stream->Release();
    return hr;
  }
  HRESULT SaveCompleted(IStorage*) override { return result("SaveCompleted"); }
  HRESULT HandsOffStorage() override { return S_OK; }

  // IOleCache
  HRESULT Cache(FORMATETC*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT Uncache(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumCache(IEnumSTATDATA** out) override;
  HRESULT InitCache(IDataObject*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

  // IOleLink
  HRESULT SetUpdateOptions(DWORD) override { return result("SetUpdateOptions"); }
  HRESULT GetUpdateOptions(DWORD* options) override {
    *options = OLEUPDATE_ALWAYS;
    return S_OK;
  }
  HRESULT SetSourceMoniker(IMoniker*, const CLSID&) override { return E_NOTIMPL; }
  HRESULT GetSourceMoniker(IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetSourceDisplayName(const char*) override { return E_NOTIMPL; }
  HRESULT GetSourceDisplayName(char** name) override {
    *name = oleStrDup(sourceName);
    return S_OK;
  }
  HRESULT BindToSource(DWORD, IBindCtx*) override { return E_NOTIMPL; }
  HRESULT BindIfRunning() override { return result("BindIfRunning"); }
  HRESULT GetBoundSource(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT UnbindSource() override { return S_OK; }
  HRESULT Update(IBindCtx*) override { return S_OK; }

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* window) override {
    *window = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override {
    calls.push_back("InPlaceDeactivate");
    // Tells the site that the object leaves its in-place state; without a site, or with one that
    // lacks the interface, the call is just recorded.
    if (IOleInPlaceSite* placeSite = inPlaceSite()) {
      placeSite->OnInPlaceDeactivate();
      placeSite->Release();
    }
    return S_OK;
  }
  HRESULT UIDeactivate() override {
    calls.push_back("UIDeactivate");
    if (IOleInPlaceSite* placeSite = inPlaceSite()) {
      placeSite->OnUIDeactivate(FALSE);
      placeSite->Release();
    }
    return S_OK;
  }
  HRESULT SetObjectRects(const RECT* position, const RECT*) override {
    lastPosition = *position;
    calls.push_back("SetObjectRects");
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG* message) override {
    // The key's number joins the record, 0 for a null message; translates then decides whether the
    // object claims the key.
    calls.push_back("TranslateAccelerator " + std::to_string(message ? message->wParam : 0));
    return translates ? S_OK : S_FALSE;
  }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }

  // IRunnableObject
  HRESULT GetRunningClass(CLSID* clsid) override {
    *clsid = CLSID_FakeObject;
    return S_OK;
  }
  HRESULT Run(IBindCtx*) override {
    // Set before the result is looked up, so a Run told to fail still leaves IsRunning true.
    running = true;
    return result("Run");
  }
  BOOL IsRunning() override { return running ? TRUE : FALSE; }
  HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT SetContainedObject(BOOL contained) override {
    calls.push_back(contained ? "SetContainedObject" : "SetContainedObject false");
    return S_OK;
  }

  RECT lastPosition{};

 private:
  void keep(IStorage* s) {
    // Same order as in SetClientSite: the new one is counted first, so that being given the
    // storage already held does no harm.
    if (s) s->AddRef();
    if (storage) storage->Release();
    storage = s;
  }
  // Returns a counted pointer or null; the caller has to release it.
  IOleInPlaceSite* inPlaceSite() {
    IOleInPlaceSite* placeSite = nullptr;
    if (site) site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&placeSite));
    return placeSite;
  }
};

// One cache entry of the object's aspect.
class FakeCacheEntries final : public IEnumSTATDATA {
 public:
  explicit FakeCacheEntries(DWORD aspect) : aspect_(aspect) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IEnumSTATDATA*>(this), IID_IEnumSTATDATA, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG, STATDATA* elements, ULONG* fetched) override {
    // One entry per pass: after it come S_FALSE and a count of 0 until Reset.
    if (given_) {
      if (fetched) *fetched = 0;
      return S_FALSE;
    }
    given_ = true;
    // Clearing the whole entry first leaves its other fields zero, so the aspect is the one thing
    // a caller can read from it.
    elements[0] = STATDATA{};
    elements[0].formatetc.dwAspect = aspect_;
    if (fetched) *fetched = 1;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return S_OK; }
  HRESULT Reset() override {
    given_ = false;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATDATA** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  DWORD aspect_;
  ULONG refs_ = 1;
  bool given_ = false;
};

inline HRESULT FakeObject::EnumCache(IEnumSTATDATA** out) {
  *out = nullptr;
  HRESULT hr = result("EnumCache");
  if (failed(hr)) return hr;
  *out = new FakeCacheEntries(cacheAspect);
  return S_OK;
}

// A storage holding a fake object of the pattern: its class and its
// contents, as OleSave leaves them.
inline HRESULT writeFakeObject(IStorage* storage, const std::string& contents) {
  HRESULT hr = WriteClassStg(storage, CLSID_FakeObject);
  if (failed(hr)) return hr;
  IStream* stream = nullptr;
  hr = storage->CreateStream("Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (failed(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(contents.data(), static_cast<ULONG>(contents.size()), &written);
  stream->Release();
  // Committed only after a successful write; a failed one returns its own result and leaves the
  // commit undone.
  if (succeeded(hr)) hr = storage->Commit(STGC_OVERWRITE);
  return hr;
}
