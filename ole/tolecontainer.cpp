/*
 * Holds one embedded or linked OLE object for an item in an editor window and serves as the site,
 * advise sink and in-place site the object calls back. An object arrives through setObject or is
 * loaded from the child storage on demand; setupAdvises then connects it, and the notices it sends
 * set flags that sizing, drawing, saving and closing read later. The kBound flag decides whether
 * changes may reach the item's own storage. Teardown runs in a fixed order: advises, close,
 * interface pointers, client site, object and last the storage.
 */
#include "ole/tolecontainer.h"

#include "editor/twineditor.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "ole/toleapp.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winstring.h"

namespace {

// Both modes are exclusive because a storage inside another one can only be opened that way.
constexpr DWORD kOpenReadOnly = STGM_READ | STGM_SHARE_EXCLUSIVE;        // 0x10
constexpr DWORD kOpenReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;  // 0x12

// Results are compared as the 16-bit libraries gave them: the facility's
// high bits beyond 0x800F are not part of the code.
HRESULT reduced(HRESULT hr) { return static_cast<HRESULT>(static_cast<std::uint32_t>(hr) & 0x800FFFFFu); }

using Step = TOleLogStep;

// The message filter's busy and not-responding dialogs stay off for a call
// that must not show them.
class QuietCall {
 public:
  // Takes over the two switches as they stood and turns the dialogs off until the destructor puts
  // the same values back, so the scope of the object is the scope of the quiet.
  QuietCall() {
    if (gOleApp) gOleApp->suspendBusyDialogs(busy_, notResponding_);
  }
  ~QuietCall() {
    if (gOleApp) gOleApp->restoreBusyDialogs(busy_, notResponding_);
  }
  // A copy would restore the switches a second time, so copying is ruled out.
  QuietCall(const QuietCall&) = delete;
  QuietCall& operator=(const QuietCall&) = delete;

 private:
  // Without a message filter suspendBusyDialogs leaves these as they are, so they start out as
  // TRUE.
  BOOL busy_ = TRUE, notResponding_ = TRUE;
};

}  // namespace

// --- construction ----------------------------------------------------------------

TOleContainer::TOleContainer(TWinEditor* window, TOleDocument* document, TOleObject* item, DWORD aspect,
                             const std::string& name)
    : item_(item), name_(name), document_(document), window_(window), aspect_(aspect) {
  IStorage* parent = document_ ? document_->getStorage() : nullptr;
  // Without a document storage or on failure storage_ is null and the container still exists;
  // LoadOleObject then answers OLE_E_NOSTORAGE instead of touching it.
  storage_ = parent ? OleStdCreateChildStorage(parent, name_.c_str()) : nullptr;
  if (!storage_) oleLog("TOleContainer constructor couldn't create child storage " + name_);
}

// Opens the storage an object was kept in before, under the same name. The object itself is not
// loaded here; LoadOleObject does that on first use.
TOleContainer::TOleContainer(TWinEditor* window, TOleDocument* document, TOleObject* item, const std::string& name,
                             bool readOnly)
    : item_(item), name_(name), document_(document), window_(window) {
  setFlag(kReadOnly, readOnly);
  IStorage* parent = document_ ? document_->getStorage() : nullptr;
  // A missing parent counts as E_FAIL and takes the same path as a failed open.
  HRESULT hr = parent ? parent->OpenStorage(name_.c_str(), nullptr, readOnly ? kOpenReadOnly : kOpenReadWrite, nullptr,
                                            0, &storage_)
                      : E_FAIL;
  if (failed(hr)) {
    // Later methods test storage_ to learn whether there is one, so a failed open must leave it
    // null.
    storage_ = nullptr;
    oleLogResult("TOleContainer constructor error opening child storage " + name_, hr);
  }
}

TOleContainer::~TOleContainer() {
  releasePointers();
  // The string came from the object through GetUserType and belongs to this container;
  // releaseObject leaves it alone, so it is freed here.
  if (userType_) OleStdFreeString(userType_);
  userType_ = nullptr;
}

// --- the object ---------------------------------------------------------------------

void TOleContainer::setObject(IOleObject* object, const char* iconName, bool showAsIcon) {
  // The old object has to agree to close before it is replaced. If it refuses, the new pointer is
  // not taken and the old object stays in place.
  if (object_) {
    if (!closeObject()) {
      oleLog("OLE object refused shutdown call from TOleContainer::setObject");
      return;
    }
    releasePointers();
  }
  // The pointer is stored without an AddRef: the caller's reference passes to the container, and
  // releaseObject gives it up.
  object_ = object;
  if (!object_) return;
  setupAdvises();
  // The switch comes after setupAdvises because it moves the view advise, set up there for the old
  // aspect, over to the icon. The old aspect's cache is kept.
  if (showAsIcon) {
    BOOL mustUpdate = FALSE;
    HRESULT hr =
        OleStdSwitchDisplayAspect(object_, &aspect_, DVASPECT_ICON, iconName, FALSE, TRUE, adviseSink(), &mustUpdate);
    if (failed(hr)) oleLogResult("TOleContainer::setObject couldn't switch to DVASPECT_ICON", hr);
    // Set even when the switch failed, so that sizing, drawing and saving all ask for the icon
    // from here on.
    aspect_ = DVASPECT_ICON;
  }
}

