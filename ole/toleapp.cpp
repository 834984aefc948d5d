/*
 * Holds the application's side of OLE: starting and ending the libraries, the root document, the
 * message filter, the paste list and the live objects, and the in-place frame that an activated
 * object talks to. createRootStorage comes first; the destructor gives back what it took. An
 * object's calls enter through FramePart, which hands each to the TOleApp method of the same name,
 * and these turn to gApp for window, menus and status line, doing without it when it is null. The
 * active object and the menu flag carry the in-place state between calls.
 */
#include "ole/toleapp.h"

#include <algorithm>

#include "foundation/pictures/tlivegraphic.h"
#include "foundation/tapp.h"
#include "foundation/tstring.h"
#include "ole/toledocument.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/win/winstring.h"

TOleApp* gOleApp = nullptr;

TOleLiveObject::~TOleLiveObject() = default;

namespace {

// Together the oldest library build accepted, 23.639; the minor number matters only when the major
// one is exactly 23.
constexpr DWORD kOldestMajor = 23;
constexpr DWORD kOldestMinor = 639;

// The order counts: formats_ is filled by the same index, through which clipboardFormat finds its
// entry.
const char* const kFormatNames[6] = {"Embed Source",      "Embedded Object",        "Link Source",
                                     "Object Descriptor", "Link Source Descriptor", "FileName"};

}  // namespace

// The one interface part: IOleInPlaceFrame with the interfaces it extends.
struct TOleApp::FramePart final : IOleInPlaceFrame {
  explicit FramePart(TOleApp& a) : app(a) {}
  // Identity and counting are the application object's, so references taken through this part are
  // counted there and not here.
  HRESULT QueryInterface(const IID& iid, void** out) override { return app.QueryInterface(iid, out); }
  ULONG AddRef() override { return app.AddRef(); }
  ULONG Release() override { return app.Release(); }
  HRESULT GetWindow(HWND* window) override { return app.GetWindow(window); }
  HRESULT ContextSensitiveHelp(BOOL enter) override { return app.ContextSensitiveHelp(enter); }
  HRESULT GetBorder(RECT* border) override { return app.GetBorder(border); }
  HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) override { return app.RequestBorderSpace(widths); }
  HRESULT SetBorderSpace(const BORDERWIDTHS* widths) override { return app.SetBorderSpace(widths); }
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name) override {
    return app.SetActiveObject(object, name);
  }
  HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) override { return app.InsertMenus(shared, widths); }
  HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND objectWindow) override {
    return app.SetMenu(shared, descriptor, objectWindow);
  }
  HRESULT RemoveMenus(HMENU shared) override { return app.RemoveMenus(shared); }
  HRESULT SetStatusText(const char* text) override { return app.SetStatusText(text); }
  HRESULT EnableModeless(BOOL enable) override { return app.EnableModeless(enable); }
  HRESULT TranslateAccelerator(MSG* message, std::uint16_t commandId) override {
    return app.TranslateAccelerator(message, commandId);
  }
  // Refers back to the object that owns this part through framePart_.
  TOleApp& app;
};

int TOleApp::startMessage(int code) {
  switch (code) {
    case kNoLibraries:
      return 2537;
    case kNoTemporaryFile:
      return 2538;
    case kShareRequired:
      return 2523;
    case kLibrariesTooOld:
      return 2553;
    case kLibrariesTooNew:
      return 2554;
    // A successful start, like any code not named above, has no message: 0.
    default:
      return 0;
  }
}

TOleApp::TOleApp() : framePart_(std::make_unique<FramePart>(*this)) {
  // The library calls that starting and ending need sit in members, so they can be replaced before
  // createRootStorage runs. The filter's function looks up gApp when it is called, not here.
  library_.buildVersion = [] { return OleBuildVersion(); };
  library_.initialize = [] { return OleInitialize(nullptr); };
  library_.uninitialize = [] { OleUninitialize(); };
  library_.makeDocument = [] { return new TOleDocument(static_cast<TWinEditor*>(nullptr), nullptr); };
  library_.documentResult = [](const TOleDocument& document) { return document.lastResult(); };
  library_.makeFilter = [] { return OleStdMsgFilter_Create(gApp ? gApp->windowHandle() : nullptr, "Konferra"); };
}

