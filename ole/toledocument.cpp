/*
 * Gives an editor or a stream a compound-file storage for objects and shows it to OLE through six
 * interface parts sharing one reference count. Construction builds the parts, takes the first
 * reference, then creates or opens the storage; an editor that is not read-only also becomes a
 * drop target until revokeDropTarget. In a drag, DragEnter records what the data can become, and
 * DragOver and Drop decide from those flags. SetActiveObject stores the in-place object that
 * activation, resizing and key handling are passed to. Persistence, container, data and
 * drop-source calls are stubs that log and report success.
 */
#include "ole/toledocument.h"

#include <chrono>

#include "editor/twineditor.h"
#include "ole/toleapp.h"
#include "ole/toleeditor.h"
#include "ole/tolelockbytes.h"
#include "ole/toleobject.h"
#include "platform/ole2/oledata.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/win/winstring.h"

namespace {

// Counts the documents of the run; each new one adds 1 first, so the first
// document (the application's) is number 2.
std::int32_t gDocumentCount = 1;

// Serves both for a child storage made under a parent and for a root opened for writing.
constexpr DWORD kChildMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;                        // 0x12
// The file goes away with the last reference to its storage, so a temporary document leaves
// nothing on disk.
constexpr DWORD kTempMode = STGM_DELETEONRELEASE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x04000012
constexpr DWORD kStreamCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;   // 0x1012
// STGM_READ is 0, so the value shows just the sharing bit.
constexpr DWORD kStreamReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;                       // 0x20

}  // namespace

// The six interface parts; each forwards to the one document.
struct TOleDocument::Parts {
  // The parts hold plain references back to the document, which owns them through parts_, so they
  // live as long as it does and need no count of their own.
  explicit Parts(TOleDocument& d) : persist(d), container(d), data(d), target(d), source(d), window(d) {}

  // Doubles as the document's IUnknown: QueryInterface hands out this part for IID_IUnknown
  // whichever part is asked, so comparing IUnknown pointers shows that two interfaces belong to
  // one document.
  struct Persist final : IPersistFile {
    explicit Persist(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT GetClassID(CLSID* clsid) override {
      // The stub reports S_OK, so out parameters are filled with an empty value first; otherwise a
      // caller would go on to read an unset variable. The other stubbed methods with results do
      // the same.
      if (clsid) *clsid = CLSID_NULL;
      return doc.stub("TOleDocument::IPersistFile::GetClassID called");
    }
    HRESULT IsDirty() override { return doc.stub("TOleDocument::IPersistFile::IsDirty called"); }
    HRESULT Load(const char*, DWORD) override { return doc.stub("TOleDocument::IPersistFile::Load called"); }
    HRESULT Save(const char*, BOOL) override { return doc.stub("TOleDocument::IPersistFile::Save called"); }
    HRESULT SaveCompleted(const char*) override { return doc.stub("TOleDocument::IPersistFile::SaveCompleted called"); }
    HRESULT GetCurFile(char** fileName) override {
      if (fileName) *fileName = nullptr;
      return doc.stub("TOleDocument::IPersistFile::GetCurFile called");
    }
    TOleDocument& doc;
  } persist;

  struct Container final : IOleItemContainer {
    explicit Container(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT ParseDisplayName(IBindCtx*, const char*, ULONG* eaten, IMoniker** out) override {
      if (eaten) *eaten = 0;
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IParseDisplayName::ParseDisplayName called");
    }
    HRESULT EnumObjects(DWORD, IEnumUnknown** out) override {
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IOleContainer::EnumObjects called");
    }
    HRESULT LockContainer(BOOL) override { return doc.stub("TOleDocument::IOleContainer::LockContainer called"); }
    HRESULT GetObject(const char*, DWORD, IBindCtx*, const IID&, void** out) override {
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IOleItemContainer::GetObject called");
    }
    HRESULT GetObjectStorage(const char*, IBindCtx*, const IID&, void** out) override {
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IOleItemContainer::GetObjectStorage called");
    }
    HRESULT IsRunning(const char*) override { return doc.stub("TOleDocument::IOleItemContainer::IsRunning called"); }
    TOleDocument& doc;
  } container;