// Brings the object in from storage_ and connects it; an object already present is left as it is.
// The log level opened by hand must be closed on each way out. The order matters: the link and the
// aspect are settled before setupAdvises, which uses both.
bool TOleContainer::LoadOleObject() {
  if (object_) return true;
  oleLog("TOleContainer::LoadOleObject", true);
  HRESULT hr;
  {
    // Only the load itself runs with the dialogs off; the end of this block turns them back on
    // before the other calls.
    QuietCall quiet;
    Step step("TOleContainer::LoadOleObject calling OleLoad");
    void* loaded = nullptr;
    hr = storage_ ? OleLoad(storage_, IID_IOleObject, clientSite(), &loaded) : OLE_E_NOSTORAGE;
    object_ = succeeded(hr) ? static_cast<IOleObject*>(loaded) : nullptr;
  }
  if (failed(hr) || !object_) {
    object_ = nullptr;
    // A success code that came with no object is logged as E_FAIL, so the log does not show a
    // success for a failed load.
    oleLogResult("TOleContainer::LoadOleObject failed calling OleLoad", failed(hr) ? hr : E_FAIL);
    oleLogCloseLevel();
    return false;
  }
  // Only a linked object answers to IOleLink, so this query is what tells a link from an embedded
  // object.
  link_ = static_cast<IOleLink*>(OleStdQueryInterface(object_, IID_IOleLink));
  if (link_) {
    setFlag(kLink, true);
    // With the flag cleared, the SetMoniker step further down is passed over for a link.
    setFlag(kMonikerAssigned, false);
    oleLog("TOleContainer::LoadOleObject loaded a link object");
    link_->SetUpdateOptions(OLEUPDATE_ALWAYS);
  }
  auto* cache = static_cast<IOleCache*>(OleStdQueryInterface(object_, IID_IOleCache));
  if (!cache) {
    oleLogCloseLevel();
    return false;
  }
  {
    // The aspect of the first cache entry becomes the container's aspect. Exactly one entry
    // fetched with S_OK counts; an empty cache gives S_FALSE and leads to the icon.
    Step step("TOleContainer::LoadOleObject calling IOleCache::EnumCache");
    IEnumSTATDATA* entries = nullptr;
    hr = cache->EnumCache(&entries);
    STATDATA first;
    if (succeeded(hr) && entries) {
      ULONG fetched = 0;
      hr = entries->Next(1, &first, &fetched);
      if (hr == S_OK && fetched != 1) hr = S_FALSE;
    } else if (succeeded(hr)) {
      hr = E_FAIL;
    }
    // Without a first cache entry nothing says how the object looks: it is
    // shown as its icon.
    if (hr != S_OK) {
      aspect_ = DVASPECT_ICON;
      oleLogResult("TOleContainer::LoadOleObject couldn't get cache; using DVASPECT_ICON", failed(hr) ? hr : E_FAIL);
    } else {
      aspect_ = first.formatetc.dwAspect;
    }
    // The entry hands over its sink with a reference of its own, which has to be given back here.
    if (first.pAdvSink) first.pAdvSink->Release();
    OleStdRelease(entries);
    OleStdRelease(cache);
  }
  // Needs aspect_ as just read from the cache, since the view advise is set for one aspect.
  setupAdvises();
  // An object that was given a moniker and then unloaded, as closeIfClass does, comes back without
  // knowing it. The flag outlives the object, so the moniker is handed over again.
  if (flags_ & kMonikerAssigned) {
    if (IMoniker* moniker = getRelMoniker(OLEGETMONIKER_ONLYIFTHERE)) {
      Step step("TOleContainer::LoadOleObject calling IOleObject::SetMoniker");
      object_->SetMoniker(OLEWHICHMK_OBJREL, moniker);
      moniker->Release();
    }
  }
  {
    Step step("TOleContainer::LoadOleObject calling IOleObject::GetUserType");
    // A reload finds the string of the earlier load still here; it is freed before the pointer is
    // overwritten.
    if (userType_) OleStdFreeString(userType_);
    userType_ = nullptr;
    object_->GetUserType(USERCLASSTYPE_SHORT, &userType_);
  }
  if (isLink() && OleIsRunning(object_)) updateExtent();
  // Notices raised by the loading itself are not changes by the user and must not lead to a save.
  setFlag(kChanged, false);
  // closeObject calls Close only on a connected object. Set here too because setupAdvises can
  // return early without setting it.
  setFlag(kConnected, true);
  oleLogCloseLevel();
  return true;
}

HRESULT TOleContainer::RunOleObject() {
  // Not merely loaded but running: an object that is only loaded goes on to OleRun.
  if (object_ && OleIsRunning(object_)) return S_OK;
  // The query loads the object first if need be and returns a counted pointer, released right
  // after OleRun.
  auto* unknown = static_cast<IUnknown*>(queryObjectInterface(IID_IUnknown));
  if (!unknown) {
    oleLogResult("TOleContainer::RunOleObject call to OleRun failed", E_FAIL);
    return E_FAIL;
  }
  HRESULT hr = OleRun(unknown);
  unknown->Release();
  if (failed(hr)) oleLogResult("TOleContainer::RunOleObject call to OleRun failed", hr);
  return hr;
}