TOleApp::~TOleApp() {
  if (appDocument_) {
    // An event logged with true opens a level, and closeLevel ends it; what is logged between them
    // belongs to the step. Each such pair must stay balanced.
    logEvent("TOleApp releasing root storage", true);
    // The drop target is withdrawn while the document still exists, before its reference is given
    // back.
    appDocument_->revokeDropTarget();
    appDocument_->Release();
    appDocument_ = nullptr;
    log_.closeLevel();
  }
  // Like the document above, the filter must go while the libraries are still initialized.
  revokeMessageFilter();
  // Only a successful OleInitialize may be matched by OleUninitialize. If the version was refused,
  // initialize was never called and there is nothing to end.
  if (initCalled_ && succeeded(initResult_)) library_.uninitialize();
  OleStdRelease(activeObject_);
  closeLog();
}

int TOleApp::createRootStorage() {
  DWORD version = library_.buildVersion();
  // The major number is in the high word, the minor in the low: 0x0017027F is 23.639. So 22.900 is
  // too old, 23.700 passes and 24.0 is too new.
  DWORD major = version >> 16, minor = version & 0xFFFF;
  if (major < kOldestMajor || (major == kOldestMajor && minor < kOldestMinor)) return kLibrariesTooOld;
  if (major > kOldestMajor) return kLibrariesTooNew;
  // The three-dimensional dialog controls need no registering: every
  // dialog here is drawn in that look already.
  initCalled_ = true;
  initResult_ = library_.initialize();
  if (failed(initResult_)) return kNoLibraries;
  refs_ = 0;
  AddRef();
  // Must come before buildPasteList, which puts two of these formats into its entries.
  for (std::size_t i = 0; i < formats_.size(); ++i) formats_[i] = vRegisterClipboardFormat(kFormatNames[i]);
  // A missing message filter is only logged; the start goes on without it.
  if (!registerMessageFilter()) logEvent("TOleApp::createRootStorage couldn't register the message filter", false);
  buildPasteList();
  logEvent("TOleApp creating root storage", true);
  appDocument_ = library_.makeDocument();
  log_.closeLevel();
  // Tested before the storage: a document that failed for want of SHARE may have no storage either
  // and would be reported as a missing temporary file. On either failure the document stays in
  // appDocument_ for the destructor to release.
  if (appDocument_ && library_.documentResult(*appDocument_) == STG_E_SHAREREQUIRED) return kShareRequired;
  if (!appDocument_ || !appDocument_->getStorage()) return kNoTemporaryFile;
  return kStarted;
}

void TOleApp::buildPasteList() {
  // The entries differ in format, medium, texts and flags only; each asks for the content view,
  // the whole of it (lindex -1) and no particular target device.
  auto entry = [](CLIPFORMAT format, DWORD medium, std::string name, std::string result, DWORD flags) {
    OLEUIPASTEENTRY e;
    e.fmtetc.cfFormat = format;
    e.fmtetc.ptd = nullptr;
    e.fmtetc.dwAspect = DVASPECT_CONTENT;
    e.fmtetc.lindex = -1;
    e.fmtetc.tymed = medium;
    e.formatName = std::move(name);
    e.resultText = std::move(result);
    e.flags = flags;
    return e;
  };
  // Emptied first, so that building the list again does not double it.
  pasteEntries_.clear();
  pasteEntries_.push_back(entry(vRegisterClipboardFormat("Konferra Formatted Data"), TYMED_HGLOBAL, resString(5075),
                                resString(5076), OLEUIPASTE_PASTEONLY));
  pasteEntries_.push_back(entry(CF_TEXT, TYMED_HGLOBAL, resString(5077), resString(5078), OLEUIPASTE_PASTEONLY));
  pasteEntries_.push_back(
      entry(clipboardFormat(kEmbeddedObject), TYMED_ISTORAGE, "%s", "%s", OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON));
  pasteEntries_.push_back(entry(CF_METAFILEPICT, TYMED_MFPICT, resString(5079), resString(5080), OLEUIPASTE_PASTEONLY));
  pasteEntries_.push_back(entry(CF_DIB, TYMED_HGLOBAL, resString(5081), resString(5082), OLEUIPASTE_PASTEONLY));
  // A bitmap travels as a picture object, not as a memory block.
  pasteEntries_.push_back(entry(CF_BITMAP, TYMED_GDI, resString(5083), resString(5084), OLEUIPASTE_PASTEONLY));
  pasteEntries_.push_back(
      entry(clipboardFormat(kLinkSource), TYMED_ISTREAM, "%s", "%s", OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON));
  // OLEUIPASTE_LINKTYPE1 in the entry above stands for the first element of this list, so the link
  // source format has to stay in that place.
  linkTypes_.assign(1, clipboardFormat(kLinkSource));
}

// --- message filter ----------------------------------------------------------