  struct Data final : IDataObject {
    explicit Data(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT GetData(FORMATETC*, STGMEDIUM* medium) override {
      // An empty medium holds nothing, so a caller that releases it after the S_OK has nothing to
      // free.
      if (medium) *medium = STGMEDIUM{};
      return doc.stub("TOleDocument::IDataObject::GetData called");
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override {
      return doc.stub("TOleDocument::IDataObject::GetDataHere called");
    }
    HRESULT QueryGetData(FORMATETC*) override { return doc.stub("TOleDocument::IDataObject::QueryGetData called"); }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
      if (out) *out = FORMATETC{};
      return doc.stub("TOleDocument::IDataObject::GetCanonicalFormatEtc called");
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override {
      return doc.stub("TOleDocument::IDataObject::SetData called");
    }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IDataObject::EnumFormatEtc called");
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
      if (connection) *connection = 0;
      return doc.stub("TOleDocument::DAdvise called");
    }
    HRESULT DUnadvise(DWORD) override { return doc.stub("TOleDocument::DUnadvise called"); }
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
      if (out) *out = nullptr;
      return doc.stub("TOleDocument::IDataObject::EnumDAdvise called");
    }
    TOleDocument& doc;
  } data;

  // Unlike the stubbed parts, this one passes its calls to working methods of the document, which
  // keep the state of the drag between them.
  struct Target final : IDropTarget {
    explicit Target(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT DragEnter(IDataObject* d, DWORD k, POINTL p, DWORD* e) override { return doc.DragEnter(d, k, p, e); }
    HRESULT DragOver(DWORD k, POINTL p, DWORD* e) override { return doc.DragOver(k, p, e); }
    HRESULT DragLeave() override { return doc.DragLeave(); }
    HRESULT Drop(IDataObject* d, DWORD k, POINTL p, DWORD* e) override { return doc.Drop(d, k, p, e); }
    TOleDocument& doc;
  } target;

  struct Source final : IDropSource {
    explicit Source(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT QueryContinueDrag(BOOL, DWORD) override {
      return doc.stub("TOleDocument::IDropSource::QueryContinueDrag called");
    }
    HRESULT GiveFeedback(DWORD) override { return doc.stub("TOleDocument::IDropSource::GiveFeedback called"); }
    TOleDocument& doc;
  } source;

