// The file-holding kinds' shared part; see olefileobject.h.
#include "platform/ole2/kinds/olefileobject.h"

#include <QFileSystemWatcher>
#include <QMimeDatabase>
#include <QString>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ole2/kinds/oleopener.h"

namespace {

// Keeps a file's bytes in memory and moves them between a source file, two storage streams and a
// private copy opened by the desktop. New bytes come in through InitFromFile, loadContents or
// takeCopyBack, and each of these calls bytesChanged so that a derived kind can refresh what it
// made of the old ones. runVerb writes the copy and may start the watcher, whose signals lead to
// takeCopyBack. closing ends that path by destroying the watcher.
constexpr const char* kContentsStream = "Contents";
constexpr const char* kFileStream = "File";

// Opening at the end makes tellg give the size; the seek back to the start must come before the
// read.
bool readWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0);
  bytes->resize(static_cast<std::size_t>(size));
  in.read(bytes->data(), size);
  // A file that grew meanwhile keeps what it had when it was measured.
  bytes->resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace

OleFileObject::OleFileObject(const CLSID& clsid) : OleObjectBase(clsid) {}

OleFileObject::~OleFileObject() = default;

HRESULT OleFileObject::InitFromFile(const char* path) {
  if (!path) return E_INVALIDARG;
  std::string bytes;
  if (!readWholeFile(path, &bytes)) return STG_E_FILENOTFOUND;
  // Tested before any member changes, so a refused file leaves the object as it was.
  if (!acceptsBytes(bytes)) return DV_E_FORMATETC;
  bytes_ = std::move(bytes);
  fileName_ = std::filesystem::path(path).filename().string();
  mimeType_ = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
  // Must come before Update, which redraws the cached pictures and would otherwise use what the
  // kind made of the old bytes.
  bytesChanged(true);
  Update();
  return S_OK;
}

HRESULT OleFileObject::loadContents(IStorage* storage) {
  std::string info;
  if (!readOleStream(storage, kContentsStream, &bytes_) || !readOleStream(storage, kFileStream, &info))
    return STG_E_FILENOTFOUND;
  // Two lines in the order saveContents writes them, for example "report.txt" and then
  // "text/plain".
  std::istringstream lines(info);
  std::getline(lines, fileName_);
  std::getline(lines, mimeType_);
  bytesChanged(false);
  return S_OK;
}

HRESULT OleFileObject::saveContents(IStorage* storage) {
  if (!writeOleStream(storage, kContentsStream, bytes_) ||
      !writeOleStream(storage, kFileStream, fileName_ + "\n" + mimeType_ + "\n"))
    return STG_E_WRITEFAULT;
  return S_OK;
}

bool OleFileObject::acceptsBytes(const std::string&) const { return true; }

HRESULT OleFileObject::runVerb(LONG, HWND, const RECT*) {
  if (oleDesktopWouldRun(fileName_, bytes_)) return OLEKIND_E_WOULDRUN;
  std::string copy = oleWritePrivateCopy(fileName_, bytes_);
  if (copy.empty()) return STG_E_WRITEFAULT;
  if (HRESULT hr = oleOpenWithDesktop(copy); failed(hr)) return hr;
  // Set once the desktop has taken the copy, so a failed opening keeps the earlier path.
  copyPath_ = copy;
  setRunning(true);
  if (storageWritable()) watchCopy();
  return S_OK;
}

void OleFileObject::closing() {
  watcher_.reset();
  setRunning(false);
}

// Objects of stored comments are opened read-only: what is done to their
// copies stays there.
bool OleFileObject::storageWritable() const {
  IStorage* storage = heldStorage();
  if (!storage) return false;
  STATSTG status;
  if (failed(storage->Stat(&status, STATFLAG_NONAME))) return false;
  return (status.grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
}

void OleFileObject::watchCopy() {
  watcher_ = std::make_unique<QFileSystemWatcher>();
  // The directory too: editors that save by renaming a new file over the
  // old one end the watch on the file itself.
  QString file = QString::fromStdString(copyPath_);
  watcher_->addPath(file);
  watcher_->addPath(QString::fromStdString(std::filesystem::path(copyPath_).parent_path().string()));
  // The lambdas hold a bare this. The connections end with the watcher, which this object owns.
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, [this](const QString&) { takeCopyBack(); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this](const QString&) { takeCopyBack(); });
}

void OleFileObject::takeCopyBack() {
  if (!watcher_) return;
  QString file = QString::fromStdString(copyPath_);
  if (!watcher_->files().contains(file) && std::filesystem::exists(copyPath_)) watcher_->addPath(file);
  std::string bytes;
  // One save can raise both signals; the second finds equal bytes and stops here. Refused bytes
  // leave the content alone, and a later signal tries again.
  if (!readWholeFile(copyPath_, &bytes) || bytes == bytes_ || !acceptsBytes(bytes)) return;
  bytes_ = std::move(bytes);
  bytesChanged(true);
  contentChanged();
  notifySaved();
}
