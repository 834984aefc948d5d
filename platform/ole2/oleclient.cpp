// The library calls that load, save, run, draw and make objects, and the
// small helpers of the OLE user interface. Objects come from the registry
// of kinds; every call works through the objects' interfaces alone.
#include <sys/stat.h>

#include <cstring>

#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/olekinds.h"
#include "platform/ole2/oleui.h"

namespace {

// Hands the object its client site and answers the interface asked for;
// the caller's reference to `persist` is given up either way.
HRESULT finishObject(IPersistStorage* persist, IOleClientSite* site, const IID& iid, void** out) {
  // Callers come here only once Load, InitNew or the file's own set-up has succeeded, so an object
  // cannot count on its site during those calls.
  HRESULT hr = S_OK;
  if (site) {
    if (auto* object = static_cast<IOleObject*>(OleStdQueryInterface(persist, IID_IOleObject))) {
      hr = object->SetClientSite(site);
      object->Release();
    }
  }
  // The interface is asked for before the release: the count goes from 1 to 2 and back to 1,
  // leaving the caller's reference. When either step fails, the release gives up the only
  // reference held here.
  if (succeeded(hr)) hr = persist->QueryInterface(iid, out);
  persist->Release();
  return hr;
}

HRESULT makeObject(const CLSID& clsid, IPersistStorage** out) {
  *out = nullptr;
  // A kind activated as another is made as that one.
  const OleKind* kind = oleKindOf(oleTreatAsClass(clsid));
  // An unknown class and a kind that has no maker get the same answer.
  if (!kind || !kind->make) return REGDB_E_CLASSNOTREG;
  return kind->make(IID_IPersistStorage, reinterpret_cast<void**>(out));
}

// stat follows symbolic links, so a link to a regular file passes, while a directory, a device or
// a null path does not.
bool isFile(const char* path) {
  struct stat status {};
  return path && ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// Pairs with the new[] in oleStrDup; null does nothing.
void OleStdFreeString(char* text) { delete[] text; }

// The extra byte copied is the terminating null; the caller owns the result.
char* oleStrDup(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

HRESULT OleLoad(IStorage* storage, const IID& iid, IOleClientSite* site, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!storage) return E_INVALIDARG;
  CLSID clsid;
  // The class stored in the storage picks the kind, so a storage without a readable class fails
  // before any object is made.
  if (HRESULT hr = ReadClassStg(storage, &clsid); failed(hr)) return hr;
  IPersistStorage* persist = nullptr;
  if (HRESULT hr = makeObject(clsid, &persist); failed(hr)) return hr;
  if (HRESULT hr = persist->Load(storage); failed(hr)) {
    persist->Release();
    return hr;
  }
  return finishObject(persist, site, iid, out);
}

// The class goes in first because OleLoad needs it to choose the kind. If Save then fails, the
// class already written is not taken back here.
HRESULT OleSave(IPersistStorage* object, IStorage* storage, BOOL sameAsLoad) {
  if (!object || !storage) return E_INVALIDARG;
  CLSID clsid;
  if (HRESULT hr = object->GetClassID(&clsid); failed(hr)) return hr;
  if (HRESULT hr = WriteClassStg(storage, clsid); failed(hr)) return hr;
  return object->Save(storage, sameAsLoad);
}

// An object without IRunnableObject is always running, as the library's
// static objects are.
HRESULT OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  auto* runnable = static_cast<IRunnableObject*>(OleStdQueryInterface(object, IID_IRunnableObject));
  if (!runnable) return S_OK;
  HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}

// Null counts as not running, but an object without IRunnableObject as running, in step with
// OleRun.
BOOL OleIsRunning(IOleObject* object) {
  if (!object) return FALSE;
  auto* runnable = static_cast<IRunnableObject*>(OleStdQueryInterface(object, IID_IRunnableObject));
  if (!runnable) return TRUE;
  BOOL running = runnable->IsRunning();
  runnable->Release();
  return running;
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL contained) {
  if (!object) return E_INVALIDARG;
  auto* runnable = static_cast<IRunnableObject*>(OleStdQueryInterface(object, IID_IRunnableObject));
  // With nothing to run there is no running state to tie to the container, so this is a success.
  if (!runnable) return S_OK;
  HRESULT hr = runnable->SetContainedObject(contained);
  runnable->Release();
  return hr;
}

HRESULT OleDraw(IUnknown* object, DWORD aspect, VPort* port, const RECT* bounds) {
  if (!object || !port || !bounds) return E_INVALIDARG;
  IViewObject* view = nullptr;
  if (HRESULT hr = object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)); failed(hr)) return hr;
  // Index -1 means the whole object, the value this interface uses for the content aspect.
  HRESULT hr = view->Draw(aspect, -1, nullptr, nullptr, nullptr, port, bounds, nullptr, nullptr, 0);
  view->Release();
  return hr;
}

