#include "ole/toleobject.h"

#include "editor/input/tclipboardarchive.h"
#include "editor/twineditor.h"
#include "foundation/database/tdbstream.h"
#include "foundation/terrormgr.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winstring.h"

namespace {

// Every object of the run takes the next number for its storage's name.
std::int32_t gObjectCount = 0;

constexpr std::int32_t kRecordVersion = 1;
constexpr DWORD kTempChildMode = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x00010012

bool isOleObject(const VObject* item) { return item && item->isKindOf(TOleObject::classRecord()); }

}  // namespace

TOleObject::TOleObject() { init(); }

TOleObject::TOleObject(TWinEditor* owner, TOleDocument* document) : TLiveGraphic(owner) {
  init();
  document_ = document;
  if (document_) document_->AddRef();
  bind(false);
}

void TOleObject::init() {
  document_ = nullptr;
  container_ = nullptr;
  releaseOnLoad_ = false;
  loaded_ = false;
  placeholderName() = VString("missingole");
  staticItems_.reset();
  showOnDraw_ = false;
  newObject_ = false;
  aspect_ = -1;
  name_ = VString(wsprintf(64, "%s %d", kObjectName, static_cast<int>(++gObjectCount)));
  if (gOleApp) gOleApp->addLiveObject(this);
}

TOleObject::~TOleObject() {
  deactivate();
  if (auto* editor = dynamic_cast<TEditor*>(owner())) editor->forgetActiveObject(this);
  if (VNotifier::instance().activeObject() == this) VNotifier::instance().setActiveObject(nullptr);
  if (gOleApp) gOleApp->removeLiveObject(this);
  releasePointers();
  clearStaticItems();
}

TWinEditor* TOleObject::ownerEditor() const { return dynamic_cast<TWinEditor*>(owner()); }

void TOleObject::bind(bool detached) {
  setDetached(detached);
  if (container_) container_->setBound(!detached);
}

IOleObject* TOleObject::getOleObject() const { return container_ ? container_->getOleObject() : nullptr; }

// --- the item record --------------------------------------------------------------

void TOleObject::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kRecordVersion);
  archive.putObject(streamHandle(), true);
  archive.putObject(&name_, true);
  archive.putLong(aspect_);
}

void TOleObject::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(streamHandle())) *streamHandle() = TSHandle();
  if (!archive.getObject(&name_)) name_ = VString();
  if (version >= 1) aspect_ = archive.getLong();
  // A record without a stream names an object of this run's temporary
  // file only when this run wrote it, on the clipboard; anywhere else the
  // name could be another object's of this run, so the item stays
  // detached and shows its placeholder.
  if (streamHandle()->isEmpty() && TClipboardArchive::instance().holds(&archive)) bind(false);
}

// --- loading ----------------------------------------------------------------------

bool TOleObject::ensureLoaded(bool detached) {
  if (releaseOnLoad_ && isLive()) {
    releasePointers();
    releaseOnLoad_ = false;
  }
  if (loaded_ || !isLive()) return isLive();
  const bool stored = !streamHandle()->isEmpty();
  if (!stored) {
    // Only an editor's object is found by its name.
    if (isDetached()) {
      loadFailed(false);
      return isLive();
    }
    if (!document_ && gOleApp && gOleApp->appDocument()) {
      document_ = gOleApp->appDocument();
      document_->AddRef();
    }
  } else if (loadObject()) {
    if (auto* stream = dynamic_cast<TDBStream*>(liveObject())) {
      if (document_) document_->Release();
      document_ = new TOleDocument(stream, false, detached);
    }
  }
  bool ok = false;
  if (document_ && document_->getStorage()) {
    container_ = new TOleContainer(ownerEditor(), document_, this, name_.str(), detached);
    container_->AddRef();
    container_->setBound(!isDetached());
    ok = container_->LoadOleObject();
    if (ok) {
      if (aspect_ != -1) container_->setAspect(static_cast<DWORD>(aspect_));
      container_->updateExtent();
    }
  }
  if (!ok) loadFailed(stored);
  loaded_ = ok;
  return isLive();
}

void TOleObject::loadFailed(bool stored) {
  if (container_) container_->closeObject();
  dropContainer();
  if (document_) {
    if (stored) document_->revokeDropTarget();
    OleStdRelease(document_);
  }
  releaseObject();
  // Once: the item is a placeholder from now on and never tries again.
  loadFallbackBitmap();
  if (gErrorMgr) gErrorMgr->error(7523, VString(wsprintf(32, "%ld", static_cast<long>(streamHandle()->value))));
}

// --- saving -----------------------------------------------------------------------

void TOleObject::forgetStream(bool remove) {
  if (remove && liveObject()) liveObject()->remove();
  releaseObject();
  if (remove) *streamHandle() = TSHandle();
}