// Writes the object to another storage, or to its own when no destination is given. The caller
// says whether the target is the storage it was loaded from, whether it should go on with storage_
// afterwards, and whether an embedded object is updated first.
HRESULT TOleContainer::SaveOleObject(IStorage* destination, bool sameAsLoad, bool remember, bool update) {
  oleLog("TOleContainer::SaveOleObject", true);
  if (!object_) {
    oleLogCloseLevel();
    return S_OK;
  }
  IStorage* target = destination ? destination : storage_;
  // The refusal covers only the object's own storage. A copy of a stored comment's object to a
  // different destination is let through.
  if (target == storage_ && !(flags_ & kBound)) {
    oleLog("TOleContainer::SaveOleObject refused for an object of a stored comment");
    oleLogCloseLevel();
    return STG_E_ACCESSDENIED;
  }
  // Fetched once and kept until releaseObject, so repeated saves use the same pointer.
  if (!persistStorage_)
    persistStorage_ = static_cast<IPersistStorage*>(OleStdQueryInterface(object_, IID_IPersistStorage));
  if (!persistStorage_) {
    oleLog("TOleContainer::SaveOleObject couldn't get lpOleObj's storage.");
    oleLogCloseLevel();
    return E_FAIL;
  }
  bool running = OleIsRunning(object_);
  if (update && !isLink() && running) {
    Step step("IOleObject::Update called");
    object_->Update();
  }
  // A running server is told the size the container shows, so that what it writes matches; one
  // that is not running has nobody to tell.
  if (running) {
    updateExtent();
    Step step("TOleContainer::SaveOleObject calling IOleObject::SetExtent");
    HRESULT set = object_->SetExtent(aspect_, &extent_);
    oleLogResult("IOleObject::SetExtent returns", set);
  }
  // The save's error is held back rather than returned at once, because SaveCompleted must follow
  // OleSave even after a failure: until then the object may not write to its storage. If both
  // fail, the save's error is the one returned.
  HRESULT saveFailure = S_OK;
  HRESULT hr = OleSave(persistStorage_, target, sameAsLoad ? TRUE : FALSE);
  if (failed(hr)) {
    oleLogResult("TOleContainer::SaveOleObject call to OleSave failed", hr);
    saveFailure = reduced(hr);
  }
  // storage_ is passed only for remember without sameAsLoad. In the other cases null tells the
  // object to go on with the storage it already has.
  hr = persistStorage_->SaveCompleted(remember && !sameAsLoad ? storage_ : nullptr);
  oleLogCloseLevel();
  if (failed(hr)) {
    oleLogResult("TOleContainer::SaveOleObject call to SaveCompleted failed", hr);
    return failed(saveFailure) ? saveFailure : hr;
  }
  setFlag(kChanged, false);
  return saveFailure;
}

// Saves or throws away the object's changes, then closes it; false means the server refused. Once
// closed, kConnected is off, so a second call, as when setObject closes and releaseObject follows,
// makes no OLE call and only clears kChanged.
bool TOleContainer::closeObject() {
  bool closed = true;
  if (object_ && (flags_ & kConnected)) {
    IStorage* documentStorage = document_ ? document_->getStorage() : nullptr;
    // Only what belongs to an editor is written back, a link too: the
    // object of a stored comment is thrown away, whatever its server
    // changed, or the change would land in the stored comment.
    if ((flags_ & kChanged) && (flags_ & kBound)) {
      {
        // The save comes before Close, since SaveObject hands the size only to a server that is
        // still running.
        Step step("TOleContainer::closeObject calling SaveObject");
        SaveObject();
      }
      Step step("TOleContainer::closeObject committing storage");
      // The object's storage lies inside the document's, so what was saved is made lasting by a
      // commit of the outer one.
      if (documentStorage) documentStorage->Commit(STGC_OVERWRITE);
    } else {
      if (documentStorage) documentStorage->Revert();
      if (storage_) storage_->Revert();
    }
    HRESULT hr;
    {
      Step step("TOleContainer::closeObject calling IOleObject::Close");
      // OLECLOSE_NOSAVE because the branch above has already settled whether the changes are kept;
      // the server must not ask or save again.
      hr = object_->Close(OLECLOSE_NOSAVE);
    }
    HRESULT code = reduced(hr);
    // Only these two results mean that the object stays open, because its server was busy or the
    // user cancelled. Other errors are logged and the shutdown goes on. After a refusal kConnected
    // stays set, so a later call tries Close again.
    if (code == RPC_E_CALL_REJECTED || code == OLE_E_PROMPTSAVECANCELLED) {
      oleLogResult("IOleObject::Close rejected the close command", hr);
      closed = false;
    } else if (failed(hr)) {
      oleLogResult("IOleObject::Close returned unknown error; continuing shutdown", hr);
    }
    if (closed) setFlag(kConnected, false);
  }
  setFlag(kChanged, false);
  return closed;
}

// Connects the object to this container's sink, first for its own events and then for changes of
// its view. A step that fails ends the setup, and kConnected is set only after the last one.
bool TOleContainer::setupAdvises() {
  if (!object_) return false;
  HRESULT hr;
  {
    Step step("TOleContainer::setupAdvises calling IOleObject::Advise");
    // The connection number is needed again by releaseObject to end this advise.
    hr = object_->Advise(adviseSink(), &connection_);
  }
  if (failed(hr)) {
    oleLogResult("TOleContainer::setupAdvises failed calling IOleObject::Advise", hr);
    return false;
  }
  IViewObject* view = nullptr;
  hr = object_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
  if (failed(hr) || !view) {
    oleLogResult("TOleContainer::setupAdvises failed getting lpViewObject interface", failed(hr) ? hr : E_NOINTERFACE);
    return false;
  }
  {
    Step step("TOleContainer::setupAdvises calling IViewObject::SetAdvise");
    // ADVF_PRIMEFIRST asks for a first notice without waiting for a change. If it comes before
    // kConnected is set below, OnViewChange drops it.
    hr = view->SetAdvise(aspect_, ADVF_PRIMEFIRST, adviseSink());
    view->Release();
  }
  if (failed(hr)) {
    oleLogResult("TOleContainer::setupAdvises failed calling IViewObject::SetAdvise", hr);
    return false;
  }
  // The server shows these names in the title of its own window while the object is open there.
  hr = object_->SetHostNames("Konferra", name_.c_str());
  if (failed(hr)) {
    oleLogResult("TOleContainer::setupAdvises failed calling IOleObject::SetHostNames", hr);
    return false;
  }
  // Marks the object as embedded, so that connections from outside do not by themselves keep it
  // running. A link does not get this mark.
  if (!isLink()) OleSetContainedObject(object_, TRUE);
  setFlag(kConnected, true);
  return true;
}