bool TOleApp::registerMessageFilter() {
  if (filter_) return true;
  filter_ = library_.makeFilter();
  if (!filter_) {
    logEvent("TOleApp::registerMessageFilter call to OleStdMsgFilter_Create failed!", false);
    return false;
  }
  logEvent("TOleApp::registerMessageFilter calling CoRegisterMessageFilter", true);
  // OLE takes a reference of its own to the filter, beside the one kept in filter_.
  HRESULT hr = CoRegisterMessageFilter(filter_, nullptr);
  log_.closeLevel();
  if (failed(hr)) {
    logEvent("TOleApp::registerMessageFilter call to CoRegisterMessageFilter failed!", false);
    return false;
  }
  return true;
}

void TOleApp::revokeMessageFilter() {
  if (!filter_) return;
  logEvent("TOleApp::revokeMessageFilter calling CoRegisterMessageFilter(NIL)", true);
  // Only our own filter is taken out; one that someone else has registered since stays. This comes
  // before the Release below, so that OLE's reference is gone and the count can reach 0.
  if (registeredMessageFilter() == filter_) CoRegisterMessageFilter(nullptr, nullptr);
  log_.closeLevel();
  if (filter_->Release() != 0) logEvent("Release MessageFilter FAILED!", false);
  filter_ = nullptr;
}

void TOleApp::suspendBusyDialogs(BOOL& busy, BOOL& notResponding) {
  if (!filter_) return;
  // Each call returns the setting it replaces, which the caller keeps and hands to
  // restoreBusyDialogs. Without a filter both arguments stay as they were, so the caller should
  // give them a value first.
  notResponding = OleStdMsgFilter_EnableNotRespondingDialog(filter_, FALSE);
  busy = OleStdMsgFilter_EnableBusyDialog(filter_, FALSE);
}

void TOleApp::restoreBusyDialogs(BOOL busy, BOOL notResponding) {
  if (!filter_) return;
  OleStdMsgFilter_EnableNotRespondingDialog(filter_, notResponding);
  OleStdMsgFilter_EnableBusyDialog(filter_, busy);
}

// --- live objects ----------------------------------------------------------------

void TOleApp::addLiveObject(TOleLiveObject* object) {
  // The list does not own its objects: each has to be taken out before it is deleted.
  if (object) liveObjects_.push_back(object);
}

void TOleApp::removeLiveObject(TOleLiveObject* object) { std::erase(liveObjects_, object); }

void TOleApp::freezeLiveObjects() {
  // Walks the list itself, not a copy, so loading a bitmap must not add or remove live objects.
  for (TOleLiveObject* object : liveObjects_) object->liveGraphic().loadFallbackBitmap();
}

void TOleApp::closeObjectsOfClass(const CLSID& classId) {
  // Closing may end items, which take themselves out of the list.
  std::vector<TOleLiveObject*> objects = liveObjects_;
  for (TOleLiveObject* object : objects) {
    // The copy may hold pointers to objects that have ended since. Only the pointer's value is
    // compared here; the object is not touched until it is found in the current list.
    if (std::find(liveObjects_.begin(), liveObjects_.end(), object) == liveObjects_.end()) continue;
    if (object->hasContainer()) object->closeIfClass(classId);
  }
}

// --- the frame's messages ----------------------------------------------------------

void TOleApp::appResized(int left, int top, int right, int bottom) {
  if (!activeObject_) return;
  RECT border{left, top, right, bottom};
  HRESULT hr = activeObject_->ResizeBorder(&border, framePart_.get(), TRUE);
  // The failure is only logged; the object stays the active one.
  if (failed(hr)) log_.result("TOleApp::appResized failed calling IOleInPlaceActiveObject::ResizeBorder", hr);
}

void TOleApp::frameActivated(bool active) {
  if (activeObject_) activeObject_->OnFrameWindowActivate(active ? TRUE : FALSE);
}

void TOleApp::setObjectUIActive(bool active) {
  if (gApp) gApp->setObjectUIActive(active, !active);
}

// --- IUnknown ------------------------------------------------------------------------

IOleInPlaceFrame* TOleApp::frame() { return framePart_.get(); }