bool TOleObject::save() {
  if (!streamHandle()->isEmpty()) return true;
  if (!container_) {
    if (!document_ && gOleApp && gOleApp->appDocument()) {
      document_ = gOleApp->appDocument();
      document_->AddRef();
    }
    if (document_) {
      container_ = new TOleContainer(ownerEditor(), document_, this, name_.str(), false);
      container_->AddRef();
      container_->setBound(!isDetached());
    }
  }
  if (!container_ || !container_->getStorage()) {
    oleLog("TOleObject::save failed - no container");
    return false;
  }
  // No stream now is no reason to stop showing the object: the save may
  // be tried again.
  auto* stream = loadObject(false) ? dynamic_cast<TDBStream*>(liveObject()) : nullptr;
  if (!stream) {
    // A provider that made a stream of another kind made it for nothing.
    forgetStream(liveObject() != nullptr);
    oleLog("TOleObject::save couldn't create a TDBStream");
    return false;
  }
  auto* file = new TOleDocument(stream, true, false);
  bool saved = false;
  IStorage* child = nullptr;
  if (!file->getStorage()) {
    oleLog("TOleObject::save couldn't create root storage");
  } else if (!(child = OleStdCreateChildStorage(file->getStorage(), kObjectName))) {
    oleLog("TOleObject::save couldn't create child storage");
  } else {
    // Each step must land, or the stream would name an object it does not
    // hold.
    HRESULT hr = container_->SaveObject();
    if (succeeded(hr)) hr = container_->getStorage()->CopyTo(0, nullptr, nullptr, child);
    if (succeeded(hr)) hr = child->Commit(STGC_OVERWRITE);
    if (succeeded(hr)) hr = file->getStorage()->Commit(STGC_OVERWRITE);
    OleStdRelease(child);
    if (failed(hr)) {
      oleLogResult("TOleObject::save couldn't write the object", hr);
    } else {
      releasePointers();
      name_ = VString(kObjectName);
      saved = true;
    }
  }
  file->revokeDropTarget();
  file->Release();
  // A failed save takes its stream back and leaves the handle empty, so
  // that the next save really stores the object.
  forgetStream(!saved);
  return saved;
}

bool TOleObject::copyFrom(const VObject* other) {
  if (other == this) return true;
  if (!isOleObject(other)) return false;
  // The source is loaded or opened on the way, never changed.
  auto* source = const_cast<TOleObject*>(static_cast<const TOleObject*>(other));
  // A copy whose storage cannot be made still is one: it shows the
  // placeholder when it is first loaded.
  TOleDocument* app = gOleApp ? gOleApp->appDocument() : nullptr;
  if (!app || !app->getStorage()) return true;
  app->AddRef();
  oleLog("TOleObject::copyFrom opening child storage " + source->name_.str());
  IStorage* from = nullptr;
  if (!source->loaded_ && source->isLive() && source->streamHandle()->isEmpty() && !source->isDetached()) {
    HRESULT hr = app->getStorage()->OpenStorage(source->name_.str().c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ,
                                                nullptr, 0, &from);
    if (failed(hr)) {
      from = nullptr;
      oleLogResult("TOleObject::copyFrom couldn't open child storage", hr);
    }
  } else if (source->ensureLoaded(true) && source->container_ && source->container_->getStorage()) {
    from = source->container_->getStorage();
    from->AddRef();
  } else {
    oleLog("TOleObject::copyFrom couldn't load object");
  }
  if (from) {
    IStorage* copy = nullptr;
    HRESULT hr = app->getStorage()->CreateStorage(name_.str().c_str(), kTempChildMode, 0, 0, &copy);
    if (failed(hr)) {
      oleLogResult("TOleObject::copyFrom couldn't create temp child storage " + name_.str(), hr);
    } else {
      from->CopyTo(0, nullptr, nullptr, copy);
      copy->Commit(STGC_OVERWRITE);
      copy->Release();
      bind(false);
      aspect_ = source->aspect_;
      oleLog("TOleObject::copyFrom created temp child storage " + name_.str() + " from " + source->name_.str());
    }
    from->Release();
  }
  app->Release();
  return true;
}

// --- drawing and size -----------------------------------------------------------------

bool TOleObject::drawDIB(VPort* port, int x, int y) {
  setDrawn(true);
  if (ensureLoaded(isDetached()) && container_) {
    if (showOnDraw_) {
      container_->doVerb(OLEIVERB_SHOW);
      showOnDraw_ = false;
    }
    if (container_->prtToDisplay(port, x, y)) return true;
    loadFallbackBitmap();
  }
  return TBitMap::drawDIB(port, x, y);
}