// The storage goes last: closing the object may still write to it or revert it.
void TOleContainer::releasePointers() {
  releaseObject();
  if (storage_) {
    ULONG left = OleStdRelease(storage_);
    oleLog(wsprintf(64, "TOleContainer::releasePointers; lpStg refs = %d", static_cast<int>(left)));
  }
}

// Lets go of the object but keeps the storage, so it can be loaded again. The order below is
// needed: advises end first so that closing does not call back through them, and the object itself
// is released last, after the pointers taken from it.
void TOleContainer::releaseObject() {
  if (object_) {
    object_->Unadvise(connection_);
    OleSetContainedObject(object_, FALSE);
  }
  closeObject();
  OleStdRelease(inPlaceObject_);
  if (viewObject_) {
    // A null sink ends the view advise, and it must go through the view pointer before that is
    // released.
    viewObject_->SetAdvise(aspect_, ADVF_PRIMEFIRST, nullptr);
    OleStdRelease(viewObject_);
  }
  OleStdRelease(link_);
  OleStdRelease(persistStorage_);
  if (object_) {
    {
      Step step("TOleContainer::releasePointers calling SetClientSite");
      // Makes the object give back its reference to this site while the container still holds the
      // object.
      object_->SetClientSite(nullptr);
    }
    ULONG left = OleStdRelease(object_);
    oleLog(wsprintf(64, "TOleContainer::releasePointers; lpOleObj refs = %d", static_cast<int>(left)));
    // A server that never gave back the site it was handed: the reference
    // it held goes now, or the site would outlive its item.
    if (refs_ > 1) Release();
  }
}

// Makes the item moniker that names the object within its document, or returns null. Only a forced
// assignment is remembered; one for the user is made without a trace, and one asked for "if there"
// is made only after an earlier forced one. The caller releases the result.
IMoniker* TOleContainer::getRelMoniker(DWORD assign) {
  bool make = false;
  switch (assign) {
    case OLEGETMONIKER_ONLYIFTHERE:
      make = flags_ & kMonikerAssigned;
      break;
    case OLEGETMONIKER_FORCEASSIGN:
      make = true;
      break;
    case OLEGETMONIKER_UNASSIGN:
      setFlag(kMonikerAssigned, false);
      break;
    case OLEGETMONIKER_TEMPFORUSER:
      make = true;
      break;
    default:
      break;
  }
  if (!make) return nullptr;
  IMoniker* moniker = nullptr;
  HRESULT hr = CreateItemMoniker("\\", name_.c_str(), &moniker);
  if (failed(hr) || !moniker) {
    oleLogResult("TOleContainer::getRelMoniker failed calling CreateItemMoniker", failed(hr) ? hr : E_FAIL);
    return nullptr;
  }
  if (assign == OLEGETMONIKER_FORCEASSIGN) {
    // The flag lets LoadOleObject give the moniker again after a reload; the object present now is
    // told at once.
    setFlag(kMonikerAssigned, true);
    if (object_) object_->SetMoniker(OLEWHICHMK_OBJREL, moniker);
  }
  return moniker;
}

IMoniker* TOleContainer::getFullMoniker(DWORD assign) {
  IMoniker* document = document_ ? document_->getFullMoniker() : nullptr;
  // A document has no moniker of its own, so there is nothing to compose
  // the object's with.
  if (!document) return nullptr;
  IMoniker* relative = getRelMoniker(assign);
  IMoniker* full = nullptr;
  HRESULT hr = CreateGenericComposite(document, relative, &full);
  if (failed(hr)) {
    oleLogResult("TOleContainer::getFullMoniker failed calling CreateGenericComposite", hr);
    full = nullptr;
  }
  // Both parts are released here whether or not they could be joined; the caller owns only the
  // full moniker.
  if (relative) relative->Release();
  document->Release();
  return full;
}

void TOleContainer::closeIfClass(const CLSID* classId) {
  // A null class closes the object whatever it is. Otherwise the class written in the storage
  // decides, so the object need not be loaded, and a storage whose class can't be read counts as
  // no match.
  if (classId) {
    CLSID stored;
    if (!storage_ || failed(ReadClassStg(storage_, &stored)) || !IsEqualGUID(stored, *classId)) return;
  }
  // The storage stays: the object loads from it afresh on next use.
  releaseObject();
}

// Loads the object on first need. The pointer returned carries a reference that the caller must
// release.
void* TOleContainer::queryObjectInterface(const IID& iid) {
  if (!object_ && !LoadOleObject()) return nullptr;
  return object_ ? OleStdQueryInterface(object_, iid) : nullptr;
}

// --- IUnknown ------------------------------------------------------------------------

HRESULT TOleContainer::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  const char* line = nullptr;
  void* part = nullptr;
  // IUnknown and IOleClientSite give the same pointer, as COM needs one fixed IUnknown pointer to
  // tell whether two interfaces belong to the same object.
  if (iid == IID_IUnknown) {
    line = "TOleContainer::QueryInterface; IID_IUnknown requested";
    part = clientSite();
  } else if (iid == IID_IOleClientSite) {
    line = "TOleContainer::QueryInterface; IID_IOleClientSite requested";
    part = clientSite();
  } else if (iid == IID_IAdviseSink) {
    line = "TOleContainer::QueryInterface; IID_IAdviseSink requested";
    part = adviseSink();
  } else if (iid == IID_IOleWindow) {
    line = "TOleContainer::QueryInterface; IOleWindow requested";
    part = static_cast<IOleWindow*>(static_cast<IOleInPlaceSite*>(this));
  } else if (iid == IID_IOleInPlaceSite) {
    line = "TOleContainer::QueryInterface; IOleInPlaceSite requested";
    part = static_cast<IOleInPlaceSite*>(this);
  }
  if (!part) {
    *out = nullptr;
    oleLog("TOleContainer::QueryInterface; unimplemented IID requested");
    return E_NOINTERFACE;
  }
  Step step(line);
  *out = part;
  // The reference belongs to the caller, who ends it with Release.
  AddRef();
  return S_OK;
}

