// Making an object item's object through the Insert Object dialog, and
// changing its kind or its display through the Convert dialog.
#include "editor/twineditor.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/olekinds.h"
#include "platform/ole2/oleui.h"
#include "platform/win/winstring.h"

namespace {

using Step = TOleLogStep;

// An item without an editor gives its dialogs no owner window.
HWND windowOf(TWinEditor* editor) { return editor ? static_cast<VWindow*>(editor) : nullptr; }

}  // namespace

// Runs the dialog, makes the object through createObject and, when that worked, goes on to save
// it. A cancelled dialog returns false without a message; a failed creation shows one that names
// the kind of object.
bool TOleObject::insertObjectCommand() {
  char file[256] = {};
  OLEUIINSERTOBJECT request;
  request.cbStruct = sizeof(request);
  request.dwFlags = IOF_SHOWHELP | IOF_SELECTCREATENEW;
  request.hWndOwner = windowOf(ownerEditor());
  request.lpszFile = file;
  request.cchFile = sizeof(file);
  if (OleUIInsertObject(&request) != OLEUI_OK) return false;

  bool showAsIcon = request.dwFlags & IOF_CHECKDISPLAYASICON;
  std::int32_t kind = 0;
  // The dialog writes the user's choices back into dwFlags, so from here on the flags are answers,
  // not settings. The link box counts only together with a file.
  if (request.dwFlags & IOF_SELECTCREATENEW) kind = kCreateNew;
  else if (request.dwFlags & IOF_SELECTCREATEFROMFILE)
    kind = request.dwFlags & IOF_CHECKLINK ? kCreateLinkToFile : kCreateFromFile;
  bool made;
  {
    VWaitCursor wait;
    made = createObject(kind, request.clsid, file, showAsIcon, request.hMetaPict);
  }
  if (!made) {
    char* userType = nullptr;
    HRESULT hr = OleRegGetUserType(request.clsid, USERCLASSTYPE_FULL, &userType);
    if (failed(hr)) oleLogResult("TOleObject::insertObjectCommand call to OleRegGetUserType failed", hr);
    std::string name = userType ? userType : resString(5065);
    if (gErrorMgr) gErrorMgr->error(7501, VString(wsprintf(512, resString(5066), name) + resString(5069)));
    OleStdFreeString(userType);
  } else {
    container_->updateExtent();
    CLSID objectClass = CLSID_NULL;
    bool ole1 = getOleObject() && succeeded(getOleObject()->GetUserClassID(&objectClass)) && CoIsOle1Class(objectClass);
    char* progId = nullptr;
    bool found = succeeded(ProgIDFromCLSID(request.clsid, &progId)) && progId;
    // When no ProgID is found the object is logged as unknown and still saved.
    std::string id = found ? progId : "unknown";
    // That program saves its new objects itself once they are filled in.
    if (!(found && id == "MSWordArt.2")) {
      Step step(wsprintf(256, "TOleObject::insertObjectCommand saving %s object.", id));
      container_->SaveOleObject(container_->getStorage(), true, true, true);
    }
    oleLog(wsprintf(256, "TOleObject::insertObjectCommand created %s object", id) + (ole1 ? " (OLE 1.0)" : "") + ".");
    OleStdFreeString(progId);
  }
  // createObject was handed this icon, so it is freed only here, after either outcome.
  OleUIMetafilePictIconFree(request.hMetaPict);
  return made;
}

// classId serves kCreateNew alone and file the other two kinds; OleCreateFromFile finds the class
// from the file. The container is made first, as each of the three calls needs its site and
// storage. On success container_, loaded_ and aspect_ agree with the new object; on failure the
// container is dropped and loaded_ is false.
bool TOleObject::createObject(std::int32_t kind, const CLSID& classId, const char* file, bool showAsIcon,
                              const char* iconName) {
  const DWORD aspect = showAsIcon ? DVASPECT_ICON : DVASPECT_CONTENT;
  dropContainer();
  container_ = new TOleContainer(ownerEditor(), document_, this, aspect, name_.str());
  container_->AddRef();
  container_->setBound(!isDetached());
  IOleClientSite* site = container_;
  IStorage* storage = container_->getStorage();
  void* object = nullptr;
  HRESULT hr = E_UNEXPECTED;
  const char* failure = nullptr;
  switch (kind) {
    case kCreateNew: {
      Step step("Calling OleCreate");
      hr = OleCreate(classId, IID_IOleObject, OLERENDER_DRAW, nullptr, site, storage, &object);
      failure = "OleCreate failed.";
      break;
    }
    case kCreateFromFile: {
      Step step("Calling OleCreateFromFile");
      hr = OleCreateFromFile(CLSID_NULL, file, IID_IOleObject, OLERENDER_DRAW, nullptr, site, storage, &object);
      failure = "OleCreateFromFile failed.";
      break;
    }
    case kCreateLinkToFile: {
      Step step("Calling OleCreateLinkToFile");
      hr = OleCreateLinkToFile(file, IID_IOleObject, OLERENDER_DRAW, nullptr, site, storage, &object);
      failure = "OleCreateLinkToFile failed.";
      break;
    }
    default:
      break;
  }
  // A call that reports success but hands out no object counts as a failure and is logged as
  // E_FAIL. An unknown kind keeps E_UNEXPECTED and has no text to log.
  if (failed(hr) || !object) {
    if (failure) oleLogResult(failure, failed(hr) ? hr : E_FAIL);
    dropContainer();
    loaded_ = false;
    return false;
  }
  if (kind == kCreateNew) newObject_ = true;
  if (kind == kCreateLinkToFile) container_->setLink(true);
  container_->setObject(static_cast<IOleObject*>(object), iconName, showAsIcon);
  loaded_ = true;
  aspect_ = static_cast<std::int32_t>(container_->getAspect());
  return true;
}

