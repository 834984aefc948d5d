// TOleObject: objects and static items made from data — the clipboard's on
// paste, another program's on a drop.
#include <algorithm>
#include <new>
#include <string>

#include "editor/input/tclipboardarchive.h"
#include "editor/twineditor.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/oledata.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/voutsidetext.h"
#include "platform/views/pictures/vport.h"

namespace {

// Pictures whose device-independent form is larger are refused.
constexpr std::uint32_t kMaxPictureBytes = 64000;
// Text goes into the comment in runs of at most this many bytes.
constexpr std::size_t kTextPiece = 1024;
// A metafile picture that names no size of its own gets this many pixels
// a side.
constexpr int kDefaultPictureSide = 64;

// Tries the allocation for real and gives the memory back at once, when probe goes out of scope. A
// size the string cannot hold at all (length_error) counts as no memory, just like bad_alloc.
bool reserveProbe(std::size_t bytes) {
  try {
    std::string probe;
    probe.reserve(bytes + 1);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// The one probe that makeStaticItem asks and setMemoryProbe replaces; as a static inside the
// function it holds reserveProbe from the first call on, whichever of the two comes first.
TOleObject::MemoryProbe& memoryProbe() {
  static TOleObject::MemoryProbe probe = reserveProbe;
  return probe;
}

void report(int code) {
  if (gErrorMgr) gErrorMgr->error(code, VString());
}

// Multiplies in 64 bits before dividing, so 30000000 * 96 does not overflow an int, and drops the
// fraction: 64 * 96 / 254 is 24. A divisor of 0 gives 0.
int mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return c ? static_cast<int>(a * b / c) : 0; }

// Logical units per inch of the fixed mapping modes; 0 for MM_TEXT, whose
// units are pixels.
int unitsPerInch(int mapMode) {
  switch (mapMode) {
    case MM_LOMETRIC:
      return 254;
    case MM_HIMETRIC:
      return 2540;
    case MM_LOENGLISH:
      return 100;
    case MM_HIENGLISH:
      return 1000;
    case MM_TWIPS:
      return 1440;
    default:
      return 0;
  }
}

// The pixels of a metafile picture's frame on a device.
void metaFileSize(const VMetaFilePict& frame, const VDeviceCaps& caps, int& width, int& height) {
  width = height = kDefaultPictureSide;
  const std::int64_t side = kDefaultPictureSide;
  switch (frame.mapMode) {
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // Extents of 2540 by 1270 at 96 pixels per inch make 96 by 48 pixels. When an extent is zero
      // or the signs differ, neither branch runs and the default 64 by 64 stays.
      if (frame.xExt > 0 && frame.yExt > 0) {
        // A size in hundredths of a millimetre.
        width = mulDiv(frame.xExt, caps.logPixelsX, 2540);
        height = mulDiv(frame.yExt, caps.logPixelsY, 2540);
      } else if (frame.xExt < 0 && frame.yExt < 0) {
        // Only the proportions count: the largest that fits the default
        // box.
        std::int64_t boxX = caps.horzRes ? side * caps.horzSize * 100 / caps.horzRes : 0;
        std::int64_t boxY = caps.vertRes ? side * caps.vertSize * 100 / caps.vertRes : 0;
        // The box is 64 pixels a side in hundredths of a millimetre: 1600 on a screen 320 mm and
        // 1280 pixels wide. If the height gives 1600 too, extents of -200 and -100 give the scale
        // min(8, 16) = 8, so 1600 by 800, which at 96 pixels per inch is 60 by 30 pixels.
        std::int64_t scale = std::min(boxX / -std::int64_t{frame.xExt}, boxY / -std::int64_t{frame.yExt});
        width = mulDiv(scale * -std::int64_t{frame.xExt}, caps.logPixelsX, 2540);
        height = mulDiv(scale * -std::int64_t{frame.yExt}, caps.logPixelsY, 2540);
      }
      break;
    default: {
      // The point (64, 64) in the mode's logical units, as device pixels.
      int perInch = unitsPerInch(frame.mapMode);
      // MM_TEXT and unknown modes give 0 and keep the default of 64 pixels. MM_TWIPS at 96 pixels
      // per inch gives 64 * 96 / 1440 = 4.
      if (perInch) {
        width = mulDiv(side, caps.logPixelsX, perInch);
        height = mulDiv(side, caps.logPixelsY, perInch);
      }
      break;
    }
  }
  // A picture has at least one pixel a side.
  width = std::max(width, 1);
  height = std::max(height, 1);
}

// The length of a piece of text that starts at `from`: at most kTextPiece
// bytes, ending on a character's boundary and never between CR and LF.
std::size_t pieceLength(std::string_view text, std::size_t from) {
  std::size_t end = std::min(text.size(), from + kTextPiece);
  if (end == text.size()) return end - from;
  std::size_t cut = end;
  while (cut > from && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // With CR 1023 bytes after from and LF at 1024, the piece is 1023 bytes long and the pair opens
  // the next one. The test against from + 1 keeps at least one byte in the piece, which the loop
  // in makeStaticItem needs to move on.
  if (cut > from + 1 && text[cut - 1] == '\r' && text[cut] == '\n') --cut;
  // Bytes that are no characters at all are cut where they are.
  return (cut > from ? cut : end) - from;
}

bool isPasteListFormat(CLIPFORMAT format, std::initializer_list<TOleApp::Format> formats) {
  if (!gOleApp) return false;
  for (TOleApp::Format f : formats)
    if (format == gOleApp->clipboardFormat(f)) return true;
  return false;
}

}  // namespace

void TOleObject::setMemoryProbe(MemoryProbe probe) { memoryProbe() = probe ? std::move(probe) : reserveProbe; }

// Cannot return a failure: the caller learns the outcome from the item, as itemsFromData does with
// hasContainer and takeStaticItems. The document is set before createFromDataObject, which leads
// to the container that receives it.
TOleObject::TOleObject(TWinEditor* owner, IDataObject* data, bool link, TOleDocument* document) : TLiveGraphic(owner) {
  init();
  document_ = document;
  if (document_) document_->AddRef();
  bind(false);
  VWaitCursor wait;
  createFromDataObject(data, link);
}

// Makes one trial item for each piece of the data. An item that got a container goes into the
// result itself; otherwise the static items it made are taken out of it and the trial item is
// destroyed. A piece that yields neither is skipped, so the result can be empty.
TEditItems TOleObject::itemsFromData(TWinEditor* owner, IDataObject* data, bool link, TOleDocument* document) {
  TEditItems items(new VOrdCollect);
  for (IDataObject* piece : oleSplitFiles(data)) {
    auto item = std::make_unique<TOleObject>(owner, piece, link, document);
    piece->Release();
    if (item->hasContainer()) {
      items->add(item.release());
      continue;
    }
    std::unique_ptr<VObject> made = item->takeStaticItems();
    if (!made) continue;
    if (made->isKindOf(VOrdCollect::classRecord())) {
      auto* list = static_cast<VOrdCollect*>(made.get());
      for (VObject* one : *list) items->add(one);
      // The items now belong to the result, so the list is emptied before made destroys it.
      list->clear();
    } else {
      items->add(made.release());
    }
  }
  return items;
}

// staticItems_ holds either a single object or a list; a list's elements are deleted before the
// list itself goes.
void TOleObject::clearStaticItems() {
  if (staticItems_ && staticItems_->isKindOf(VOrdCollect::classRecord()))
    static_cast<VOrdCollect*>(staticItems_.get())->deleteAll();
  staticItems_.reset();
}

// The private format alone is not enough, as another run offers it too: the data must carry the
// archive's token while the archive is owned. The bytes are compared before the medium is
// released, as block comes out of it.
bool TOleObject::offersOwnCopy(IDataObject* data) const {
  STGMEDIUM medium;
  if (failed(OleStdGetData(data, FormattedDataFormat(), nullptr, DVASPECT_CONTENT, &medium))) return false;
  const OleMemory* block = oleMemoryOf(medium);
  TClipboardArchive& archive = TClipboardArchive::instance();
  bool own = block && archive.isOwned() && std::string(block->bytes.begin(), block->bytes.end()) == archive.token();
  ReleaseStgMedium(&medium);
  return own;
}

// Nobody picks a format here, unlike in pasteSpecialCommand; createFromDataObject chooses it. The
// single return at the end lets the busy dialogs be restored whether the paste worked or not.
bool TOleObject::pasteCommand() {
  BOOL busy = TRUE, notResponding = TRUE;
  if (gOleApp) gOleApp->suspendBusyDialogs(busy, notResponding);
  bool pasted = false;
  IDataObject* data = nullptr;
  if (succeeded(OleGetClipboard(&data)) && data) {
    VWaitCursor wait;
    pasted = createFromDataObject(data, false);
    OleStdRelease(data);
  }
  if (gOleApp) gOleApp->restoreBusyDialogs(busy, notResponding);
  return pasted;
}

// Chooses the format and the display for pasteFromData. A link needs no search and uses the link
// source format; otherwise the order of pasteEntries decides, and data with none of its formats
// gives false without a message.
bool TOleObject::createFromDataObject(IDataObject* data, bool link) {
  if (!data || !gOleApp) return false;
  CLIPFORMAT format = 0;
  if (link) {
    format = gOleApp->clipboardFormat(TOleApp::kLinkSource);
  } else {
    const std::vector<OLEUIPASTEENTRY>& entries = gOleApp->pasteEntries();
    const int count = static_cast<int>(entries.size());
    int index = OleStdGetPriorityClipboardFormat(data, entries.data(), count);
    // Another run's private format cannot be read here (its items are in
    // that run's archive): the next format the data offer is taken.
    if (index >= 0 && entries[static_cast<std::size_t>(index)].fmtetc.cfFormat == FormattedDataFormat() &&
        !offersOwnCopy(data)) {
      // The second search starts behind the private entry and counts from there: index 0 and next
      // 2 mean entry 0 + 1 + 2 = 3.
      int next = OleStdGetPriorityClipboardFormat(data, entries.data() + index + 1, count - index - 1);
      index = next < 0 ? -1 : index + 1 + next;
    }
    if (index < 0) return false;
    format = entries[static_cast<std::size_t>(index)].fmtetc.cfFormat;
  }
  bool showAsIcon = false;
  STGMEDIUM descriptor;
  if (succeeded(OleStdGetData(data, gOleApp->clipboardFormat(TOleApp::kObjectDescriptor), nullptr, DVASPECT_CONTENT,
                              &descriptor))) {
    const OleMemory* block = oleMemoryOf(descriptor);
    // The aspect is four bytes, lowest first, so 4, 0, 0, 0 reads as 4, which is DVASPECT_ICON. A
    // descriptor too short to hold them leaves the content display.
    if (block && block->bytes.size() >= kObjectDescriptorAspectOffset + 4) {
      const std::uint8_t* a = &block->bytes[kObjectDescriptorAspectOffset];
      DWORD aspect = a[0] | (a[1] << 8) | (a[2] << 16) | (static_cast<DWORD>(a[3]) << 24);
      showAsIcon = aspect == DVASPECT_ICON;
    }
    ReleaseStgMedium(&descriptor);
  }
  STGMEDIUM icon;
  // Only when this call succeeds does icon hold a medium, and then showAsIcon stays true; that is
  // why the same flag decides about the release below.
  if (showAsIcon && failed(OleStdGetData(data, CF_METAFILEPICT, nullptr, DVASPECT_ICON, &icon))) showAsIcon = false;
  // The icon drawn is the object kind's own; the data's icon picture only
  // tells that one is wanted.
  bool pasted = pasteFromData(format, data, link, showAsIcon, nullptr);
  if (showAsIcon) ReleaseStgMedium(&icon);
  return pasted;
}

// The order of the tests matters: a link goes first, and this program's own copy goes before the
// format, so it is read back through readFormattedClipboard even when the format picked is text.
// Links and embedded objects end up in container_, the rest in staticItems_, and only the former
// reach SaveOleObject at the end.
bool TOleObject::pasteFromData(CLIPFORMAT format, IDataObject* data, bool link, bool showAsIcon, const char* iconName) {
  bool made = false;
  if (link) {
    made = createFromData(data, kDataLink, showAsIcon, iconName);
  } else if (offersOwnCopy(data)) {
    // The items of this program's own copy, read from the data handed in
    // (a drop's, not whatever the clipboard holds meanwhile).
    clearStaticItems();
    staticItems_.reset(readFormattedClipboard(ownerEditor(), format).release());
    return true;
  } else if (isPasteListFormat(format, {TOleApp::kEmbedSource, TOleApp::kEmbeddedObject, TOleApp::kFileName})) {
    made = createFromData(data, kDataEmbed, showAsIcon, iconName);
  } else if (format == CF_METAFILEPICT || format == CF_DIB || format == CF_BITMAP || format == CF_TEXT) {
    STGMEDIUM medium;
    if (failed(OleStdGetData(data, format, nullptr, DVASPECT_CONTENT, &medium))) {
      report(7522);
      return false;
    }
    bool reported = false;
    std::unique_ptr<VObject> item = makeStaticItem(format, medium, &reported);
    ReleaseStgMedium(&medium);
    if (!item) {
      // A memory failure has already shown its own message; the flag keeps a second one from
      // following it.
      if (!reported) report(7522);
      return false;
    }
    auto* picture = dynamic_cast<TBitMap*>(item.get());
    // The cast is null for text, so only pictures are held to the limit: 64000 bytes pass, 64001
    // are refused with a message of their own.
    if (picture && picture->dibSize() > kMaxPictureBytes) {
      clearStaticItems();
      report(7521);
      return false;
    }
    clearStaticItems();
    staticItems_ = std::move(item);
    return true;
  } else {
    return false;
  }
  if (made && container_) container_->SaveOleObject(nullptr, true, true, true);
  return made;
}

// The container comes first because OLE wants its site and storage when it creates the object. On
// failure it is dropped again, so hasContainer tells itemsFromData whether an object was made.
bool TOleObject::createFromData(IDataObject* data, int kind, bool showAsIcon, const char* iconName) {
  const DWORD aspect = showAsIcon ? DVASPECT_ICON : DVASPECT_CONTENT;
  const DWORD render = showAsIcon ? OLERENDER_NONE : OLERENDER_DRAW;
  dropContainer();
  container_ = new TOleContainer(ownerEditor(), document_, this, aspect, name_.str());
  container_->AddRef();
  container_->setBound(!isDetached());
  // Stays a failure when kind is neither link nor embed, so that case also ends in the clean-up
  // below.
  HRESULT hr = E_UNEXPECTED;
  void* made = nullptr;
  if (kind == kDataLink) {
    oleLog("Calling OleCreateLinkFromData", true);
    hr = OleCreateLinkFromData(data, IID_IOleObject, render, nullptr, container_, container_->getStorage(), &made);
    oleLogCloseLevel();
    if (succeeded(hr)) {
      container_->setObject(static_cast<IOleObject*>(made), iconName, showAsIcon);
      container_->setLink(true);
    } else {
      oleLogResult("OleCreateLinkFromData failed.", hr);
    }
  } else if (kind == kDataEmbed) {
    oleLog("Calling OleCreateFromData", true);
    hr = OleCreateFromData(data, IID_IOleObject, render, nullptr, container_, container_->getStorage(), &made);
    oleLogCloseLevel();
    if (succeeded(hr)) {
      auto* object = static_cast<IOleObject*>(made);
      container_->setObject(object, iconName, showAsIcon);
      // Data asked for as an embedded object can still come out as a link, so the object itself is
      // asked; the query adds a reference that has to be given back.
      auto* asLink = static_cast<IOleLink*>(OleStdQueryInterface(object, IID_IOleLink));
      container_->setLink(asLink != nullptr);
      OleStdRelease(asLink);
    } else {
      oleLogResult("OleCreateFromData failed.", hr);
    }
  }
  if (failed(hr)) {
    dropContainer();
    loaded_ = false;
    return false;
  }
  loaded_ = true;
  aspect_ = static_cast<std::int32_t>(container_->getAspect());
  return true;
}

// Returns null for a format whose medium holds no matching data, for a picture that cannot be
// built and for text that vOutsideText does not convert. Only the memory failure has shown its
// message by then, and reported says so.
std::unique_ptr<VObject> TOleObject::makeStaticItem(CLIPFORMAT format, const STGMEDIUM& medium, bool* reported) {
  if (reported) *reported = false;
  const OleMemory* block = oleMemoryOf(medium);
  const OleMetaFilePict* metaFile = oleMetaFilePictOf(medium);
  VBitMap* bitmap = oleBitmapOf(medium);
  std::size_t size = 0;
  if (format == CF_METAFILEPICT && metaFile) {
    size = metaFile->svg.size();
  } else if (format == CF_BITMAP && bitmap) {
    int width = 0, height = 0;
    bitmap->getSize(width, height);
    size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  } else if ((format == CF_DIB || format == CF_TEXT) && block) {
    size = block->bytes.size();
  } else {
    return nullptr;
  }
  // Asks for a tenth more than the data: a bitmap of 100 by 50 counts 20000 bytes at 4 a pixel and
  // is probed with 22000.
  if (!memoryProbe()(size + size / 10)) {
    report(7525);
    if (reported) *reported = true;
    return nullptr;
  }
  switch (format) {
    case CF_METAFILEPICT: {
      int width = 0, height = 0;
      metaFileSize(metaFile->frame, VPort::screenCaps(), width, height);
      auto picture = std::make_unique<TBitMap>(width, height, false);
      if (!picture->hasBitmap() || !vPlaySvg(metaFile->svg, *picture, width, height, true)) return nullptr;
      return picture;
    }
    case CF_DIB: {
      auto picture = std::make_unique<TBitMap>(std::span<const std::uint8_t>(block->bytes));
      if (!picture->hasBitmap()) return nullptr;
      return picture;
    }
    case CF_BITMAP: {
      // A picture of the bitmap's size holding a copy of it; the medium's
      // bitmap is already the data object's copy.
      int width = 0, height = 0;
      bitmap->getSize(width, height);
      auto picture = std::make_unique<TBitMap>(width, height, false);
      if (!picture->hasBitmap()) return nullptr;
      picture->takeBitmap(*bitmap);
      return picture;
    }
    default: {
      const auto& bytes = block->bytes;
      // The text ends at the first zero byte, or with the block when there is none.
      auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
      std::optional<std::string> text = vOutsideText(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(end - bytes.begin())));
      if (!text) return nullptr;
      auto strings = std::make_unique<VOrdCollect>();
      // Empty text leaves an empty list, not null, and so counts as made. 3000 bytes of plain
      // ASCII without line ends become pieces of 1024, 1024 and 952.
      for (std::size_t at = 0; at < text->size();) {
        std::size_t length = pieceLength(*text, at);
        strings->add(new VString(std::string_view(*text).substr(at, length)));
        at += length;
      }
      return strings;
    }
  }
}