ULONG TOleContainer::AddRef() {
  ++refs_;
  oleLog(wsprintf(64, "TOleContainer::AddRef; refCount = %d", static_cast<int>(refs_)));
  return refs_;
}

ULONG TOleContainer::Release() {
  // The count is copied to a local, so the return below reads nothing from the object after it was
  // deleted.
  ULONG left = refs_ > 0 ? --refs_ : 0;
  oleLog(wsprintf(64, "TOleContainer::Release; refCount = %d", static_cast<int>(left)));
  if (left == 0) {
    // Kept above 0 while the last release runs, so that what the object
    // gives back on the way does not end the site twice.
    refs_ = 1;
    delete this;
  }
  return left;
}

// --- IOleClientSite ---------------------------------------------------------------------

HRESULT TOleContainer::SaveObject() {
  oleLog("TOleContainer::SaveObject", true);
  if (!object_) {
    oleLogCloseLevel();
    return S_OK;
  }
  // A stored comment's object, even opened read-write for its server,
  // never writes into its stream: only an editor's is saved.
  if (!(flags_ & kBound)) {
    oleLog("TOleContainer::SaveObject refused for an object of a stored comment");
    oleLogCloseLevel();
    return STG_E_ACCESSDENIED;
  }
  HRESULT hr = S_OK;
  if (OleIsRunning(object_)) {
    updateExtent();
    Step step("TOleContainer::SaveObject calling IOleObject::SetExtent");
    // This result is only logged; the value returned comes from the interface query and the save
    // that follow.
    hr = object_->SetExtent(aspect_, &extent_);
    oleLogResult("IOleObject::SetExtent returns", hr);
  }
  IPersistStorage* persist = nullptr;
  hr = object_->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
  if (succeeded(hr) && persist) {
    // TRUE says the target is the storage the object was loaded from, and so SaveCompleted gets
    // null: the object goes on with the storage it has.
    hr = OleSave(persist, storage_, TRUE);
    if (failed(hr)) oleLogResult("TOleContainer::SaveObject failed calling OleSave", hr);
    else persist->SaveCompleted(nullptr);
    persist->Release();
    setFlag(kChanged, false);
  }
  oleLogCloseLevel();
  return hr;
}

HRESULT TOleContainer::GetMoniker(DWORD assign, DWORD which, IMoniker** out) {
  oleLog("TOleContainer::GetMoniker", true);
  if (!out) {
    oleLogCloseLevel();
    return E_POINTER;
  }
  *out = nullptr;
  switch (which) {
    case OLEWHICHMK_CONTAINER:
      oleLog("TOleContainer::GetMoniker called with OLEWHICHMK_CONTAINER");
      if (document_) *out = document_->getFullMoniker();
      break;
    case OLEWHICHMK_OBJREL:
      oleLog("TOleContainer::GetMoniker called with OLEWHICHMK_OBJREL");
      *out = getRelMoniker(assign);
      break;
    case OLEWHICHMK_OBJFULL:
      oleLog("TOleContainer::GetMoniker called with OLEWHICHMK_OBJFULL");
      *out = getFullMoniker(assign);
      break;
    default:
      break;
  }
  oleLogCloseLevel();
  // No moniker was made, for instance for an object-relative one asked for "if there" before it
  // was ever assigned.
  if (!*out) {
    oleLog("TOleContainer::GetMoniker returns MK_E_UNAVAILABLE");
    return MK_E_UNAVAILABLE;
  }
  return S_OK;
}

HRESULT TOleContainer::GetContainer(IOleContainer** out) {
  oleLog("TOleContainer::GetContainer", true);
  // QueryInterface does not serve IOleContainer, so the object gets E_NOINTERFACE and a null
  // pointer.
  HRESULT hr = QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out));
  oleLogCloseLevel();
  return hr;
}

HRESULT TOleContainer::ShowObject() {
  oleLog("TOleContainer::ShowObject");
  return S_OK;
}

HRESULT TOleContainer::OnShowWindow(BOOL show) {
  oleLog("TOleContainer::OnShowWindow");
  // An object active in place has no window of its own to be marked as open.
  if (!window_ || isInPlaceActive()) return S_OK;
  if (show) {
    setFlag(kOpen, true);
  } else {
    setFlag(kOpen, false);
    // What the server did to a stored comment's object is thrown away.
    if (isReadOnly() && storage_) storage_->Revert();
    window_->setFocus();
  }
  // Drawn again, with or without the shading of an open object.
  invalidateWindow();
  return S_OK;
}

HRESULT TOleContainer::RequestNewObjectLayout() {
  oleLog("TOleContainer::RequestNewObjectLayout");
  return E_NOTIMPL;
}

// --- IAdviseSink ---------------------------------------------------------------------

void TOleContainer::OnDataChange(FORMATETC*, STGMEDIUM*) {
  oleLog("TOleContainer::OnDataChange");
  setFlag(kChanged, true);
}

