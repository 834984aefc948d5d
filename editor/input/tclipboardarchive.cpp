// The shared clipboard archive: its two files, the token of the last copy,
// rendering plain text on demand and reading the items back.
#include "editor/input/tclipboardarchive.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <random>

#include "editor/teditor.h"
#include "foundation/terrormgr.h"
#include "platform/win/winfile.h"

namespace {

// A file that grew past this is replaced rather than written over.
constexpr std::size_t kReuseLimit = 64000;
// Past this the archive is closed and opened again, so that everything is
// in the file.
constexpr std::size_t kReopenSize = 1024;
constexpr const char* kFilePrefix = "kon";

// Whether a block of this many bytes could be had now.
bool memoryFor(double bytes) {
  try {
    std::string probe;
    probe.reserve(static_cast<std::size_t>(bytes) + 1);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void report(int code) {
  if (gErrorMgr) gErrorMgr->error(code, VString());
}

// Text leaves the program with LF line ends.
std::string withLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

std::uint16_t FormattedDataFormat() {
  static const std::uint16_t format = vRegisterClipboardFormat("Konferra Formatted Data");
  return format;
}

TClipboardArchive& TClipboardArchive::instance() {
  static TClipboardArchive archive;
  return archive;
}

TClipboardArchive::TClipboardArchive() {
  // Another program, or this one run again, must never take our archive
  // for its own.
  std::random_device random;
  char id[64];
  std::snprintf(id, sizeof id, "konferra:%ld:%08x%08x", static_cast<long>(::getpid()), random(), random());
  instance_ = id;
}

TClipboardArchive::~TClipboardArchive() {
  remove(current_);
  remove(spare_);
}

void TClipboardArchive::setArchiveMaker(std::function<std::unique_ptr<VArchiver>()> maker) {
  maker_ = std::move(maker);
}

bool TClipboardArchive::open(File& file) {
  remove(file);
  file.path = GetTempFileName(kFilePrefix);
  if (file.path.empty()) return false;
  file.archive = maker_ ? maker_() : std::make_unique<VArchiver>();
  if (!file.archive->open(file.path, VFile::ReadWrite)) {
    remove(file);
    return false;
  }
  return true;
}

void TClipboardArchive::remove(File& file) {
  if (file.archive) file.archive->close();
  file.archive.reset();
  if (!file.path.empty()) ::unlink(file.path.c_str());
  file.path.clear();
}

bool TClipboardArchive::reuse(File& file) {
  if (file.archive && file.archive->size() <= kReuseLimit) {
    file.archive->rewind();
    return true;
  }
  return open(file);
}

bool TClipboardArchive::create() {
  if (isOpen()) return true;
  owned_ = false;
  archiveEnd_ = 0;
  textLength_ = 0;
  return open(current_);
}

void TClipboardArchive::release() {
  // What others may still paste stays on the clipboard as text.
  if (holdsOwnCopy()) vRenderOffer(this, {CF_TEXT});
  owned_ = false;
  archiveEnd_ = 0;
  textLength_ = 0;
  remove(current_);
  remove(spare_);
}

VArchiver* TClipboardArchive::beginCopy() {
  if (!isOpen() && !create()) return nullptr;
  return reuse(spare_) ? spare_.archive.get() : nullptr;
}

void TClipboardArchive::abandonCopy() { remove(spare_); }

bool TClipboardArchive::offer() {
  VClipboardSession clip;
  return clip.isOpen() && clip.offer({CF_TEXT, FormattedDataFormat()}, this);
}

void TClipboardArchive::commitCopy(std::size_t archiveEnd, long textLength) {
  std::swap(current_, spare_);
  owned_ = true;
  archiveEnd_ = archiveEnd;
  textLength_ = textLength;
  ++serial_;
  if (archiveEnd_ > kReopenSize) {
    current_.archive->close();
    current_.archive->open(current_.path, VFile::ReadWrite);
  }
  // The copy before is needed no more: a large file goes now.
  if (spare_.archive && spare_.archive->size() > kReuseLimit) remove(spare_);
}

std::string TClipboardArchive::token() const { return instance_ + ":" + std::to_string(serial_); }

bool TClipboardArchive::holdsOwnCopy() const {
  if (!owned_ || !current_.archive) return false;
  VClipboardSession clip;
  if (!clip.isOpen()) return false;
  std::optional<std::string> data = clip.data(FormattedDataFormat());
  return data && *data == token();
}

void TClipboardArchive::clipboardTaken() {
  if (!owned_) return;
  reuse(current_);
  owned_ = false;
  archiveEnd_ = 0;
  textLength_ = 0;
}

std::optional<std::string> TClipboardArchive::renderFormat(std::uint16_t format) {
  // The private format's own data stay in the archive; the clipboard
  // carries only the token.
  if (format == FormattedDataFormat()) return token();
  if (format != CF_TEXT || !owned_) return std::nullopt;
  std::optional<std::string> rendered = text();
  if (!rendered) return std::nullopt;
  return withLineFeeds(*rendered);
}

std::optional<std::string> TClipboardArchive::text() {
  if (!memoryFor(static_cast<double>(textLength_) * 2.1)) {
    report(7525);
    return std::nullopt;
  }
  VArchiver& archive = *current_.archive;
  std::string out;
  out.reserve(static_cast<std::size_t>(textLength_) + 1);
  archive.rewind();
  bool tooLong = false;
  while (archive.position() < archiveEnd_ && !archive.isBad()) {
    std::unique_ptr<VObject> object(archive.getObject());
    if (!object) break;
    if (VString* run = textRun(object.get())) {
      tooLong = out.size() + run->length() > static_cast<std::size_t>(textLength_);
      if (tooLong) break;
      out += run->view();
    }
  }
  if (tooLong || out.size() != static_cast<std::size_t>(textLength_)) {
    report(7522);
    return std::nullopt;
  }
  return out;
}

TEditItems TClipboardArchive::read(std::uint16_t format) {
  if (!holdsOwnCopy()) return nullptr;
  double need = format == CF_TEXT ? static_cast<double>(textLength_) * 1.1 : static_cast<double>(archiveEnd_);
  if (!memoryFor(need)) {
    report(7525);
    return nullptr;
  }
  VArchiver& archive = *current_.archive;
  TEditItems items(new VOrdCollect);
  archive.rewind();
  while (archive.position() < archiveEnd_ && !archive.isBad()) {
    std::unique_ptr<VObject> object(archive.getObject());
    if (!object) break;
    if (format == CF_TEXT) {
      if (textRun(object.get())) items->add(object.release());
      continue;
    }
    if (object->isKindOf(TLiveGraphic::classRecord())) {
      // The pasted object names the stream of the one copied.
      std::unique_ptr<VObject> copy = cloneItem(object.get());
      if (copy) items->add(copy.release());
      continue;
    }
    items->add(object.release());
  }
  return items;
}

void createClipboardFile() { TClipboardArchive::instance().create(); }

void releaseClipboardFile() { TClipboardArchive::instance().release(); }

TEditItems readFormattedClipboard(TEditor*, std::uint16_t format) { return TClipboardArchive::instance().read(format); }
