// The object item as the editor's commands make it: which way a new object
// comes (Insert Object, Paste Special, plain paste), and Paste Special with
// its dialog.
#include "editor/twineditor.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/oledata.h"
#include "platform/ole2/oleui.h"
#include "platform/views/kernel/vnotifier.h"

// The kind picks the one command that fills the new item, and no result reaches the caller: a
// cancelled dialog or a kind outside the three cases leaves an item without an object. The
// document is set before the switch, because the commands hand document_ on to the container they
// make.
TOleObject::TOleObject(TWinEditor* owner, int kind, TOleDocument* document) : TLiveGraphic(owner) {
  init();
  document_ = document;
  if (document_) document_->AddRef();
  bind(false);
  switch (kind) {
    case kInsertObject:
      insertObjectCommand();
      break;
    case kPasteSpecial:
      pasteSpecialCommand();
      break;
    case kPaste:
      pasteCommand();
      break;
    default:
      break;
  }
}

bool TOleObject::pasteSpecialCommand() {
  BOOL busy = TRUE, notResponding = TRUE;
  if (gOleApp) gOleApp->suspendBusyDialogs(busy, notResponding);
  bool pasted = false;
  IDataObject* data = nullptr;
  if (gOleApp && succeeded(OleGetClipboard(&data)) && data) {
    const std::vector<OLEUIPASTEENTRY>& entries = gOleApp->pasteEntries();
    const std::vector<CLIPFORMAT>& links = gOleApp->linkTypes();
    OLEUIPASTESPECIAL request;
    request.cbStruct = sizeof(request);
    request.dwFlags = PSF_SHOWHELP | PSF_SELECTPASTE;
    request.hWndOwner = ownerEditor() ? static_cast<VWindow*>(ownerEditor()) : nullptr;
    request.lpszCaption = "Paste Special";
    request.lpSrcDataObj = data;
    request.arrPasteEntries = entries.data();
    request.cPasteEntries = static_cast<int>(entries.size());
    request.arrLinkTypes = links.data();
    request.cLinkTypes = static_cast<int>(links.size());
    if (OleUIPasteSpecial(&request) == OLEUI_OK) {
      // The index counts into entries, the same list the dialog was given: with 6 entries 0 to 5
      // are taken, while -1 or 6 is logged as a bad format.
      if (request.nSelectedIndex < 0 || request.nSelectedIndex >= static_cast<int>(entries.size())) {
        oleLog("TOleObject::pasteSpecialCommand failed - bad format");
      } else {
        CLIPFORMAT format = entries[static_cast<std::size_t>(request.nSelectedIndex)].fmtetc.cfFormat;
        bool asIcon = (request.dwFlags & PSF_CHECKDISPLAYASICON) != 0;
        VWaitCursor wait;
        pasted = pasteFromData(format, data, request.fLink != FALSE, asIcon, request.hMetaPict);
        // A text or picture paste makes no container, so there is an extent to refresh only after
        // a link or an embedded object.
        if (pasted && container_) container_->updateExtent();
      }
    }
    // pasteFromData uses the icon and the data, so both are let go only after it, and also when
    // the dialog was cancelled.
    OleUIMetafilePictIconFree(request.hMetaPict);
    OleStdRelease(data);
  }
  if (gOleApp) gOleApp->restoreBusyDialogs(busy, notResponding);
  return pasted;
}
