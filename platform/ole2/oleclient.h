// The interfaces of embedded and linked objects and of their client sites:
// the object itself, its view, its persistence in a storage, its cache,
// links and monikers, in-place activation; and the library calls that
// load, save, run, draw and create objects. Objects come from the kinds of
// object this layer knows (olekinds.h) in place of servers registered with
// the system. A port is the program's drawing port (VPort).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ole2/oleobjects.h"

class VPort;

using LONG = std::int32_t;

struct SIZEL {
  LONG cx = 0, cy = 0;
  friend bool operator==(const SIZEL&, const SIZEL&) = default;
};

constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleClientSite{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IAdviseSink{0x0000010F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IViewObject{0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IViewObject2{0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IPersistStorage{0x0000010A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleCache{0x0000011E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleLink{0x0000011D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleInPlaceObject{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleInPlaceSite{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IEnumSTATDATA{0x00000105, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IEnumOLEVERB{0x00000104, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IRunnableObject{0x00000126, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = hresult(0x00040180);
constexpr HRESULT OLEOBJ_E_NOVERBS = hresult(0x80040180);
constexpr HRESULT OLEOBJ_E_INVALIDVERB = hresult(0x80040181);
constexpr HRESULT VIEW_E_DRAW = hresult(0x80040140);
constexpr HRESULT CACHE_E_NOCACHE_UPDATED = hresult(0x80040170);
constexpr HRESULT DV_E_FORMATETC = hresult(0x80040064);

// Verbs every object understands, besides its own 0..n.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

constexpr DWORD OLEWHICHMK_CONTAINER = 1;
constexpr DWORD OLEWHICHMK_OBJREL = 2;
constexpr DWORD OLEWHICHMK_OBJFULL = 3;

constexpr DWORD OLEGETMONIKER_ONLYIFTHERE = 1;
constexpr DWORD OLEGETMONIKER_FORCEASSIGN = 2;
constexpr DWORD OLEGETMONIKER_UNASSIGN = 3;
constexpr DWORD OLEGETMONIKER_TEMPFORUSER = 4;

constexpr DWORD USERCLASSTYPE_FULL = 1;
constexpr DWORD USERCLASSTYPE_SHORT = 2;
constexpr DWORD USERCLASSTYPE_APPNAME = 3;

constexpr DWORD DVASPECT_THUMBNAIL = 2;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD DVASPECT_DOCPRINT = 8;

constexpr DWORD ADVF_NODATA = 1;
constexpr DWORD ADVF_PRIMEFIRST = 2;
constexpr DWORD ADVF_ONLYONCE = 4;

constexpr DWORD OLEUPDATE_ALWAYS = 1;
constexpr DWORD OLEUPDATE_ONCALL = 3;

// What an object keeps drawn of itself when it is made.
constexpr DWORD OLERENDER_NONE = 0;
constexpr DWORD OLERENDER_DRAW = 1;
constexpr DWORD OLERENDER_FORMAT = 2;

// Monikers' kinds (IMoniker::IsSystemMoniker).
constexpr DWORD MKSYS_NONE = 0;
constexpr DWORD MKSYS_GENERICCOMPOSITE = 1;
constexpr DWORD MKSYS_FILEMONIKER = 2;
constexpr DWORD MKSYS_ITEMMONIKER = 4;

// A verb's menu flags and attributes.
constexpr DWORD MF_GRAYED = 0x0001;
constexpr DWORD OLEVERBATTRIB_NEVERDIRTIES = 1;
constexpr DWORD OLEVERBATTRIB_ONCONTAINERMENU = 2;

// Miscellaneous status bits (IOleObject::GetMiscStatus).
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x0001;
constexpr DWORD OLEMISC_ONLYICONIC = 0x0002;
constexpr DWORD OLEMISC_INSIDEOUT = 0x0080;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x0100;

struct STATDATA {
  FORMATETC formatetc;
  DWORD advf = 0;
  IAdviseSink* pAdvSink = nullptr;
  DWORD dwConnection = 0;
};

// One verb of an object; the name is the menu text with its & mnemonic.
struct OLEVERB {
  LONG lVerb = 0;
  std::string name;
  DWORD fuFlags = 0;
  DWORD grfAttribs = 0;
};

// What the container tells an object active in place about its frame.
struct OLEINPLACEFRAMEINFO {
  std::uint32_t cb = sizeof(OLEINPLACEFRAMEINFO);
  BOOL fMDIApp = FALSE;
  HWND hwndFrame = nullptr;
  void* haccel = nullptr;
  std::uint32_t cAccelEntries = 0;
};

// Strings handed out by objects (user types, display names) are the
// caller's, freed with OleStdFreeString.
void OleStdFreeString(char* text);
char* oleStrDup(const std::string& text);

class IAdviseSink : public IUnknown {
 public:
  virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
  virtual void OnRename(IMoniker* moniker) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;

 protected:
  ~IAdviseSink() = default;
};

class IEnumSTATDATA : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, STATDATA* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** out) = 0;

 protected:
  ~IEnumSTATDATA() = default;
};

class IEnumOLEVERB : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, OLEVERB* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumOLEVERB** out) = 0;

 protected:
  ~IEnumOLEVERB() = default;
};

// Names an object: an item inside a container ("\" then the item's name),
// a file by its absolute path, or one moniker composed with another.
class IMoniker : public IUnknown {
 public:
  // The moniker's text; the caller frees it with OleStdFreeString.
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, char** name) = 0;
  virtual HRESULT BindToObject(IBindCtx* context, IMoniker* left, const IID& iid, void** out) = 0;
  virtual HRESULT IsEqual(IMoniker* other) = 0;
  virtual HRESULT IsSystemMoniker(DWORD* kind) = 0;

 protected:
  ~IMoniker() = default;
};

class IOleClientSite : public IUnknown {
 public:
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) = 0;
  virtual HRESULT GetContainer(IOleContainer** out) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

class IOleObject : public IUnknown {
 public:
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** out) = 0;
  virtual HRESULT SetHostNames(const char* containerApp, const char* containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) = 0;
  virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** out) = 0;
  // Runs a verb; the rectangle is the object's place in the parent window.
  virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** out) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // The caller frees the text with OleStdFreeString.
  virtual HRESULT GetUserType(DWORD form, char** userType) = 0;
  // Sizes in HIMETRIC units (hundredths of a millimetre).
  virtual HRESULT SetExtent(DWORD aspect, const SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** out) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(void* palette) = 0;

 protected:
  ~IOleObject() = default;
};

class IViewObject : public IUnknown {
 public:
  // Draws the aspect into the bounds (pixels of the port); `target` is the
  // device the drawing is meant for (null: the port's own).
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, VPort* target, VPort* port,
                       const RECT* bounds, const RECT* windowBounds, void* continueFunction, DWORD continueArg) = 0;
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) = 0;

 protected:
  ~IViewObject() = default;
};

class IViewObject2 : public IViewObject {
 public:
  virtual HRESULT GetExtent(DWORD aspect, LONG index, void* targetDevice, SIZEL* size) = 0;

 protected:
  ~IViewObject2() = default;
};

class IPersistStorage : public IPersist {
 public:
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;

 protected:
  ~IPersistStorage() = default;
};

class IOleCache : public IUnknown {
 public:
  virtual HRESULT Cache(FORMATETC* format, DWORD advf, DWORD* connection) = 0;
  virtual HRESULT Uncache(DWORD connection) = 0;
  virtual HRESULT EnumCache(IEnumSTATDATA** out) = 0;
  virtual HRESULT InitCache(IDataObject* data) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;

 protected:
  ~IOleCache() = default;
};

class IOleLink : public IUnknown {
 public:
  virtual HRESULT SetUpdateOptions(DWORD options) = 0;
  virtual HRESULT GetUpdateOptions(DWORD* options) = 0;
  virtual HRESULT SetSourceMoniker(IMoniker* moniker, const CLSID& clsid) = 0;
  virtual HRESULT GetSourceMoniker(IMoniker** out) = 0;
  virtual HRESULT SetSourceDisplayName(const char* name) = 0;
  // The caller frees the text with OleStdFreeString.
  virtual HRESULT GetSourceDisplayName(char** name) = 0;
  virtual HRESULT BindToSource(DWORD flags, IBindCtx* context) = 0;
  virtual HRESULT BindIfRunning() = 0;
  virtual HRESULT GetBoundSource(IUnknown** out) = 0;
  virtual HRESULT UnbindSource() = 0;
  virtual HRESULT Update(IBindCtx* context) = 0;

 protected:
  ~IOleLink() = default;
};

class IRunnableObject : public IUnknown {
 public:
  virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
  virtual HRESULT Run(IBindCtx* context) = 0;
  virtual BOOL IsRunning() = 0;
  virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
  virtual HRESULT SetContainedObject(BOOL contained) = 0;

 protected:
  ~IRunnableObject() = default;
};

class IOleInPlaceObject : public IOleWindow {
 public:
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

class IOleInPlaceSite : public IOleWindow {
 public:
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                                   OLEINPLACEFRAMEINFO* frameInfo) = 0;
  virtual HRESULT Scroll(SIZEL extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

// --- loading, saving, running and drawing ----------------------------------

// Loads the object whose class the storage names (ReadClassStg) from the
// kinds this layer knows; REGDB_E_CLASSNOTREG for any other class.
HRESULT OleLoad(IStorage* storage, const IID& iid, IOleClientSite* site, void** out);
// Writes the object's class into the storage, then the object itself.
HRESULT OleSave(IPersistStorage* object, IStorage* storage, BOOL sameAsLoad);
HRESULT OleRun(IUnknown* object);
BOOL OleIsRunning(IOleObject* object);
HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);
// Draws the object's aspect into the rectangle of the port.
HRESULT OleDraw(IUnknown* object, DWORD aspect, VPort* port, const RECT* bounds);

// --- making objects ----------------------------------------------------------

// A new object of a kind, its storage initialised.
HRESULT OleCreate(const CLSID& clsid, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                  IStorage* storage, void** out);
// An object holding a copy of the file: a Picture for image files, a
// Package for any other (the class argument is ignored, as the library's).
HRESULT OleCreateFromFile(const CLSID& clsid, const char* fileName, const IID& iid, DWORD render, FORMATETC* format,
                          IOleClientSite* site, IStorage* storage, void** out);
// A link to the whole file, with its presentation cached.
HRESULT OleCreateLinkToFile(const char* fileName, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                            IStorage* storage, void** out);

// --- monikers -----------------------------------------------------------------

HRESULT CreateItemMoniker(const char* delimiter, const char* item, IMoniker** out);
HRESULT CreateFileMoniker(const char* path, IMoniker** out);
// Null on either side answers the other one (a reference added).
HRESULT CreateGenericComposite(IMoniker* first, IMoniker* rest, IMoniker** out);
HRESULT BindMoniker(IMoniker* moniker, DWORD options, const IID& iid, void** out);

// --- the OLE user interface's helpers -------------------------------------------

// A child storage made in the parent (read-write, share-exclusive,
// transacted, replacing one of that name), or null.
IStorage* OleStdCreateChildStorage(IStorage* parent, const char* name);
// The interface, a reference added, or null.
void* OleStdQueryInterface(IUnknown* object, const IID& iid);
// Switches the object's display between content and icon: the cache of the
// new aspect made (with the icon for DVASPECT_ICON, null for the kind's
// own), the old one removed unless `keepOld`, the view advise moved.
HRESULT OleStdSwitchDisplayAspect(IOleObject* object, DWORD* currentAspect, DWORD newAspect, const char* iconName,
                                  BOOL deleteOldAspect, BOOL setupViewAdvise, IAdviseSink* sink, BOOL* mustUpdate);
// The hatching of an object open in its own window, over the rectangle.
constexpr DWORD OLEUI_SHADEOBJECT = 0x0001;
constexpr DWORD OLEUI_SHADEBORDERIN = 0x0002;
void OleUIDrawShading(const RECT* rectangle, VPort* port, DWORD flags, int width);
// A shared menu's descriptor for the layer (OleSetMenuDescriptor), or null.
HOLEMENU OleCreateMenuDescriptor(HMENU shared, const OLEMENUGROUPWIDTHS* widths);
void OleDestroyMenuDescriptor(HOLEMENU descriptor);