void TOleObject::displaySize(VPort* port, int& width, int& height) const {
  if (loaded_ && container_) container_->pixelSize(port, width, height);
  else TBitMap::displaySize(port, width, height);
}

std::unique_ptr<VString> TOleObject::fileType() const { return std::make_unique<VString>("OLE"); }

// --- activation ------------------------------------------------------------------------

bool TOleObject::closeObject() { return container_ ? container_->closeObject() : true; }

bool TOleObject::translateAccelerator(const void* message) {
  if (!isInPlaceActive()) return false;
  auto* msg = static_cast<MSG*>(const_cast<void*>(message));
  // The object registered itself with the editor's document when it has
  // one, else with the document it lives in, and always with the frame.
  auto* owner = dynamic_cast<TOleDocumentOwner*>(ownerEditor());
  if (TOleDocument* own = owner ? owner->oleDocument() : nullptr; own && own->activeObject())
    return own->translateAccelerator(msg);
  if (document_ && document_->activeObject()) return document_->translateAccelerator(msg);
  IOleInPlaceActiveObject* active = gOleApp ? gOleApp->activeObject() : nullptr;
  return active && active->TranslateAccelerator(msg) == S_OK;
}

bool TOleObject::translateKey(const VEvent& event) {
  constexpr std::uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101;
  MSG message;
  message.window = ownerEditor() ? static_cast<VWindow*>(ownerEditor()) : nullptr;
  message.message = event.kind == VEvent::kKeyUp ? kKeyUp : kKeyDown;
  message.wParam = static_cast<std::uintptr_t>(event.key);
  return translateAccelerator(&message);
}

bool TOleObject::isInPlaceActive() const { return container_ && container_->isInPlaceActive(); }

bool TOleObject::isLink() const { return container_ && container_->isLink(); }

void TOleObject::focusChanged(bool active) {
  VNotifier& notifier = VNotifier::instance();
  if (active && isInPlaceActive()) notifier.setActiveObject(this);
  // Only its own place is given up: another object may be active now.
  else if (notifier.activeObject() == this) notifier.setActiveObject(nullptr);
}

bool TOleObject::activate(bool show) {
  if (!container_ || isInPlaceActive()) return true;
  oleLog("TOleObject activating object");
  bool ran = runVerb(show ? OLEIVERB_SHOW : OLEIVERB_PRIMARY);
  if (ran && isInPlaceActive()) {
    VNotifier::instance().setActiveObject(this);
    if (auto* editor = dynamic_cast<TEditor*>(owner())) editor->setActiveObject(this);
  }
  return ran;
}

bool TOleObject::deactivate() {
  if (!container_ || !container_->isInPlaceActive()) return false;
  oleLog("TOleObject deactivating object");
  focusChanged(false);
  VWaitCursor wait;
  container_->uiDeactivate();
  if (container_) container_->inPlaceDeactivate();
  return true;
}

bool TOleObject::runVerb(LONG verb) {
  if (!container_ || !isLive()) return false;
  if (container_->isReadOnly()) {
    // A stored comment's object opens read-write before its server may
    // change it, in the same place.
    int x, y, width, height;
    container_->getPosRect(x, y, width, height);
    releasePointers();
    ensureLoaded(false);
    if (container_) container_->setPosRect(x, y, width, height);
  }
  if (!container_ || !isLive()) return false;
  VWaitCursor wait;
  return container_->doVerb(verb);
}

void TOleObject::hide() {
  if (container_) container_->doVerb(OLEIVERB_HIDE);
  showOnDraw_ = true;
}

bool TOleObject::setFocus() { return container_ && container_->setFocus(); }

void TOleObject::closeIfClass(const CLSID& classId) {
  if (container_) container_->closeIfClass(&classId);
}

void TOleObject::objectClosed(bool changed) {
  if (isDetached()) releaseOnLoad_ = true;
  else if (changed)
    if (auto* editor = dynamic_cast<TEditor*>(owner())) editor->setModified(true);
  if (auto* window = dynamic_cast<VWindow*>(owner())) window->update();
}

void TOleObject::dropContainer() {
  if (!container_) return;
  container_->releasePointers();
  TOleContainer* site = container_;
  container_ = nullptr;
  ULONG left = site->Release();
  // Whoever kept the site must not keep it alive past its item.
  while (left > 0) {
    oleLog("TOleObject::releasePointers(); container had extra ref");
    left = site->Release();
  }
}

void TOleObject::releasePointers() {
  beginRelease();
  dropContainer();
  OleStdRelease(document_);
  loaded_ = false;
  endRelease();
}

V_REGISTER(TOleObject, "TOleObject", vCreate<TOleObject>, &TLiveGraphic::classRecord());