// Returns true when the user cancels as well as when the changes went through; false means that
// the item has no live object to convert or that a step failed. The dialog can ask for a
// conversion or for activation as another class, and with either for a new display. The steps
// share ok, so a failure that clears it skips the changes after it.
bool TOleObject::convert() {
  if (!container_ || !isLive()) return false;
  // data is only a test: an object without IDataObject gets no dialog. The reference is released
  // before the dialog opens.
  auto* data = static_cast<IDataObject*>(container_->queryObjectInterface(IID_IDataObject));
  if (!data) return false;

  OLEUICONVERT request;
  request.cbStruct = sizeof(request);
  request.dwFlags = CF_SHOWHELPBUTTON;
  request.hWndOwner = windowOf(ownerEditor());
  request.fIsLinkedObject = container_->isLink() ? TRUE : FALSE;
  request.dvAspect = container_->getAspect();
  IStorage* storage = container_->getStorage();
  bool haveClass = false;
  if (!request.fIsLinkedObject) {
    HRESULT hr = storage ? ReadClassStg(storage, &request.clsid) : OLE_E_NOSTORAGE;
    if (failed(hr)) oleLogResult("TOleObject::convert call to ReadClassStg failed", hr);
    haveClass = succeeded(hr);
  }
  // A link skips the storage, and an embedded object lands here when its class could not be read;
  // both then ask the object, and CLSID_NULL is the last resort.
  if (!haveClass) {
    IOleObject* object = getOleObject();
    if (!object || failed(object->GetUserClassID(&request.clsid))) request.clsid = CLSID_NULL;
  }
  if (!request.fIsLinkedObject) {
    std::string userType;
    HRESULT hr = storage ? ReadFmtUserTypeStg(storage, &request.wFormat, &userType) : OLE_E_NOSTORAGE;
    if (failed(hr)) oleLogResult("TOleObject::convert call to ReadFmtUserTypeStg failed", hr);
    else request.lpszUserType = OleStdCopyString(userType.c_str());
  } else {
    char name[128];
    if (OleStdGetUserTypeOfClass(request.clsid, name, sizeof(name), nullptr) > 0)
      request.lpszUserType = OleStdCopyString(name);
  }
  // The icon shown now; our objects hand out no icon data of their own, so
  // it is their kind's.
  if (request.dvAspect == DVASPECT_ICON) request.hMetaPict = OleGetIconOfClass(request.clsid);
  OleStdRelease(data);

  unsigned answer;
  {
    Step step("TOleObject::convert calling OleUIConvert");
    answer = OleUIConvert(&request);
  }
  VWaitCursor wait;
  if (answer != OLEUI_OK) {
    OleUIMetafilePictIconFree(request.hMetaPict);
    OleStdFreeString(request.lpszUserType);
    return true;
  }

  bool ok = true, changed = false, displayChanged = false, mustUpdate = false, activate = false, ran = false;
  // Choosing Convert To with the class the object already has is no conversion; a changed display
  // or icon is still carried out further down.
  const bool convertTo = (request.dwFlags & CF_SELECTCONVERTTO) && !IsEqualGUID(request.clsid, request.clsidNew);
  // Closing an object throws back what its storage holds uncommitted (a
  // new object's first save among it): an editor's object is kept as it
  // is now before it closes to change kind.
  if ((convertTo || (request.dwFlags & CF_SELECTACTIVATEAS)) && !isDetached()) {
    container_->SaveObject();
    if (IStorage* own = container_->getStorage()) own->Commit(STGC_OVERWRITE);
  }
  if (convertTo) {
    closeObject();
    // The old object lets go before its storage changes kind; the site
    // keeps the storage to load the new one from.
    container_->closeIfClass(nullptr);
    HRESULT hr;
    {
      Step step("TOleObject::convert calling OleStdDoConvert");
      hr = OleStdDoConvert(container_->getStorage(), request.clsidNew);
    }
    if (failed(hr)) {
      oleLogResult("TOleObject::convert call to OleStdDoConvert failed", hr);
      ok = false;
    } else if (!(ok = container_->LoadOleObject())) {
      // The new kind cannot be had: the storage goes back to the old one,
      // so that the object stays what it was.
      OleStdDoConvert(container_->getStorage(), request.clsid);
      // ok is still false although the old object is loaded again, so convert reports the failure
      // and skips the rest.
      container_->LoadOleObject();
    } else {
      changed = true;
    }
  } else if (request.dwFlags & CF_SELECTACTIVATEAS) {
    // Activate As maps the whole class, not this one object, so the class's open objects are
    // closed first and this one is then loaded again under the mapping.
    if (gOleApp) gOleApp->closeObjectsOfClass(request.clsid);
    HRESULT hr;
    {
      Step step("TOleObject::convert calling OleStdDoTreatAsClass");
      hr = OleStdDoTreatAsClass(request.lpszUserType, request.clsid, request.clsidNew);
    }
    if (failed(hr)) oleLogResult("TOleObject::convert call to OleStdDoTreatAsClass failed", hr);
    ok = container_->LoadOleObject();
    activate = true;
  }

  if (ok && container_->getStorage() && request.dvAspect != container_->getAspect()) {
    DWORD aspect = container_->getAspect();
    BOOL update = FALSE;
    // The container's aspect is changed only after this succeeds, so a failure leaves the old one
    // recorded. update tells whether the object must be updated to give a picture in the new
    // aspect.
    HRESULT hr = OleStdSwitchDisplayAspect(container_->getOleObject(), &aspect, request.dvAspect, request.hMetaPict,
                                           TRUE, TRUE, static_cast<IAdviseSink*>(container_), &update);
    if (succeeded(hr)) {
      container_->setAspect(request.dvAspect);
      aspect_ = static_cast<std::int32_t>(request.dvAspect);
      changed = displayChanged = true;
      mustUpdate = update;
    } else {
      oleLogResult("TOleObject::convert call to OleStdSwitchDisplayAspect failed", hr);
    }
  } else if (ok && request.dvAspect == DVASPECT_ICON && request.fObjectsIconChanged) {
    // The icon display was on already and only its picture is new, so the cache is changed and the
    // aspect stays.
    HRESULT hr = OleStdSetIconInCache(container_->getOleObject(), request.hMetaPict);
    if (succeeded(hr)) changed = displayChanged = true;
    else oleLogResult("TOleObject::convert call to OleStdSetIconInCache failed", hr);
  }

  if (ok && activate) {
    // ran notes that this call started the object, so that the failure exit below closes it again.
    ran = succeeded(container_->RunOleObject());
    ok = ran;
  }
  // Activate As alone sets neither flag: without a new display or icon there is nothing to update
  // or save, and the editor is not marked as modified.
  if (ok && (changed || mustUpdate)) {
    HRESULT hr;
    {
      Step step("TOleObject::convert calling IOleObject::Update");
      IOleObject* object = container_->getOleObject();
      hr = object ? object->Update() : E_FAIL;
    }
    if (failed(hr)) {
      oleLogResult("TOleObject::convert call to IOleObject::Update failed", hr);
      ok = false;
    } else if (!isDetached()) {
      // Committed as well as saved, since closing the object throws back what is uncommitted; a
      // detached item is left unsaved, as it was before the conversion.
      container_->SaveObject();
      if (IStorage* own = container_->getStorage()) own->Commit(STGC_OVERWRITE);
    }
  }

  if (!ok) {
    if (ran) closeObject();
    OleStdFreeString(request.lpszUserType);
    OleUIMetafilePictIconFree(request.hMetaPict);
    return false;
  }
  TWinEditor* editor = ownerEditor();
  // A new display may have another size, so the extent is brought up to date before the editor is.
  if (displayChanged) {
    container_->updateExtent();
    if (editor) editor->update();
  }
  if ((changed || displayChanged) && editor) editor->setModified(true);
  // Shown last, once its extent and the editor's state are settled.
  if (activate) container_->doVerb(OLEIVERB_SHOW);
  // OleStdDoTreatAsClass uses the name, the display switch and the icon cache use the picture, so
  // both live until the exits.
  OleStdFreeString(request.lpszUserType);
  OleUIMetafilePictIconFree(request.hMetaPict);
  return true;
}