void TOleContainer::OnViewChange(DWORD, LONG) {
  oleLog("TOleContainer::OnViewChange");
  // Notices that arrive before setup is complete or after closing are dropped, so they mark
  // nothing as changed.
  if (!(flags_ & kConnected)) return;
  // The size is not asked for here, which would call the object back in the middle of its own
  // notice; pixelSize asks when it is next needed.
  setFlag(kExtentStale, true);
  if (window_) {
    // The object may have changed its size: every line is laid out anew.
    window_->layout().discard();
    invalidateWindow();
  }
  setFlag(kChanged, true);
}

void TOleContainer::OnRename(IMoniker*) { oleLog("TOleContainer::OnRename"); }

void TOleContainer::OnSave() { oleLog("TOleContainer::OnSave"); }

void TOleContainer::OnClose() {
  oleLog("TOleContainer::OnClose");
  // Without a storage the container has nothing to keep, and the item is not told.
  if (!storage_) return;
  setFlag(kOpen, false);
  // A link is reported as unchanged, since its data lives in its source and not in the item.
  if (item_) item_->objectClosed(!isLink() && (flags_ & kChanged));
}

// --- activation and display ----------------------------------------------------------

HWND TOleContainer::windowHandle() const { return window_ ? static_cast<VWindow*>(window_) : nullptr; }

RECT TOleContainer::clientRect() const {
  return RECT{0, 0, window_ ? window_->clientWidth() : 0, window_ ? window_->clientHeight() : 0};
}

void TOleContainer::invalidateWindow() {
  if (window_) window_->update();
}

// Runs a verb such as open or edit, loading the object if needed, and shows a message when it
// fails. The result says whether the verb succeeded.
bool TOleContainer::doVerb(LONG verb) {
  oleLog("TOleContainer::doVerb", true);
  if (!object_) LoadOleObject();
  if (!object_) {
    oleLog("TOleContainer::doVerb failed - OLE object not loaded");
    oleLogCloseLevel();
    return false;
  }
  // Forces a fresh size, so that the rectangle passed to the verb is that of the object as it is
  // now. The null port means screen resolution.
  setFlag(kExtentStale, true);
  pixelSize(nullptr, posWidth_, posHeight_);
  RECT position{posX_, posY_, posX_ + posWidth_, posY_ + posHeight_};
  HRESULT hr;
  {
    Step step("TOleContainer::doVerb calling DoVerb");
    hr = object_->DoVerb(verb, nullptr, clientSite(), -1, windowHandle(), &position);
  }
  // The link's source now has another class. The object is bound again through its moniker and the
  // verb is tried once more with the same rectangle. If no moniker or no object comes back, the
  // code stays OLE_E_CLASSDIFF and the failure is shown.
  if (hr == OLE_E_CLASSDIFF) {
    oleLog("TOleObject::doVerb call to DoVerb returned OLE_E_CLASSDIFF");
    IMoniker* moniker = nullptr;
    HRESULT got = object_->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJREL, &moniker);
    if (failed(got) || !moniker) {
      oleLogResult("TOleContainer::doVerb couldn't get object's moniker", failed(got) ? got : E_FAIL);
    } else {
      void* bound = nullptr;
      if (succeeded(BindMoniker(moniker, 0, IID_IOleObject, &bound)) && bound) {
        // The old object's reference goes before the bound one takes its place, so object_ still
        // stands for a single reference.
        object_->Release();
        object_ = static_cast<IOleObject*>(bound);
        Step step("TOleContainer::doVerb calling DoVerb");
        hr = object_->DoVerb(verb, nullptr, clientSite(), -1, windowHandle(), &position);
      }
      moniker->Release();
    }
  }
  if (succeeded(hr)) {
    oleLogCloseLevel();
    return true;
  }
  showVerbFailure(hr);
  oleLogCloseLevel();
  return false;
}

void TOleContainer::showVerbFailure(HRESULT hr) {
  // Stands in for the type name when the object can't give one; the same text serves below for an
  // unknown link source.
  std::string type = resString(5065);
  char* full = nullptr;
  HRESULT got = object_->GetUserType(USERCLASSTYPE_FULL, &full);
  if (succeeded(got) && full) type = full;
  else oleLogResult("TOleContainer::doVerb call to lpOleObj::GetUserType returns", failed(got) ? got : E_FAIL);
  if (full) OleStdFreeString(full);
  std::string message = wsprintf(512, resString(5067), type);
  HRESULT code = reduced(hr);
  // The moniker errors lie side by side, so a range covers them: MK_E_UNAVAILABLE, 0x800401E3,
  // falls between 0x800401E0 and 0x800401EF. Both ends are negative as HRESULT, which keeps their
  // order.
  bool linkFault = code == OLE_E_CANT_BINDTOSOURCE || code == STG_E_FILENOTFOUND ||
                   (code >= MK_E_CONNECTMANUALLY && code <= hresult(0x800401EF));
  if (linkFault) {
    std::string source = resString(5065);
    if (link_) {
      char* name = nullptr;
      if (succeeded(link_->GetSourceDisplayName(&name)) && name) source = name;
      if (name) OleStdFreeString(name);
      message += wsprintf(512, resString(5068), source);
    } else {
      message += source;
    }
    oleLogResult("TOleObject::doVerb couldn't link to file", hr);
  } else {
    message += resString(5069);
  }
  if (gErrorMgr) gErrorMgr->error(7501, VString(message));
  oleLogResult("TOleObject::doVerb call to object::DoVerb failed", hr);
}

