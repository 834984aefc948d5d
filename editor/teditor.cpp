// The editor object: construction, the default and current formats on the
// port, the block supply and the owner's notifications.
#include "editor/teditor.h"

#include <algorithm>

#include "editor/input/tclipboardarchive.h"
#include "platform/views/text/vfontfaces.h"
#include "platform/views/text/vportmeasure.h"

namespace {

// A format's colour as the port takes it: -1 is the window's white, and
// the top byte is no colour channel.
VColorRef colourOf(std::int32_t colour) {
  return colour == TEditTextFormat::kDefaultBackground ? 0x00FFFFFF : static_cast<VColorRef>(colour) & 0x00FFFFFF;
}

// The character height of a point size on a device of that resolution,
// kept within what a font can be made at.
int pixelsFor(int points, int dpi) {
  points = std::clamp(points, 1, 1638);
  return std::max(1, (points * dpi + 36) / 72);
}

}  // namespace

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
  clearDocument(false);
}

void TEditor::clearDocument(bool redraw) {
  if (selectedObject_ && selectedObject_->isInPlaceActive()) selectedObject_->deactivate();
  if (activeObject_) activeObject_->closeObject();
  activeObject_ = nullptr;
  // The formats about to go may be the current ones.
  screen_->current = screen_->inForce = nullptr;
  screen_->discard();
  document_.reset();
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
  widest_ = screen_->width * 3 / 2;
  tabStep_ = kTabStep;
  applyFormat(&defaultFormat_, true);
  caretX_ = caretY_ = 0;
  caretWidth_ = kCaretWidth;
  caretHeight_ = screen_->textHeight;
  for (TEditPosition* p : {&top_, &bottom_, &caret_, &selectionStart_, &selectionEnd_, &anchor_}) p->set(0, 0, 0);
  if (redraw) updateClient();
}

void TEditor::forgetFormatsOf(const TEditBlock* block) {
  if (!block) return;
  auto owned = [block](const VObject* f) { return f && (f == block->format.get() || block->indexOfSame(f) >= 0); };
  if (owned(screen_->current)) screen_->current = nullptr;
  if (owned(screen_->inForce)) screen_->inForce = nullptr;
  screen_->forget(block);
  if (selectedObject_ && block->indexOfSame(selectedObject_) >= 0) selectedObject_ = nullptr;
}

TEditBlock* TEditor::loadBlock(std::int32_t n) {
  if (!callbacks_.blockSupply || !owner_) return nullptr;
  std::unique_ptr<TEditBlock> block;
  (owner_->*callbacks_.blockSupply)(n, block);
  if (!block) return nullptr;
  TEditBlock* placed = block.get();
  forgetFormatsOf(document_.blockAt(n));
  document_.setBlock(n, std::move(block));
  return document_.blockAt(n) == placed ? placed : nullptr;
}

void TEditor::setBlock(std::int32_t n, std::unique_ptr<TEditBlock> block) {
  if (!block) return;
  forgetFormatsOf(document_.blockAt(n));
  document_.setBlock(n, std::move(block));
  modified_ = true;
}

std::unique_ptr<TEditBlock> TEditor::takeBlock(std::int32_t n) {
  TEditBlock* b = document_.blockAt(n);
  if (!b || b->isGap()) return nullptr;
  forgetFormatsOf(b);
  return document_.takeBlock(n);
}

TEditBlock* TEditor::blockFor(std::int32_t n) {
  TEditBlock* b = document_.blockAt(n);
  if (b && b->isGap()) b = loadBlock(n);
  return b;
}

std::unique_ptr<TEditTextFormat> TEditor::defaultFormat() const {
  return std::make_unique<TEditTextFormat>(defaultFormat_);
}

void TEditor::setDefaultFormat(const TEditTextFormat& format) {
  defaultFormat_.copyFrom(&format);
  screen_->current = nullptr;
  screen_->discard();
}

void TEditor::setMeasure(VTextMeasure* measure) {
  screen_->measure = measure ? measure : screenMeasure_.get();
  screen_->current = nullptr;
  screen_->discard();
  applyFormat(&defaultFormat_, true);
}