  // Answers for IOleWindow as well, since IOleInPlaceUIWindow derives from it.
  struct Window final : IOleInPlaceUIWindow {
    explicit Window(TOleDocument& d) : doc(d) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return doc.QueryInterface(iid, out); }
    ULONG AddRef() override { return doc.AddRef(); }
    ULONG Release() override { return doc.Release(); }
    HRESULT GetWindow(HWND* window) override { return doc.GetWindow(window); }
    HRESULT ContextSensitiveHelp(BOOL enter) override { return doc.ContextSensitiveHelp(enter); }
    HRESULT GetBorder(RECT* border) override { return doc.GetBorder(border); }
    HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) override { return doc.RequestBorderSpace(widths); }
    HRESULT SetBorderSpace(const BORDERWIDTHS* widths) override { return doc.SetBorderSpace(widths); }
    HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name) override {
      return doc.SetActiveObject(object, name);
    }
    TOleDocument& doc;
  } window;
};

// These accessors add no reference. Whoever keeps the pointer beyond the document's own lifetime
// needs an AddRef, which QueryInterface does for its callers.
IPersistFile* TOleDocument::persistFile() { return &parts_->persist; }
IOleItemContainer* TOleDocument::itemContainer() { return &parts_->container; }
IDataObject* TOleDocument::dataObject() { return &parts_->data; }
IDropTarget* TOleDocument::dropTarget() { return &parts_->target; }
IDropSource* TOleDocument::dropSource() { return &parts_->source; }
IOleInPlaceUIWindow* TOleDocument::uiWindow() { return &parts_->window; }

void TOleDocument::initFields() {
  // Has to come before anything asks for an interface, because the accessors take addresses inside
  // this block.
  parts_ = std::make_unique<Parts>(*this);
  // The number keeps names apart within a run, which matters because InitNewFile uses the name for
  // the child storage and two children of one parent cannot share one. The text before the number
  // takes 26 of the 31 characters a compound-file element name may have, leaving room for five
  // digits.
  name_ = wsprintf(64, "Konferra OLE 2.0 Document %d", static_cast<int>(++gDocumentCount));
}

TOleDocument::TOleDocument(TWinEditor* editor, TOleDocument* parent) : editor_(editor) {
  oleLog("TOleDocument constructor", true);
  initFields();
  // This reference belongs to the creator, who ends the document with Release. It is taken before
  // any interface is handed out, so that a callee that adds and drops a reference cannot bring the
  // count back to zero and delete the document during construction.
  AddRef();
  // Without a storage there is nowhere to put a dropped object, and a read-only editor must not
  // change, so neither is registered.
  if (InitNewFile(parent, nullptr) && editor_ && !editor_->isReadOnly()) {
    oleLog("TOleDocument registering as drop target", true);
    RegisterDragDrop(static_cast<VWindow*>(editor_), dropTarget());
    // The external lock keeps the document reachable while it is registered; revokeDropTarget
    // takes it off again.
    CoLockObjectExternal(persistFile(), TRUE, FALSE);
    oleLogCloseLevel();
  }
  oleLogCloseLevel();
}

// A document made here has no editor, so it is not registered for drops, and window and border
// calls on it fail. The readOnly choice matters for opening; a new storage is made writable.
TOleDocument::TOleDocument(TDBStream* stream, bool create, bool readOnly) {
  oleLog("TOleDocument on TDBStream constructor", true);
  initFields();
  AddRef();
  if (create) {
    InitNewFile(nullptr, stream);
  } else {
    openFile(stream, readOnly);
  }
  oleLogCloseLevel();
}

TOleDocument::~TOleDocument() {
  OleStdRelease(activeObject_);
  if (storage_) {
    ULONG left = storage_->Release();
    // Whoever still holds the storage must not keep the file open.
    while (left > 0) {
      oleLog("TOleDocument::~TOleDocument; lpStg had extra ref");
      left = storage_->Release();
    }
    storage_ = nullptr;
    oleLog(wsprintf(64, "TOleDocument::~TOleDocument; lpStg refs = %d", static_cast<int>(left)));
  }
  // Comes after the storage, which was built on these lock bytes and may still write through them
  // until it is released.
  if (lockBytes_) {
    ULONG left = OleStdRelease(lockBytes_);
    oleLog(wsprintf(64, "TOleDocument::~TOleDocument; lockBytes refs = %d", static_cast<int>(left)));
  }
}

void TOleDocument::logResult(const char* text, HRESULT hr) { oleLogResult(text, hr); }

// Picks one of three places for the new storage: a parent wins over a stream, and with neither the
// storage is a temporary file. On failure the HRESULT stays in lastResult_ and fileName_ is left
// as it was.
bool TOleDocument::InitNewFile(TOleDocument* parent, TDBStream* stream) {
  lastResult_ = S_OK;
  parent_ = parent;
  HRESULT hr;
  if (parent_) {
    oleLog("TOleDocument::InitNewFile creating child storage", true);
    IStorage* above = parent_->getStorage();
    // The parent may itself have failed to get a storage, which counts as a failure here. A child
    // storage depends on the one above it: once the parent's is released, calls on the child fail,
    // so the parent document must stay as long as this one is used.
    hr = above ? above->CreateStorage(name_.c_str(), kChildMode, 0, 0, &storage_) : E_FAIL;
    if (failed(hr)) logResult("TOleDocument::InitNewFile error creating child storage", hr);
  } else if (stream) {
    oleLog("TOleDocument::InitNewFile creating streamed root storage", true);
    lockBytes_ = new TOleLockBytes(stream);
    // The document's own reference, given back in the destructor.
    lockBytes_->AddRef();
    hr = StgCreateDocfileOnILockBytes(lockBytes_, kStreamCreateMode, 0, &storage_);
    if (failed(hr)) logResult("TOleDocument::InitNewFile error creating root storage on TLockBytes", hr);
  } else {
    oleLog("TOleDocument::InitNewFile creating temp root storage", true);
    // With a null name the system picks a unique temporary file name.
    hr = StgCreateDocfile(nullptr, kTempMode, 0, &storage_);
    if (failed(hr)) logResult("TOleDocument::InitNewFile error creating temp root storage", hr);
  }
  lastResult_ = hr;
  oleLogCloseLevel();
  if (failed(hr)) return false;
  fileName_ = "Untitled";
  return true;
}

bool TOleDocument::openFile(TDBStream* stream, bool readOnly) {
  if (!stream) {
    oleLog("TOleDocument::openFile: strm = NIL");
    return false;
  }
  oleLog("TOleDocument::openFile", true);
  lockBytes_ = new TOleLockBytes(stream);
  lockBytes_->AddRef();
  oleLog("TOleDocument::openFile calling StgOpenStorageOnILockBytes", true);
  // A read-only open asks for 0x20, which lets other readers in; a writable one asks for 0x12,
  // which shuts out everyone else.
  lastResult_ =
      StgOpenStorageOnILockBytes(lockBytes_, nullptr, readOnly ? kStreamReadMode : kChildMode, nullptr, 0, &storage_);
  // Closes the inner log level. The outer one, opened at the top of the method, must be closed on
  // both the failing and the succeeding way out, or later log lines stay nested too deep.
  oleLogCloseLevel();
  if (failed(lastResult_)) {
    logResult("TOleDocument::openFile error opening root storage on TLockBytes", lastResult_);
    oleLogCloseLevel();
    return false;
  }
  fileName_ = "Untitled";
  oleLogCloseLevel();
  return true;
}

IMoniker* TOleDocument::getFullMoniker() {
  oleLog("TOleDocument::getFullMoniker", true);
  oleLogCloseLevel();
  return nullptr;
}

// Call this while the editor still exists, since the registration is keyed by its window. The
// caller should hold a reference of its own: both calls can give references back, and editor_ is
// read between them.
void TOleDocument::revokeDropTarget() {
  if (!editor_) return;
  oleLog("TOleDocument un-registering as drop target", true);
  CoLockObjectExternal(persistFile(), FALSE, TRUE);
  RevokeDragDrop(static_cast<VWindow*>(editor_));
  oleLogCloseLevel();
}

// Tells the in-place object first and then the application, which on activation gets the object
// and its name and on deactivation gets null for both. With no active object the application is
// not told anything.
void TOleDocument::docActivated(bool active) {
  oleLog(wsprintf(96, "TOleDocument::docActivated called, 'active' switch = %d", active ? 1 : 0));
  if (!activeObject_) return;
  oleLog("TOleDocument::docActivated calling IOleInPlacePActiveObject::OnDocWindowActivate", true);
  lastResult_ = activeObject_->OnDocWindowActivate(active);
  if (failed(lastResult_)) logResult("TOleDocument::docActivated error calling OnDocWindowActivate", lastResult_);
  oleLogCloseLevel();
  if (gOleApp) {
    gOleApp->SetActiveObject(active ? activeObject_ : nullptr, active ? activeName_.c_str() : nullptr);
  }
}

void TOleDocument::docResized(const RECT& rectangle) {
  if (!activeObject_) return;
  // FALSE says that the document window changed, not the frame window. The object gets uiWindow()
  // so that it can negotiate its border space again through GetBorder, RequestBorderSpace and
  // SetBorderSpace.
  lastResult_ = activeObject_->ResizeBorder(&rectangle, uiWindow(), FALSE);
  if (failed(lastResult_)) logResult("TOleDocument::docResized error calling ResizeBorder", lastResult_);
}

bool TOleDocument::translateAccelerator(MSG* message) {
  // Compared with S_OK rather than tested for success, because S_FALSE is a success code that
  // means the key was not used; the caller then handles the message itself.
  return activeObject_ && activeObject_->TranslateAccelerator(message) == S_OK;
}

// Looks the IID up in a small table, so a new interface needs a part, an accessor and a row here.
// On no match the out pointer is set to null, as COM callers expect.
HRESULT TOleDocument::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  struct Match {
    const IID& iid;
    // Each accessor returns its exact interface type before the conversion to void*, so the caller
    // can cast the address back to that interface. The document's own address would not do.
    void* part;
    const char* line;
  } matches[] = {
      {IID_IUnknown, persistFile(), "TOleDocument::QueryInterface; IID_IUnknown requested"},
      {IID_IPersistFile, persistFile(), "TOleDocument::QueryInterface; IID_IPersistFile requested"},
      {IID_IOleItemContainer, itemContainer(), "TOleDocument::QueryInterface; IID_IOleItemContainer requested"},
      {IID_IDataObject, dataObject(), "TOleDocument::QueryInterface; IID_IDataObject requested"},
      {IID_IDropSource, dropSource(), "TOleDocument::QueryInterface; IID_IDropSource requested"},
      {IID_IDropTarget, dropTarget(), "TOleDocument::QueryInterface; IID_IDropTarget requested"},
      {IID_IOleWindow, uiWindow(), "TOleDocument::QueryInterface; IOleWindow requested"},
      {IID_IOleInPlaceUIWindow, uiWindow(), "TOleDocument::QueryInterface; IOleInPlaceUIWindow requested"},
  };
  for (const Match& m : matches) {
    if (m.iid != iid) continue;
    oleLog(m.line, true);
    *out = m.part;
    // This reference is the caller's to release.
    AddRef();
    oleLogCloseLevel();
    return S_OK;
  }
  *out = nullptr;
  oleLog("TOleDocument::QueryInterface; unimplemented IID requested");
  return E_NOINTERFACE;
}