// Takes the size given, or asks the object's view for it, and returns true only when it differs
// from the one held.
bool TOleContainer::updateExtent(const SIZEL* given) {
  oleLog("TOleContainer::updateExtent", true);
  if (!object_) {
    oleLogCloseLevel();
    return false;
  }
  // Cleared before the size is fetched because pixelSize, called at the end, comes back here while
  // the flag is set. It also means an object that fails to answer is not asked again until the
  // next notice.
  setFlag(kExtentStale, false);
  SIZEL size;
  if (given) {
    size = *given;
  } else {
    auto* view = static_cast<IViewObject2*>(OleStdQueryInterface(object_, IID_IViewObject2));
    HRESULT hr = E_NOINTERFACE;
    if (!view) {
      oleLog("TOleContainer::updateExtent error getting lpViewObject2 interface");
    } else {
      // The view answers from the cached picture, so the server need not run for it.
      hr = view->GetExtent(aspect_, -1, nullptr, &size);
      view->Release();
    }
    if (failed(hr)) {
      size = SIZEL{0, 0};
      oleLogResult("TOleContainer::updateExtent error getting object extents", hr);
    }
  }
  // A height measured upwards can come as a negative number: {5000, -3000} becomes {5000, 3000}.
  // The default is used only when neither side is positive, so {0, 0} is replaced and {0, 3000} is
  // kept.
  if (size.cy < 0) size.cy = -size.cy;
  if (size.cx <= 0 && size.cy <= 0) size = SIZEL{kDefaultExtent, kDefaultExtent};
  // Compared once made usable, so that an object that keeps reporting no
  // size does not count as changing each time.
  if (size == extent_) {
    oleLogCloseLevel();
    return false;
  }
  extent_ = size;
  pixelSize(nullptr, posWidth_, posHeight_);
  oleLogCloseLevel();
  return true;
}

void TOleContainer::pixelSize(VPort* port, int& width, int& height) {
  if (flags_ & kExtentStale) updateExtent();
  // The port's own resolution is used, so the same extent takes more pixels on a printer. At 96
  // per inch an extent of 10000 gives 10000 * 0.000394 * 96 = 378.24, cut to 378, where 1/2540
  // would give 377.
  VDeviceCaps caps = port ? port->deviceCaps() : VPort::screenCaps();
  // The factor is not 1/2540: sizes must come out as they always have.
  width = static_cast<int>(extent_.cx * 0.000394 * caps.logPixelsX);
  height = static_cast<int>(extent_.cy * 0.000394 * caps.logPixelsY);
}

// Draws the object at the given place and remembers that place for verbs and in-place activation.
// Without an object there is nothing to draw and the answer is true; false means the object offers
// no view. A failed OleDraw is only logged.
bool TOleContainer::prtToDisplay(VPort* port, int x, int y) {
  if (!object_) return true;
  if (!viewObject_) viewObject_ = static_cast<IViewObject*>(OleStdQueryInterface(object_, IID_IViewObject));
  if (!viewObject_) {
    oleLog("TOleContainer::prtToDisplay failed on call to OleStdQueryInterface");
    return false;
  }
  int width = 0, height = 0;
  pixelSize(port, width, height);
  setPosRect(x, y, width, height);
  clip_ = clientRect();
  RECT bounds{x, y, x + width, y + height};
  if (isInPlaceActive()) {
    // Told only when the place or the clip has changed since the last time, so that ordinary
    // redraws do not move the object's window over and over.
    if (inPlaceObject_ && (!(bounds == toldPosition_) || !(clip_ == toldClip_))) {
      inPlaceObject_->SetObjectRects(&bounds, &clip_);
      toldPosition_ = bounds;
      toldClip_ = clip_;
    }
    // The object draws itself in its own window.
    return true;
  }
  if (isLink() && link_) {
    // If the link's source is already running, the link connects to it and shows its current
    // state; it is not started for this. The dialogs stay off, as this happens while drawing.
    QuietCall quiet;
    Step step("TOleContainer::prtToDisplay calling IOleLink::BindIfRunning");
    link_->BindIfRunning();
  }
  if (!port) oleLog("TOleContainer::prtToDisplay printing to GetDC(NULL)!");
  // The object may change the port's settings as it draws, so they are saved and put back around
  // the call.
  int saved = port ? port->save() : 0;
  HRESULT hr;
  {
    Step step("TOleContainer::prtToDisplay calling OleDraw");
    hr = OleDraw(object_, aspect_, port, &bounds);
  }
  if (port) port->restore(saved);
  if (failed(hr)) oleLogResult("TOleContainer::prtToDisplay failed calling OleDraw", hr);
  else if (isOpen()) OleUIDrawShading(&bounds, port, OLEUI_SHADEOBJECT, 0);
  return true;
}

void TOleContainer::getPosRect(int& x, int& y, int& width, int& height) const {
  x = posX_;
  y = posY_;
  width = posWidth_;
  height = posHeight_;
}

void TOleContainer::setPosRect(int x, int y, int width, int height) {
  posX_ = x;
  posY_ = y;
  posWidth_ = width;
  posHeight_ = height;
}

HRESULT TOleContainer::inPlaceDeactivate() {
  if (!inPlaceObject_) return S_OK;
  // What an editor's object changed in place is kept before it goes.
  if (flags_ & kBound) SaveObject();
  // InPlaceDeactivate calls back into OnInPlaceDeactivate, which releases inPlaceObject_. The
  // extra reference keeps the object alive until the call has returned.
  IOleInPlaceObject* object = inPlaceObject_;
  object->AddRef();
  HRESULT hr = object->InPlaceDeactivate();
  object->Release();
  return hr;
}

HRESULT TOleContainer::uiDeactivate() { return inPlaceObject_ ? inPlaceObject_->UIDeactivate() : S_OK; }

// Gives the focus to the window of the object active in place; false when there is none, so that
// the caller knows the focus has not moved.
bool TOleContainer::setFocus() {
  if (!inPlaceObject_) return false;
  auto* active =
      static_cast<IOleInPlaceActiveObject*>(OleStdQueryInterface(inPlaceObject_, IID_IOleInPlaceActiveObject));
  if (!active) return false;
  HWND window = nullptr;
  bool done = succeeded(active->GetWindow(&window)) && window;
  if (done) static_cast<VWindow*>(window)->setFocus();
  active->Release();
  return done;
}