HRESULT TOleApp::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  // The log line doubles as the answer to whether the interface is known. One pointer serves all
  // four ids, because IOleInPlaceFrame extends the other three.
  const char* line = nullptr;
  if (iid == IID_IUnknown) line = "TOleApp::QueryInterface; IID_IUnknown requested";
  else if (iid == IID_IOleWindow) line = "TOleApp::QueryInterface; IOleWindow requested";
  else if (iid == IID_IOleInPlaceUIWindow) line = "TOleApp::QueryInterface; IID_IOleInPlaceUIWindow requested";
  else if (iid == IID_IOleInPlaceFrame) line = "TOleApp::QueryInterface; IID_IOleInPlaceFrame requested";
  if (!line) {
    *out = nullptr;
    logEvent("TOleApp::QueryInterface; unimplemented IID requested", false);
    return E_NOINTERFACE;
  }
  *out = static_cast<IOleInPlaceFrame*>(framePart_.get());
  logEvent(line, true);
  // The caller receives a counted reference, as COM requires, and has to release it.
  AddRef();
  log_.closeLevel();
  return S_OK;
}

ULONG TOleApp::AddRef() {
  ++refs_;
  logEvent(wsprintf(64, "TOleApp::AddRef; refCount = %d", static_cast<int>(refs_)), false);
  return refs_;
}

ULONG TOleApp::Release() {
  // The count is unsigned: without the test a Release too many would wrap it round to a huge
  // number.
  if (refs_ > 0) --refs_;
  logEvent(wsprintf(64, "TOleApp::Release; refCount = %d", static_cast<int>(refs_)), false);
  // The start's own reference is never given back: main owns the object
  // and its delete ends it, so a count of 0 never deletes it here.
  return refs_;
}

// --- the in-place frame -------------------------------------------------------------

HRESULT TOleApp::GetWindow(HWND* window) {
  logEvent("TOleApp::GetWindow", false);
  // Succeeds without an application object too; the window is then null.
  if (window) *window = gApp ? gApp->windowHandle() : nullptr;
  return S_OK;
}

HRESULT TOleApp::ContextSensitiveHelp(BOOL) {
  logEvent("TOleApp::ContextSensitiveHelp", false);
  return E_FAIL;
}

HRESULT TOleApp::GetBorder(RECT* border) {
  logEvent("TOleApp::GetBorder", false);
  TRect rectangle;
  if (gApp) gApp->getBorder(rectangle);
  if (border) *border = RECT{rectangle.left, rectangle.top, rectangle.right, rectangle.bottom};
  return S_OK;
}

namespace {

bool fits(const RECT& border, const BORDERWIDTHS& widths) {
  // The comparison is strict, so some room must remain for the document. In a border 100 high, 40
  // above and 59 below fit, while 40 and 60 do not.
  return widths.top + widths.bottom < border.bottom - border.top &&
         widths.left + widths.right < border.right - border.left;
}

}  // namespace

HRESULT TOleApp::RequestBorderSpace(const BORDERWIDTHS* widths) {
  logEvent("TOleApp::RequestBorderSpace", false);
  RECT border;
  GetBorder(&border);
  // Only answers whether the space could be had; nothing is set aside until SetBorderSpace.
  if (!widths || !fits(border, *widths)) return INPLACE_E_NOTOOLSPACE;
  return S_OK;
}

HRESULT TOleApp::SetBorderSpace(const BORDERWIDTHS* widths) {
  logEvent("TOleApp::SetBorderSpace", false);
  // Null means here that the object wants no space for tools. It must be caught before
  // RequestBorderSpace, which refuses null.
  if (!widths) {
    if (gApp) gApp->setBorderSpace(nullptr);
    return S_OK;
  }
  // Asks the same question again, so an object that never requested the space, or whose frame has
  // shrunk since, is still held to the limit.
  if (RequestBorderSpace(widths) != S_OK) return OLE_E_INVALIDRECT;
  RECT border;
  GetBorder(&border);
  TBorderWidths space;
  // The widths become the edges of the area left over: in a border 0, 0, 640, 480, widths of 10
  // left, 30 top, 10 right and 20 bottom give 10, 30, 630, 460.
  space.left = border.left + widths->left;
  space.top = border.top + widths->top;
  space.right = border.right - widths->right;
  space.bottom = border.bottom - widths->bottom;
  if (gApp) gApp->setBorderSpace(&space);
  return S_OK;
}

HRESULT TOleApp::SetActiveObject(IOleInPlaceActiveObject* object, const char* name) {
  logEvent("TOleApp::SetActiveObject", false);
  // The new reference is taken before the old one is released: if the same object is set twice,
  // releasing first could end it. Null just gives up the current object.
  if (object) object->AddRef();
  OleStdRelease(activeObject_);
  activeObject_ = object;
  if (activeObject_ && gApp) gApp->setStatusText(VString(wsprintf(256, "Activating %s", name ? name : "")));
  return S_OK;
}