ULONG TOleDocument::AddRef() {
  ++refs_;
  oleLog(wsprintf(64, "TOleDocument::AddRef; refCount = %d", static_cast<int>(refs_)));
  return refs_;
}

ULONG TOleDocument::Release() {
  // The count is copied because refs_ no longer exists after the delete; nothing below that may
  // touch a member.
  ULONG left = --refs_;
  oleLog(wsprintf(64, "TOleDocument::Release; refCount = %d", static_cast<int>(left)));
  if (left == 0) delete this;
  return left;
}

HRESULT TOleDocument::GetWindow(HWND* window) {
  oleLog("TOleDocument::GetWindow");
  if (!window) return E_POINTER;
  *window = editor_ ? static_cast<VWindow*>(editor_) : nullptr;
  return editor_ ? S_OK : E_FAIL;
}

HRESULT TOleDocument::ContextSensitiveHelp(BOOL) {
  oleLog("TOleDocument::ContextSensitiveHelp");
  return E_FAIL;
}

HRESULT TOleDocument::GetBorder(RECT* border) {
  oleLog("TOleDocument::GetBorder");
  if (!border) return E_POINTER;
  *border = RECT{};
  // The rectangle is already zeroed here, so a caller that ignores the code sees an empty border.
  if (!editor_) return INPLACE_E_NOTOOLSPACE;
  border->right = editor_->width();
  border->bottom = editor_->height();
  return S_OK;
}