// The render option and the format are ignored: whatever the caller passes, the new object is only
// initialised on the storage.
HRESULT OleCreate(const CLSID& clsid, const IID& iid, DWORD, FORMATETC*, IOleClientSite* site, IStorage* storage,
                  void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!storage) return E_INVALIDARG;
  IPersistStorage* persist = nullptr;
  if (HRESULT hr = makeObject(clsid, &persist); failed(hr)) return hr;
  if (HRESULT hr = persist->InitNew(storage); failed(hr)) {
    persist->Release();
    return hr;
  }
  return finishObject(persist, site, iid, out);
}

HRESULT OleCreateFromFile(const CLSID&, const char* fileName, const IID& iid, DWORD, FORMATETC*, IOleClientSite* site,
                          IStorage* storage, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!storage || !fileName) return E_INVALIDARG;
  if (!isFile(fileName)) return STG_E_FILENOTFOUND;
  // A file that only looks like a picture (a damaged one) is kept as a
  // package instead.
  HRESULT hr = REGDB_E_CLASSNOTREG;
  // Tries Picture first when the file looks like one, then Package on the same storage. A file
  // that is not a picture skips the null entry. When both fail, the caller gets the Package's
  // error, since hr is overwritten on each round.
  for (const CLSID* clsid : {isPictureFile(fileName) ? &CLSID_KonferraPicture : nullptr, &CLSID_KonferraPackage}) {
    if (!clsid) continue;
    IPersistStorage* persist = nullptr;
    if (hr = makeObject(*clsid, &persist); failed(hr)) continue;
    hr = persist->InitNew(storage);
    if (succeeded(hr)) {
      auto* init = static_cast<IOleFileInit*>(OleStdQueryInterface(persist, IID_IOleFileInit));
      hr = init ? init->InitFromFile(fileName) : E_NOINTERFACE;
      if (init) init->Release();
    }
    // Past this point there is no second try: a failure to set the site or find the interface is
    // returned as it is.
    if (succeeded(hr)) return finishObject(persist, site, iid, out);
    persist->Release();
  }
  return hr;
}

HRESULT OleCreateLinkToFile(const char* fileName, const IID& iid, DWORD, FORMATETC*, IOleClientSite* site,
                            IStorage* storage, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!storage || !fileName) return E_INVALIDARG;
  if (!isFile(fileName)) return STG_E_FILENOTFOUND;
  IPersistStorage* persist = nullptr;
  if (HRESULT hr = makeObject(CLSID_KonferraFileLink, &persist); failed(hr)) return hr;
  HRESULT hr = persist->InitNew(storage);
  if (succeeded(hr)) {
    auto* link = static_cast<IOleLink*>(OleStdQueryInterface(persist, IID_IOleLink));
    hr = link ? link->SetSourceDisplayName(fileName) : E_NOINTERFACE;
    // A missing IOleLink has already made hr a failure, so link is not null here. The update runs
    // at creation, and its failure makes the whole call fail.
    if (succeeded(hr)) hr = link->Update(nullptr);
    if (link) link->Release();
  }
  if (failed(hr)) {
    persist->Release();
    return hr;
  }
  return finishObject(persist, site, iid, out);
}

