// The editor object: construction, the default and current formats on the
// port, the block supply and the owner's notifications.
#include "editor/teditor.h"

#include <algorithm>

#include "editor/input/tclipboardarchive.h"
#include "platform/views/text/vportmeasure.h"

// Sets up the view and keeps its borrowed pointers valid while blocks come and go. The window's
// layout may point at formats that belong to blocks, and the selected object is an item of one, so
// each path that replaces or removes a block calls forgetFormatsOf first. A missing block is
// fetched through blockFor, loadBlock and the owner's supply callback, then placed in the
// document. Posted messages travel the other way, through userMessage to the owner's callbacks.
TEditor::TEditor() { initialise(); }

TEditor::TEditor(VWindow* parent, int x, int y, int width, int height, bool readOnly, unsigned style)
    : VScrollView(parent, x, y, width, height, style), owner_(parent), readOnly_(readOnly) {
  initialise();
}

TEditor::~TEditor() {
  // The port refers to the layout's tools; the layout lets go of them
  // before the port goes.
  if (port_) port_->close();
  screen_.reset();
}

void TEditor::initialise() {
  // The order matters: the measurer is built on the port, and the layout on the port, the measurer
  // and the default format.
  port_ = std::make_unique<TPort>(clientDisplay());
  port_->opaque(true);
  screenMeasure_ = std::make_unique<VPortMeasure>(*port_);
  screen_ = std::make_unique<TEditLayout>(*port_, *screenMeasure_, defaultFormat_);
  screen_->width = clientWidth();
  clientHeight_ = clientHeight();
  port_->pen(&screen_->pen);
  verticalGuard_ = horizontalGuard_ = true;
  setScrollRange(kVertical, 0, 10000);
  setScrollSteps(kVertical, 1, 2);
  setScrollRange(kHorizontal, 0, 1);
  setScrollSteps(kHorizontal, 1, tabStep_);
  verticalGuard_ = horizontalGuard_ = false;
  useTextCursor();
  setAutoScrollTimer(nullptr);
  callbacks_ = {};
  createClipboardFile();
  // This comes last because it already uses the layout and puts the default format on the port.
  clearDocument(false);
}

void TEditor::clearDocument(bool redraw) {
  // Both objects are shut down while they still exist; resetting the document further down deletes
  // the items its blocks own.
  if (selectedObject_ && selectedObject_->isInPlaceActive()) selectedObject_->deactivate();
  if (activeObject_) activeObject_->closeObject();
  activeObject_ = nullptr;
  // The formats about to go may be the current ones.
  screen_->current = screen_->inForce = nullptr;
  screen_->discard();
  document_.reset();
  // The document is never left without a block here, so the positions set to 0, 0, 0 below refer
  // to a real block 0.
  document_.appendBlock(std::make_unique<TEditBlock>());
  defaultFormat_.reset();
  selectedObject_ = nullptr;
  modified_ = false;
  flags_ = 0;
  atLineEnd_ = false;
  redrawCounter_ = 0;
  verticalGuard_ = horizontalGuard_ = false;
  blank_ = false;
  lastTopBlock_ = -1;
  topLineOffset_ = 0;
  screen_->scroll = 0;
  vscrollPos_ = 0;
  // A client width of 400 starts the widest line at 600.
  widest_ = screen_->width * 3 / 2;
  tabStep_ = kTabStep;
  applyFormat(&defaultFormat_, true);
  caretX_ = caretY_ = 0;
  caretWidth_ = kCaretWidth;
  // Read after applyFormat, once the default format is on the port.
  caretHeight_ = screen_->textHeight;
  for (TEditPosition* p : {&top_, &bottom_, &caret_, &selectionStart_, &selectionEnd_, &anchor_}) p->set(0, 0, 0);
  if (redraw) updateClient();
}

// Nothing is deleted here; pointers into the block are only cleared. Null is accepted, so callers
// can pass the result of blockAt for a number out of range.
void TEditor::forgetFormatsOf(const TEditBlock* block) {
  if (!block) return;
  // A format can belong to the block in two ways: as its starting format or as one of its items.
  auto owned = [block](const VObject* f) { return f && (f == block->format.get() || block->indexOfSame(f) >= 0); };
  if (owned(screen_->current)) screen_->current = nullptr;
  if (owned(screen_->inForce)) screen_->inForce = nullptr;
  screen_->forget(block);
  if (selectedObject_ && block->indexOfSame(selectedObject_) >= 0) selectedObject_ = nullptr;
}