// Only answers whether the tools would fit; nothing moves until SetBorderSpace. Null widths are
// refused here, while SetBorderSpace takes them as a request for no tools.
HRESULT TOleDocument::RequestBorderSpace(const BORDERWIDTHS* widths) {
  oleLog("TOleDocument::RequestBorderSpace");
  if (!editor_) return E_FAIL;
  if (!widths) return INPLACE_E_NOTOOLSPACE;
  RECT border;
  GetBorder(&border);
  // The test is strict, so at least one pixel is left in each direction. In an editor 300 high, 20
  // at the top and 279 at the bottom fit, being 299, but 20 and 280 do not.
  bool fits = widths->top + widths->bottom < border.bottom - border.top &&
              widths->left + widths->right < border.right - border.left;
  return fits ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT TOleDocument::SetBorderSpace(const BORDERWIDTHS* widths) {
  oleLog("TOleDocument::SetBorderSpace");
  if (!editor_) return E_FAIL;
  if (!widths) {
    // Null means the object needs no border tools, so the editor gets its full area back.
    editor_->setFrame({0, 0, kFullSize, kFullSize});
    return S_OK;
  }
  // Checked again because a caller may skip RequestBorderSpace, and widths too large would give a
  // zero or negative size below.
  if (failed(RequestBorderSpace(widths))) return OLE_E_INVALIDRECT;
  RECT border;
  GetBorder(&border);
  // In an editor of 400 by 300, widths of 10 left, 20 top, 10 right and 0 bottom put it at (10,
  // 20) with a size of 380 by 280.
  editor_->setGeometry(border.left + widths->left, border.top + widths->top,
                       (border.right - widths->right) - (border.left + widths->left),
                       (border.bottom - widths->bottom) - (border.top + widths->top));
  return S_OK;
}

// Keeps a reference to the new object until it is replaced or the document ends; a null object
// clears the slot. The application hears of it later, through docActivated.
HRESULT TOleDocument::SetActiveObject(IOleInPlaceActiveObject* object, const char* name) {
  oleLog("TOleDocument::SetActiveObject");
  if (!editor_) return E_FAIL;
  OleStdRelease(activeObject_);
  activeObject_ = object;
  if (activeObject_) activeObject_->AddRef();
  // A std::string cannot be built from a null pointer, so a missing name becomes an empty one.
  activeName_ = name ? name : "";
  return S_OK;
}

// --- the drop target ----------------------------------------------------------------

DWORD TOleDocument::now() const {
  // A clock_ that is set replaces the system clock, so the scroll delay can run on supplied times.
  if (clock_) return clock_();
  using namespace std::chrono;
  // The milliseconds are cut to 32 bits and wrap after about 49.7 days. The unsigned subtraction
  // in scrollTest stays right across the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Combines what the data allows, as found by DragEnter, with the keys held now: Ctrl and Shift
// link, Shift alone moves, and Ctrl alone or no key copies.
DWORD TOleDocument::dropEffect(DWORD keyState) const {
  const bool canEmbed = dragFlags_ & kCanEmbed, canLink = dragFlags_ & kCanLink;
  if (!canEmbed && !canLink) return DROPEFFECT_NONE;
  const bool control = keyState & MK_CONTROL, shift = keyState & MK_SHIFT;
  DWORD effect = control && shift ? DROPEFFECT_LINK : shift && !control ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  // A link needs kCanLink, while copy and move need kCanEmbed. There is no falling back from one
  // to the other: data that can only be linked is refused until both Ctrl and Shift are held.
  if (effect == DROPEFFECT_LINK ? !canLink : !canEmbed) return DROPEFFECT_NONE;
  return effect;
}

// Returns whether the pointer is in a scroll band, whether or not it scrolls this time. Entering a
// band starts a timer, leaving it stops the timer, and a move inside it after kScrollDelay
// scrolls. It runs only on drag calls, so the scrolling is driven by them.
bool TOleDocument::scrollTest(POINTL point) {
  if (!editor_) return false;
  int x = point.x, y = point.y;
  vScreenToClient(editor_, x, y);
  const int bottom = editor_->clientHeight();
  int zone = kNoZone;
  // Both ends of a band count. With an inset of 10 and a client height of 200, the bands would be
  // 0 to 10 and 190 to 200. In an area so low that they overlap, the top one wins.
  if (y >= 0 && y <= kScrollInset) zone = kTopZone;
  else if (y >= bottom - kScrollInset && y <= bottom) zone = kBottomZone;
  const DWORD time = now();
  if (scrollArmed_) {
    if (zone == kNoZone) {
      scrollArmed_ = false;
      scrollZone_ = kNoZone;
    } else if (zone != scrollZone_) {
      // Jumping straight from one band to the other starts the delay afresh, so the text does not
      // turn round at once.
      scrollStart_ = time;
      scrollZone_ = zone;
    } else if (time - scrollStart_ >= kScrollDelay) {
      // The start stays: every further move in the zone scrolls again.
      if (auto* editor = dynamic_cast<TOleEditor*>(editor_))
        editor->dragScroll(zone == kTopZone ? TOleEditor::kScrollUp : TOleEditor::kScrollDown);
    }
  } else if (zone != kNoZone) {
    scrollArmed_ = true;
    scrollStart_ = time;
    scrollZone_ = zone;
  }
  return zone != kNoZone;
}

HRESULT TOleDocument::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  oleLog("TOleDocument::DragEnter", true);
  // Clears what an earlier drag left. A timer still armed would let the first scrollTest scroll at
  // once instead of waiting out the delay.
  scrollArmed_ = false;
  scrollZone_ = kNoZone;
  scrollStart_ = 0;
  dragFlags_ = 0;
  // The result is an index into the paste entries, so 0 is a match and only a negative value means
  // that no format fits. Without the application object there are no entries and embedding is not
  // offered.
  if (gOleApp && OleStdGetPriorityClipboardFormat(data, gOleApp->pasteEntries().data(),
                                                  static_cast<int>(gOleApp->pasteEntries().size())) >= 0)
    dragFlags_ |= kCanEmbed;
  if (data && OleQueryLinkFromData(data) == S_OK) dragFlags_ |= kCanLink;
  const bool inZone = scrollTest(point);
  DWORD answer = dropEffect(keyState);
  if (answer != DROPEFFECT_NONE) {
    // Borrowed for the length of the drag, with no reference added here; DragLeave and Drop clear
    // it.
    dragged_ = data;
    if (auto* editor = dynamic_cast<TOleEditor*>(editor_)) editor->startDropFeedback(point.x, point.y);
    // Added only to an accepted drop, to tell the source that the target is ready to scroll here.
    if (inZone) answer |= DROPEFFECT_SCROLL;
  }
  // A refusal is told through the effect, not the return code, which stays S_OK.
  if (effect) *effect = answer;
  oleLogCloseLevel();
  return S_OK;
}

HRESULT TOleDocument::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  oleLog("TOleDocument::DragOver", true);
  const bool inZone = scrollTest(point);
  // Worked out again on each move because the user may press or let go of keys during the drag;
  // what the data can become is not asked again.
  DWORD answer = dropEffect(keyState);
  if (auto* editor = dynamic_cast<TOleEditor*>(editor_)) {
    if (answer != DROPEFFECT_NONE) editor->moveDropFeedback(point.x, point.y);
    else editor->endDropFeedback();
  }
  if (answer != DROPEFFECT_NONE && inZone) answer |= DROPEFFECT_SCROLL;
  if (effect) *effect = answer;
  oleLogCloseLevel();
  return S_OK;
}