// The child is transacted, so what is written to it reaches the parent only when the child is
// committed. The caller releases it.
IStorage* OleStdCreateChildStorage(IStorage* parent, const char* name) {
  if (!parent || !name) return nullptr;
  IStorage* child = nullptr;
  constexpr DWORD mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED | STGM_CREATE;
  if (failed(parent->CreateStorage(name, mode, 0, 0, &child))) return nullptr;
  return child;
}

// The result is an untyped pointer that callers cast with static_cast, which adjusts nothing: the
// type cast to must be the interface that iid names.
void* OleStdQueryInterface(IUnknown* object, const IID& iid) {
  if (!object) return nullptr;
  void* out = nullptr;
  if (failed(object->QueryInterface(iid, &out))) return nullptr;
  return out;
}

// Makes the new cache before dropping the old one, so a failure on the way returns with the old
// aspect's cache and *currentAspect unchanged.
HRESULT OleStdSwitchDisplayAspect(IOleObject* object, DWORD* currentAspect, DWORD newAspect, const char* iconName,
                                  BOOL deleteOldAspect, BOOL setupViewAdvise, IAdviseSink* sink, BOOL* mustUpdate) {
  if (!object || !currentAspect) return E_INVALIDARG;
  if (mustUpdate) *mustUpdate = FALSE;
  auto* cache = static_cast<IOleCache*>(OleStdQueryInterface(object, IID_IOleCache));
  if (!cache) return OLE_E_STATIC;
  FORMATETC format;
  format.dwAspect = newAspect;
  format.tymed = TYMED_MFPICT;
  DWORD connection = 0;
  HRESULT hr = cache->Cache(&format, ADVF_PRIMEFIRST, &connection);
  if (succeeded(hr) && newAspect == DVASPECT_ICON && iconName) {
    // An icon of the caller's choosing: its resource name.
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.data = const_cast<char*>(iconName);
    // FALSE leaves the name with the caller. This result replaces the one from Cache, so an
    // S_FALSE for an empty cache no longer counts once the icon is set.
    hr = cache->SetData(&format, &medium, FALSE);
  }
  if (failed(hr)) {
    cache->Release();
    return hr;
  }
  // A cache made empty must be filled by an update before it draws.
  if (mustUpdate) *mustUpdate = hr == S_FALSE;
  DWORD oldAspect = *currentAspect;
  // When the aspect stays the same nothing is dropped, as that would remove the cache just asked
  // for.
  if (deleteOldAspect && oldAspect != newAspect) {
    IEnumSTATDATA* entries = nullptr;
    if (succeeded(cache->EnumCache(&entries)) && entries) {
      // Connections are collected first and removed after the enumerator is released, so the cache
      // does not change while it is being walked.
      std::vector<DWORD> drop;
      STATDATA entry;
      while (entries->Next(1, &entry, nullptr) == S_OK)
        if (entry.formatetc.dwAspect == oldAspect) drop.push_back(entry.dwConnection);
      entries->Release();
      for (DWORD c : drop) cache->Uncache(c);
    }
  }
  cache->Release();
  if (setupViewAdvise && sink) {
    if (auto* view = static_cast<IViewObject*>(OleStdQueryInterface(object, IID_IViewObject))) {
      view->SetAdvise(newAspect, 0, sink);
      view->Release();
    }
  }
  *currentAspect = newAspect;
  // S_OK even when the cache is still empty; only mustUpdate tells the caller so.
  return S_OK;
}

namespace {

// What an HOLEMENU points to; the widths are a copy, so the caller's structure may go away.
struct MenuDescriptor {
  HMENU shared;
  OLEMENUGROUPWIDTHS widths;
};

}  // namespace

HOLEMENU OleCreateMenuDescriptor(HMENU shared, const OLEMENUGROUPWIDTHS* widths) {
  if (!shared) return nullptr;
  // Without widths, the groups take the structure's default values.
  return new MenuDescriptor{shared, widths ? *widths : OLEMENUGROUPWIDTHS{}};
}

// Frees the descriptor by its real type, so only a handle from OleCreateMenuDescriptor, or null,
// may be passed.
void OleDestroyMenuDescriptor(HOLEMENU descriptor) { delete static_cast<MenuDescriptor*>(descriptor); }