void TEditor::applyFormat(const TEditTextFormat* format, bool force) { applyFormat(*screen_, format, force); }

void TEditor::applyFormat(TEditLayout& target, const TEditTextFormat* format, bool force) {
  if (!format || (format->style & TEditTextFormat::kEditorDefault)) format = target.defaultFormat;
  target.inForce = format;
  // The wrap width follows every format applied, also one whose looks
  // are those of the current one.
  target.wrapWidth = hasScrollBar(kHorizontal) && !target.isPrinter() ? TEditTextFormat::clampedWidth(format->width)
                                                     : target.width - target.devicePixels(2 * kLeftMargin);
  if (!force) {
    if (format == target.defaultFormat && target.current == target.defaultFormat) return;
    if (target.current && target.current->isEqual(format)) return;
  }
  target.current = format;
  target.pen.colour = colourOf(format->textColour);
  auto brush = std::make_unique<VBrush>(colourOf(format->background));
  target.port->pen(&target.pen);
  target.port->brush(brush.get());
  target.brush = std::move(brush);
  target.port->textColour(colourOf(format->textColour));
  target.port->backColour(colourOf(format->background));

  auto font = std::make_unique<VFont>();
  int points = format->size;
  if (format->style & (TEditTextFormat::kFixedSystemFont | TEditTextFormat::kSystemFont)) {
    VStockFont stock = vStockFont(format->style & TEditTextFormat::kFixedSystemFont);
    font->face = stock.face;
    points = stock.points;
  } else {
    font->face = format->face.str();
    font->bold = format->style & TEditTextFormat::kBold;
    font->italic = format->style & TEditTextFormat::kItalic;
    font->underline = format->style & TEditTextFormat::kUnderline;
    font->strikeOut = format->style & TEditTextFormat::kStrikeOut;
  }
  font->pixelHeight = pixelsFor(points, target.measure->dpiY());
  target.port->font(font.get());
  target.measure->setFont(font.get());
  target.font = std::move(font);
  ++target.fontsMade;

  target.textHeight = target.measure->textHeight();
  target.aveCharWidth = std::max(1, target.measure->aveCharWidth());
  target.ascent = target.measure->ascent();
  target.overhang = target.measure->overhang();
  target.lineHeight = target.measure->lineHeight();
}

int TEditor::lineLeft(const TEditLayout& target, const TEditTextFormat* format) const {
  if (!format) format = target.defaultFormat;
  return target.devicePixels(kLeftMargin + TEditTextFormat::clampedIndent(format->indent, format->width)) - target.scroll;
}

const TEditTextFormat* TEditor::formatAt(TEditBlock* block, std::int32_t item) const {
  const TEditTextFormat* format = block->format.get();
  for (std::int32_t i = 0; i < item && i < static_cast<std::int32_t>(block->itemCount()); ++i) {
    VObject* o = block->at(static_cast<std::size_t>(i));
    if (o && o->isKindOf(TEditTextFormat::classRecord())) format = static_cast<const TEditTextFormat*>(o);
  }
  return format;
}

void TEditor::fillDefault(TEditLayout& target, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  VBrush brush(colourOf(target.defaultFormat->background));
  VBrush* old = target.port->brush(&brush);
  target.port->fillRect(x, y, width, height);
  target.port->brush(old);
}

void TEditor::userMessage(unsigned message, std::intptr_t value) {
  if (!owner_) return;
  if (message == kTopBlockMessage && callbacks_.topBlockChanged) {
    (owner_->*callbacks_.topBlockChanged)(static_cast<std::int32_t>(value));
  } else if (message == kEndVisibleMessage && callbacks_.endVisible) {
    (owner_->*callbacks_.endVisible)();
  }
}

void TEditor::postedMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) { userMessage(message, lParam); }

void TEditor::scrolled(Bar bar, int position) {
  if (bar == kVertical) verticalScrolled(position);
  else horizontalScrolled(position);
}

V_REGISTER(TEditor, "TEditor", vCreate<TEditor>, &VScrollView::classRecord());