HRESULT TOleDocument::DragLeave() {
  oleLog("TOleDocument::DragLeave");
  if (auto* editor = dynamic_cast<TOleEditor*>(editor_)) editor->endDropFeedback();
  dragged_ = nullptr;
  return S_OK;
}

HRESULT TOleDocument::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  oleLog("TOleDocument::Drop", true);
  // The feedback is taken down first, before the insertion changes the text beneath it.
  if (auto* editor = dynamic_cast<TOleEditor*>(editor_)) editor->endDropFeedback();
  dragged_ = nullptr;
  // The keys at the moment of the drop decide, not those of the last move, and the scroll bit is
  // left out.
  const DWORD answer = dropEffect(keyState);
  if (effect) *effect = answer;
  if (answer == DROPEFFECT_NONE || !data || !editor_) {
    if (effect) *effect = DROPEFFECT_NONE;
    oleLogCloseLevel();
    return S_OK;
  }
  // A move is made as a copy.
  TEditItems items = TOleObject::itemsFromData(editor_, data, answer == DROPEFFECT_LINK, this);
  if (items->count() > 0) {
    int x = point.x, y = point.y;
    vScreenToClient(editor_, x, y);
    editor_->setFocus();
    // A click is played at the drop point so that the caret is there before the items go in; the
    // insertion must come after it.
    editor_->mouseDown(x, y, 0);
    editor_->mouseUp(x, y, 0);
    // Ownership passes to the editor here, and items is empty afterwards.
    editor_->insertItems(std::unique_ptr<VObject>(items.release()));
    // The text area itself, not only the frame around it: the drop comes
    // from another program while nothing else here asks for a paint.
    editor_->paintClientNow();
  }
  oleLogCloseLevel();
  return S_OK;
}

// Also resets lastResult_, so a failure kept from an earlier call is gone once a stub has run.
HRESULT TOleDocument::stub(const char* line) {
  lastResult_ = S_OK;
  oleLog(line);
  return S_OK;
}