TEditBlock* TEditor::loadBlock(std::int32_t n) {
  if (!callbacks_.blockSupply || !owner_) return nullptr;
  std::unique_ptr<TEditBlock> block;
  callbacks_.blockSupply(n, block);
  if (!block) return nullptr;
  // The move below empties the unique_ptr, so the address is kept to check afterwards that the
  // document really took the block. For a negative n it does not, and the result is null.
  TEditBlock* placed = block.get();
  // Has to come before setBlock, which deletes a loaded block already standing at n.
  forgetFormatsOf(document_.blockAt(n));
  document_.setBlock(n, std::move(block));
  return document_.blockAt(n) == placed ? placed : nullptr;
}

// Unlike loadBlock, this marks the document as modified.
void TEditor::setBlock(std::int32_t n, std::unique_ptr<TEditBlock> block) {
  if (!block) return;
  forgetFormatsOf(document_.blockAt(n));
  document_.setBlock(n, std::move(block));
  modified_ = true;
}

// A gap gives null without asking the owner for the block. The pointers are cleared while the
// block is still in place, since the caller may destroy it at once.
std::unique_ptr<TEditBlock> TEditor::takeBlock(std::int32_t n) {
  TEditBlock* b = document_.blockAt(n);
  if (!b || b->isGap()) return nullptr;
  forgetFormatsOf(b);
  return document_.takeBlock(n);
}

// A loaded block comes back directly and a gap is loaded first. The result can still be null, when
// n is out of range or the owner supplies nothing.
TEditBlock* TEditor::blockFor(std::int32_t n) {
  TEditBlock* b = document_.blockAt(n);
  if (b && b->isGap()) b = loadBlock(n);
  return b;
}

void TEditor::loadObjectsForLayout() {
  if (selectedObject_) selectedObject_->ensureLoaded(selectedObject_->isDetached());
}

void TEditor::bindLiveObject(TLiveGraphic& object, std::int32_t n) {
  object.setSource(this, owner_ ? callbacks_.liveObjectProvider : TLiveGraphic::Provider(), n);
  // A stored object has no size until it is loaded, and nothing lays its
  // line out again after its first drawing: load it before its line is
  // measured, or the line stays one for a picture of 0 x 0.
  int width = 0, height = 0;
  object.getSize(width, height);
  if (width == 0 && height == 0) object.ensureLoaded(object.isDetached());
}

void TEditor::pictureDrawn(const TEditLayout& target, TBitMap& picture, int x, int y, int width, int height) {
  // The rectangle is set by its edges, not its size: x = 10 and width = 50 give a right edge of
  // 60.
  if (&picture == selectedObject_ && &target == screen_.get()) objectRect_.set(x, y, x + width, y + height);
}

std::unique_ptr<TEditTextFormat> TEditor::defaultFormat() const {
  return std::make_unique<TEditTextFormat>(defaultFormat_);
}

void TEditor::setDefaultFormat(const TEditTextFormat& format) {
  defaultFormat_.copyFrom(&format);
  // The format was changed in place, so a current pointer to it would be compared with itself and
  // seem unchanged. Null makes the next applyFormat take effect.
  screen_->current = nullptr;
  screen_->discard();
}

void TEditor::setMeasure(VTextMeasure* measure) {
  // The measurer stays the caller's and must outlive its use here. Lines already laid out hold
  // widths from the old one, so they are discarded below.
  screen_->measure = measure ? measure : screenMeasure_.get();
  screen_->current = nullptr;
  screen_->discard();
  applyFormat(&defaultFormat_, true);
}

void TEditor::applyFormat(const TEditTextFormat* format, bool force) {
  layoutEngine_.applyFormat(*screen_, format, force);
}

// Without an owner, or when the matching callback is empty, the message is dropped.
void TEditor::userMessage(unsigned message, std::intptr_t value) {
  if (!owner_) return;
  if (message == kTopBlockMessage && callbacks_.topBlockChanged) {
    callbacks_.topBlockChanged(static_cast<std::int32_t>(value));
  } else if (message == kEndVisibleMessage && callbacks_.endVisible) {
    callbacks_.endVisible();
  }
}

// For a top block change, lParam carries the block number; the other parameter is not used.
void TEditor::postedMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) { userMessage(message, lParam); }

void TEditor::scrolled(Bar bar, int position) {
  if (bar == kVertical) verticalScrolled(position);
  else horizontalScrolled(position);
}

V_REGISTER(TEditor, "TEditor", vCreate<TEditor>, &VScrollView::classRecord());
