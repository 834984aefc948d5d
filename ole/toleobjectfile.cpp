// The object item and files, for the mail gateway: the object written as
// an OLE 1 stream into an attachment, an item made from an attached file
// (an OLE 1 stream, or any file kept as an object of its contents), and
// the program identifier that names the attachment's class.
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "ole/afxolestream.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/oleprogid.h"
#include "platform/views/core/vstream.h"
#include "platform/win/winstring.h"

namespace {

constexpr DWORD kTempChildMode = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x00010012
constexpr std::uint16_t kCouldNotCreate = 5066;

// Reads the OLE 1 stream of the file into a new child storage of that
// name; true when the storage holds the object.
bool readOle1File(IStorage* parent, const std::string& name, const std::string& path) {
  IStorage* storage = nullptr;
  HRESULT hr = parent ? parent->CreateStorage(name.c_str(), kTempChildMode, 0, 0, &storage) : E_FAIL;
  if (failed(hr)) {
    oleLogResult("TOleObject constructor couldn't create object from stream " + path, hr);
    return false;
  }
  bool made = false;
  VFile file;
  if (file.open(path, VFile::ReadWrite)) {
    _AFXOLESTREAMIMPL stream(&file);
    hr = OleConvertOLESTREAMToIStorage(&stream, storage, nullptr);
    if (succeeded(hr)) hr = storage->Commit(STGC_OVERWRITE);
    if (succeeded(hr)) made = true;
    else oleLogResult("TOleObject constructor couldn't convert OLE 1 stream " + path, hr);
    file.close();
  }
  storage->Release();
  return made;
}

}  // namespace

TOleObject::TOleObject(const char* path, bool ole1) {
  init();
  bind(false);
  if (gOleApp && gOleApp->appDocument()) {
    document_ = gOleApp->appDocument();
    document_->AddRef();
  }
  VWaitCursor wait;
  const std::string file = path ? path : "";
  // An object read from a stream is found by its name when first used.
  bool made = ole1 && document_ && readOle1File(document_->getStorage(), name_.str(), file);
  if (!made && createObject(kCreateFromFile, CLSID_NULL, file.c_str(), false, nullptr)) {
    oleLog("TOleObject constructor saving " + file + " object.", true);
    container_->SaveOleObject(container_->getStorage(), true, true, true);
    oleLogCloseLevel();
    made = true;
  }
  if (!made && gErrorMgr) gErrorMgr->error(7501, VString(wsprintf(1024, resString(kCouldNotCreate), file)));
}

bool TOleObject::saveToFile(const char* path) {
  HRESULT hr = E_FAIL;
  // Read-only, so that a stored comment's object stays as it was stored.
  if (!path || !ensureLoaded(true) || !container_ || !container_->getStorage()) return false;
  auto file = std::make_unique<VFile>();
  if (!file->open(path, VFile::Create)) return false;
  {
    _AFXOLESTREAMIMPL stream(file.get());
    hr = OleConvertIStorageToOLESTREAM(container_->getStorage(), &stream);
  }
  file->close();
  return hr == S_OK;
}

bool TOleObject::writeFile(const std::string& path) { return saveToFile(path.c_str()); }

std::unique_ptr<VString> TOleObject::getProgID() {
  IOleObject* object = getOleObject();
  if (!object) return nullptr;
  object->AddRef();
  std::unique_ptr<VString> id;
  CLSID clsid;
  HRESULT hr = object->GetUserClassID(&clsid);
  if (failed(hr)) {
    oleLogResult("TOleObject::getProgID call to IOleObject::GetUserClassID returns", hr);
  } else {
    char* progId = nullptr;
    hr = ProgIDFromCLSID(clsid, &progId);
    if (failed(hr)) {
      oleLogResult("TOleObject::getProgID call to ProgIDFromCLSID returns", hr);
    } else {
      id = std::make_unique<VString>(progId);
      OleStdFreeString(progId);
    }
  }
  object->Release();
  return id;
}