HRESULT TOleApp::InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) {
  logEvent("TOleApp::InsertMenus", false);
  if (!widths) return E_INVALIDARG;
  // OLE splits the shared menu into six groups. The container fills 0, 2 and 4; the others are the
  // object's and stay untouched.
  widths->width[0] = widths->width[2] = widths->width[4] = 0;
  auto* menu = static_cast<OleSharedMenu*>(shared);
  // With nothing to add, the zero widths set above are already a valid answer.
  if (!menu || !gApp) return S_OK;
  if (void* file = gApp->fileMenu()) {
    menu->append(file);
    widths->width[0] = 1;
  }
  // The container's menus come as a new collection of pop-ups, ours to
  // delete once they are appended; this frame offers none.
  if (auto* container = static_cast<std::vector<void*>*>(gApp->containerMenus())) {
    for (void* popup : *container) menu->append(popup);
    widths->width[2] = static_cast<std::int32_t>(container->size());
    delete container;
  }
  if (void* window = gApp->windowMenu()) {
    menu->append(window);
    widths->width[4] = 1;
  }
  return S_OK;
}

HRESULT TOleApp::SetMenu(HMENU shared, HOLEMENU descriptor, HWND objectWindow) {
  logEvent("TOleApp::SetMenu", false);
  // Taken at the first call only, before a shared menu can stand in the frame's place.
  if (!frameMenuBar_ && gApp) frameMenuBar_ = gApp->menuBar();
  if (shared && descriptor) {
    frameMenuShown_ = false;
    if (gApp) gApp->showSharedMenu(static_cast<const OleSharedMenu*>(shared));
  } else {
    // The frame's menu is back already, perhaps through RemoveMenus; a second request returns
    // before it reaches OLE.
    if (frameMenuShown_) return S_OK;
    frameMenuShown_ = true;
    if (gApp) gApp->showSharedMenu(nullptr);
  }
  // Runs for both cases: with a descriptor OLE divides menu messages between frame and object, and
  // with null it stops doing so.
  HRESULT hr = OleSetMenuDescriptor(descriptor, gApp ? gApp->windowHandle() : nullptr, objectWindow, framePart_.get(),
                                    activeObject_);
  if (failed(hr)) log_.result("TOleApp::SetMenu call to OleSetMenuDescriptor failed;", hr);
  return hr;
}

HRESULT TOleApp::RemoveMenus(HMENU shared) {
  logEvent("TOleApp::RemoveMenus", false);
  auto* menu = static_cast<OleSharedMenu*>(shared);
  if (!menu) return S_OK;
  // The object deletes its pop-ups once they are out: the frame must stop
  // showing them first, not only when the site asks for its menu back.
  if (!frameMenuShown_) {
    frameMenuShown_ = true;
    if (gApp) gApp->showSharedMenu(nullptr);
  }
  // Takes the first pop-up each time, as the rest move up. A removal that fails ends the loop,
  // which would otherwise never finish.
  while (menu->count() > 0) {
    if (!menu->removeAt(0)) return E_FAIL;
  }
  return S_OK;
}

HRESULT TOleApp::SetStatusText(const char* text) {
  // No text leaves the status line as it is.
  if (!text) return S_OK;
  if (gApp) gApp->setStatusText(VString(text));
  logEvent(std::string("TOleApp::SetStatusText called: ") + text, false);
  return S_OK;
}

HRESULT TOleApp::EnableModeless(BOOL enable) {
  logEvent("TOleApp::EnableModeless", false);
  if (gApp) gApp->enableModeless(enable != FALSE);
  return S_OK;
}

HRESULT TOleApp::TranslateAccelerator(MSG* message, std::uint16_t) {
  logEvent("TOleApp::TranslateAccelerator", false);
  if (!message) return S_FALSE;
  // The window system's own keys for MDI children are the notifier's
  // accelerators here too, so one look-up covers both.
  if (VNotifier::instance().fireAccelerator(static_cast<int>(message->wParam))) return S_OK;
  return S_FALSE;
}

// These three let code without a TOleApp at hand write to its log; while gOleApp is null they do
// nothing. A call that opens a level needs an oleLogCloseLevel after it.
void oleLog(std::string_view text, bool openLevel) {
  if (gOleApp) gOleApp->logEvent(text, openLevel);
}

void oleLogCloseLevel() {
  if (gOleApp) gOleApp->log().closeLevel();
}

void oleLogResult(std::string_view text, HRESULT hr) {
  if (gOleApp) gOleApp->log().result(text, hr);
}