// --- IOleWindow and IOleInPlaceSite -------------------------------------------------

HRESULT TOleContainer::GetWindow(HWND* window) {
  oleLog("TOleContainer::GetWindow");
  if (!window) return E_POINTER;
  *window = windowHandle();
  return window_ ? S_OK : E_FAIL;
}

HRESULT TOleContainer::ContextSensitiveHelp(BOOL) {
  oleLog("TOleContainer::ContextSensitiveHelp");
  return E_FAIL;
}

HRESULT TOleContainer::CanInPlaceActivate() {
  oleLog("TOleContainer::CanInPlaceActivate");
  // An object in a dialog's editor, and one shown as its icon, opens in
  // its own window instead.
  for (VWindow* w = window_ ? static_cast<VWindow*>(window_) : nullptr; w; w = w->parentWindow()) {
    if (w->isKindOf(VDialog::classRecord())) return S_FALSE;
  }
  return aspect_ == DVASPECT_CONTENT ? S_OK : S_FALSE;
}

HRESULT TOleContainer::OnInPlaceActivate() {
  oleLog("TOleContainer::OnInPlaceActivate");
  // A pointer left from an earlier activation is released before a new one is fetched.
  OleStdRelease(inPlaceObject_);
  inPlaceObject_ =
      object_ ? static_cast<IOleInPlaceObject*>(OleStdQueryInterface(object_, IID_IOleInPlaceObject)) : nullptr;
  // Emptied so that the next prtToDisplay finds a difference and sends the object its rectangles.
  toldPosition_ = RECT{};
  toldClip_ = RECT{};
  setFlag(kInPlaceActive, true);
  return S_OK;
}

HRESULT TOleContainer::OnUIActivate() {
  oleLog("TOleContainer::OnUIActivate");
  if (gOleApp) gOleApp->setObjectUIActive(true);
  return S_OK;
}

HRESULT TOleContainer::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                        RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) {
  oleLog("TOleContainer::GetWindowContext");
  // Cleared before the first return, so that a failure leaves no stale pointers with the caller.
  // The frame and document set below each carry a reference the object must release.
  if (frame) *frame = nullptr;
  if (document) *document = nullptr;
  if (!window_) return E_FAIL;
  if (frame && gOleApp) {
    *frame = gOleApp->frame();
    (*frame)->AddRef();
  }
  if (document) {
    // Only a window that owns a document has a document window to offer; for others the pointer
    // stays null.
    auto* owner = dynamic_cast<TOleDocumentOwner*>(window_);
    if (TOleDocument* own = owner ? owner->oleDocument() : nullptr) {
      *document = own->uiWindow();
      (*document)->AddRef();
    }
  }
  if (position) {
    *position = RECT{posX_, posY_, posX_ + posWidth_, posY_ + posHeight_};
    // An object scrolled out past the left or top edge still gets an edge inside the window: left
    // -200 with width 100 gives right -100, which becomes 50.
    if (position->right < 0) position->right = 50;
    if (position->bottom < 0) position->bottom = 50;
  }
  if (clip) *clip = clientRect();
  if (frameInfo) {
    frameInfo->fMDIApp = TRUE;
    frameInfo->hwndFrame = nullptr;
    if (gOleApp) gOleApp->GetWindow(&frameInfo->hwndFrame);
    // The container has no accelerators for the object's server to look up.
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT TOleContainer::Scroll(SIZEL) {
  oleLog("TOleContainer::Scroll");
  return E_FAIL;
}

HRESULT TOleContainer::OnUIDeactivate(BOOL) {
  oleLog("TOleContainer::OnUIDeactivate");
  if (!window_) return E_FAIL;
  if (gOleApp) {
    // With no shared menu given, the frame goes back to its own menu bar; its toolbar and status
    // bar follow with the next call.
    gOleApp->SetMenu(nullptr, nullptr, nullptr);
    gOleApp->setObjectUIActive(false);
  }
  return S_OK;
}

HRESULT TOleContainer::OnInPlaceDeactivate() {
  oleLog("TOleContainer::OnInPlaceDeactivate");
  // An object that ends its editing itself (Escape in a note) keeps what
  // it changed, as when the editor ends it: sending copies the storage.
  if ((flags_ & kBound) && (flags_ & kChanged)) SaveObject();
  // Comes after the save, and drops the pointer that inPlaceDeactivate guards with a reference of
  // its own.
  OleStdRelease(inPlaceObject_);
  setFlag(kInPlaceActive, false);
  if (window_) window_->setFocus();
  return S_OK;
}

HRESULT TOleContainer::DiscardUndoState() {
  // No undo state is kept for the object, so there is nothing to discard.
  oleLog("TOleContainer::DiscardUndoState");
  return S_OK;
}

HRESULT TOleContainer::DeactivateAndUndo() {
  oleLog("TOleContainer::DeactivateAndUndo");
  // The item ends the editing; nothing is undone here.
  if (item_) item_->deactivate();
  return S_OK;
}

HRESULT TOleContainer::OnPosRectChange(const RECT* position) {
  oleLog("TOleContainer::OnPosRectChange");
  if (!window_) return E_FAIL;
  if (inPlaceObject_ && position) {
    clip_ = clientRect();
    // The rectangle the object asks for is granted as it is, clipped to the window. The stored
    // position is left alone until prtToDisplay sets it at the next drawing.
    inPlaceObject_->SetObjectRects(position, &clip_);
  }
  return S_OK;
}
