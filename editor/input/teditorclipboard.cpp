// The clipboard: copying the selection into the shared archive behind the
// private format, cutting, pasting the archive's items or another
// program's text, and the clipboard's requests.
#include <optional>
#include <string>

#include "editor/input/tclipboardarchive.h"
#include "editor/teditor.h"
#include "foundation/pictures/vclipboard.h"
#include "foundation/terrormgr.h"
#include "platform/views/core/voutsidetext.h"
#include "platform/views/kernel/vnotifier.h"

bool TEditor::copy() {
  if (!hasSelection()) return true;
  if (!blockFor(selectionStart_.block)) return false;
  VWaitCursor busy;
  TClipboardArchive& clip = TClipboardArchive::instance();
  VArchiver* archive = clip.beginCopy();
  long text = 0;
  bool full = archive == nullptr;
  auto put = [&](const VObject* object) {
    std::size_t before = archive->position();
    archive->putObject(object, true);
    // A write that did not move the archive on found the disk full.
    full = archive->position() == before;
    return !full;
  };
  auto putText = [&](std::string_view characters) {
    text += static_cast<long>(characters.size());
    VString run(characters);
    return put(&run);
  };
  if (!full) {
    walkRange(selectionStart_, selectionEnd_, [&](const RangePiece& piece) {
      switch (piece.kind) {
        case RangePiece::kStartFormat:
        case RangePiece::kBlockFormat:
          return !piece.format || put(piece.format);
        case RangePiece::kBlockBreak:
          return putText("\r\n");
        case RangePiece::kText:
          return putText(piece.text);
        case RangePiece::kItem:
          if (isHeaderItem(piece.item)) return putText(headerText(piece.item));
          if (VString* run = textRun(piece.item)) return putText(run->view());
          if (piece.item && piece.item->isKindOf(TLiveGraphic::classRecord())) {
            std::unique_ptr<VObject> copy = copyOfItem(piece.item);
            return copy && put(copy.get());
          }
          return put(piece.item);
      }
      return true;
    });
  }
  if (full) {
    // The file written is dropped; what the clipboard holds stays
    // readable from the archive as it was.
    clip.abandonCopy();
    if (gErrorMgr) gErrorMgr->error(7524, VString());
    return false;
  }
  std::size_t end = archive->position();
  if (!clip.offer()) {
    clip.abandonCopy();
    if (owner_ && callbacks_.copyFailed) callbacks_.copyFailed();
    return false;
  }
  clip.commitCopy(end, text);
  return true;
}

int TEditor::cut() {
  // A command reaches the editor however its keys are set: what may not be
  // changed stays as it is.
  if (readOnly_) return 0;
  // Only what is safely on the clipboard leaves the document.
  if (copy()) deleteSel(true);
  updateClient();
  return 1;
}

int TEditor::paste() {
  if (readOnly_) return 0;
  std::unique_ptr<VObject> items;
  if (TClipboardArchive::instance().holdsOwnCopy()) {
    items.reset(readFormattedClipboard(this, FormattedDataFormat()).release());
  } else {
    // Another program's (or another instance's) copy: what the class
    // library's clipboard object reads, its text or an object of its own
    // format; pictures are not taken.
    items = VClipBoard().get(0);
    if (VString* run = textRun(items.get())) {
      // Another program's text is made into comment text first; text that
      // is no UTF-8, or nothing once cleaned, is not pasted.
      std::optional<std::string> text = vOutsideText(run->view());
      if (text && !text->empty()) run->str() = std::move(*text);
      else items.reset();
    }
  }
  if (items) {
    deleteSel(false);
    insertItems(std::move(items));
    updateClient();
  }
  return 1;
}

bool TEditor::canPaste() {
  if (!VClipBoard().isEmpty()) return true;
  VClipboardSession clip;
  return clip.isOpen() && clip.isAvailable(FormattedDataFormat());
}

bool TEditor::clipboardMessage(unsigned message, std::uint16_t format) {
  TClipboardArchive& clip = TClipboardArchive::instance();
  switch (message) {
    case kRenderFormat:
      // The clipboard asks the archive for the data itself when a reader
      // wants them; here the answer is whether the format can be had.
      return clip.renderFormat(format).has_value();
    case kRenderAllFormats:
      vRenderOffer(&clip, {CF_TEXT});
      return true;
    case kDestroyClipboard:
      clip.clipboardTaken();
      return true;
    default:
      return false;
  }
}
