// Input: stepping through the document by characters, objects and words,
// the mouse with word selection and automatic scrolling, and the focus.
#include <algorithm>
#include <string>

#include "editor/model/edititems.h"
#include "editor/teditor.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vtimer.h"
#include "platform/win/winmsgbox.h"

namespace {

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isBoundary(int c) { return c == TEditor::kObjectCode || c == TEditor::kEndCode || isWhite(c); }

// The class library's timer behind the automatic scrolling.
class ViewTimer : public TAutoScrollTimer {
 public:
  explicit ViewTimer(TEditor* editor) : timer_(VCallback(editor, &TEditor::autoScrollTick)) {}
  void start(int milliseconds) override { timer_.start(milliseconds); }
  void stop() override { timer_.stop(); }
  bool isRunning() const override { return timer_.isRunning(); }
  int period() const override { return timer_.period(); }

 private:
  VTimer timer_;
};

}  // namespace

TFocusKeeper::~TFocusKeeper() = default;
TAutoScrollTimer::~TAutoScrollTimer() = default;

// The CR LF that ends the last run of a block which is not the document's
// last is the break between blocks, not a place of its own: the stepping
// treats the run as ending before it.
static std::size_t stepLength(TEditDocument& document, TEditBlock* block, std::int32_t n, std::int32_t item) {
  VString* run = textRun(block->at(static_cast<std::size_t>(item)));
  if (!run) return 0;
  std::string_view text = run->view();
  bool closing = item + 1 == static_cast<std::int32_t>(block->itemCount()) && n < document.lastBlockNumber() &&
                 text.size() >= 2 && isLineBreakAt(text, text.size() - 2);
  return closing ? text.size() - 2 : text.size();
}

bool TEditor::nextPosition(TEditPosition& position) {
  std::int32_t n = position.block;
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  std::int32_t i = position.item, o = position.offset;
  bool passed = false;
  while (true) {
    const auto count = static_cast<std::int32_t>(b->itemCount());
    if (i < count) {
      VObject* item = b->at(static_cast<std::size_t>(i));
      if (VString* run = textRun(item)) {
        auto length = static_cast<std::int32_t>(stepLength(document_, b, n, i));
        if (o < length) {
          if (passed) break;  // a character follows
          o = static_cast<std::int32_t>(nextCharOffset(run->view(), static_cast<std::size_t>(o)));
          passed = true;
          if (o < length) break;
          // In front of the break between blocks: the end of the block.
          if (length < static_cast<std::int32_t>(run->length())) break;
        }
        // At the end of the run the walk goes on with the next item.
        ++i;
        o = 0;
        continue;
      }
      if (isFormatItem(item)) {
        ++i;  // takes no place
        continue;
      }
      if (passed) break;  // in front of the next object
      passed = true;
      ++i;
      o = 0;
      continue;
    }
    if (passed) break;  // after the block's last item
    // Over the break into the next block that has items: one step.
    std::int32_t m = n + 1;
    TEditBlock* next = nullptr;
    for (; m < document_.blockCount(); ++m) {
      next = blockFor(m);
      if (!next) return false;
      if (next->itemCount()) break;
    }
    if (m >= document_.blockCount()) return false;
    n = m;
    b = next;
    i = o = 0;
    break;
  }
  position.set(n, i, o);
  return true;
}

bool TEditor::prevPosition(TEditPosition& position) {
  std::int32_t n = position.block;
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  std::int32_t i = std::min(position.item, static_cast<std::int32_t>(b->itemCount())), o = position.offset;
  while (true) {
    VString* run =
        i < static_cast<std::int32_t>(b->itemCount()) ? textRun(b->at(static_cast<std::size_t>(i))) : nullptr;
    if (run && o > 0) {
      auto length = static_cast<std::int32_t>(stepLength(document_, b, n, i));
      if (o > length) {
        o = length;  // from behind the break between blocks to its front
        break;
      }
      o = static_cast<std::int32_t>(prevCharOffset(run->view(), static_cast<std::size_t>(o)));
      break;
    }
    if (i > 0) {
      VObject* before = b->at(static_cast<std::size_t>(i - 1));
      --i;
      if (textRun(before)) {
        o = static_cast<std::int32_t>(textRun(before)->length());  // into its end
        continue;
      }
      o = 0;
      if (isFormatItem(before)) continue;
      break;  // in front of the object passed
    }
    // Over the break into the end of the block before that has items.
    std::int32_t m = n - 1;
    TEditBlock* previous = nullptr;
    for (; m >= 0; --m) {
      previous = blockFor(m);
      if (!previous) return false;
      if (previous->itemCount()) break;
    }
    if (m < 0) return false;
    n = m;
    b = previous;
    i = static_cast<std::int32_t>(b->itemCount());
    o = 0;
    if (textRun(b->at(static_cast<std::size_t>(i - 1)))) {
      // In front of its closing break, if it has one.
      --i;
      o = static_cast<std::int32_t>(stepLength(document_, b, n, i));
    }
    break;
  }
  position.set(n, i, o);
  return true;
}

int TEditor::charAt(const TEditPosition& position) {
  TEditBlock* b = blockFor(position.block);
  if (!b) return kEndCode;
  for (std::int32_t i = position.item, o = position.offset; i < static_cast<std::int32_t>(b->itemCount()); ++i, o = 0) {
    VObject* item = b->at(static_cast<std::size_t>(i));
    if (VString* run = textRun(item)) {
      // The end of a run is the place in front of what follows it.
      if (o < static_cast<std::int32_t>(run->length())) return static_cast<unsigned char>(run->gets()[o]);
      continue;
    }
    return isFormatItem(item) ? kFormatCode : kObjectCode;
  }
  return kEndCode;
}

void TEditor::wordStart(TEditPosition& position) {
  for (TEditPosition before = position; prevPosition(before); before = position) {
    if (isBoundary(charAt(before))) break;
    position = before;
  }
}

void TEditor::wordEnd(TEditPosition& position) {
  while (!isBoundary(charAt(position)))
    if (!nextPosition(position)) return;
  int c = charAt(position);
  if (c != '\r' && c != kEndCode && (isWhite(c) || c == kObjectCode)) nextPosition(position);
}

void TEditor::wordLeft(TEditPosition& position) {
  auto back = [&](auto stop) {
    for (TEditPosition before = position; prevPosition(before) && before.block == position.block; before = position) {
      if (stop(charAt(before))) break;
      position = before;
    }
  };
  back([](int c) { return !isWhite(c); });
  back([](int c) { return isBoundary(c); });
}

void TEditor::wordRight(TEditPosition& position) {
  auto forward = [&](auto stop) {
    while (!stop(charAt(position))) {
      TEditPosition after = position;
      if (!nextPosition(after) || after.block != position.block) return;
      position = after;
    }
  };
  forward([](int c) { return isBoundary(c); });
  forward([](int c) { return !isWhite(c); });
}

TLiveGraphic* TEditor::objectAt(const TEditPosition& position) {
  TEditBlock* b = blockFor(position.block);
  if (!b || position.offset != 0 || position.item < 0 || position.item >= static_cast<std::int32_t>(b->itemCount()))
    return nullptr;
  return liveObjectItem(b->at(static_cast<std::size_t>(position.item)));
}

TLiveGraphic* TEditor::objectBefore(const TEditPosition& position) {
  if (position.offset != 0 || position.item < 1) return nullptr;
  return objectAt(TEditPosition(position.block, position.item - 1, 0));
}

bool TEditor::selectObject(VObject* item) {
  selectedObject_ = liveObjectItem(item);
  return selectedObject_ != nullptr;
}

bool TEditor::setActiveObject(TLiveGraphic* object) {
  bool closed = false;
  if (activeObject_ && activeObject_ != object) {
    activeObject_->closeObject();
    closed = true;
  }
  activeObject_ = object;
  return closed;
}

void TEditor::forgetActiveObject(TLiveGraphic* object) {
  if (activeObject_ == object) activeObject_ = nullptr;
}

TLiveGraphic* TEditor::spannedObject() {
  if (!hasSelection() || selectionStart_.block != selectionEnd_.block) return nullptr;
  TEditBlock* b = blockFor(selectionStart_.block);
  if (!b) return nullptr;
  // From the start over the end of a run and any formats to one object,
  // and from there over formats to the end.
  const auto count = static_cast<std::int32_t>(b->itemCount());
  std::int32_t i = selectionStart_.item;
  if (selectionStart_.offset > 0) {
    VString* run = i < count ? textRun(b->at(static_cast<std::size_t>(i))) : nullptr;
    if (!run || selectionStart_.offset < static_cast<std::int32_t>(run->length())) return nullptr;
    ++i;
  }
  while (i < count && isFormatItem(b->at(static_cast<std::size_t>(i)))) ++i;
  TLiveGraphic* object = i < count ? liveObjectItem(b->at(static_cast<std::size_t>(i))) : nullptr;
  if (!object) return nullptr;
  std::int32_t last = i + 1;
  while (last < count && isFormatItem(b->at(static_cast<std::size_t>(last)))) ++last;
  const TEditPosition& end = selectionEnd_;
  bool atEnd = end.offset == 0 && end.item > i && end.item <= last;
  return atEnd ? object : nullptr;
}

void TEditor::selectToCaret() {
  selectionStart_ = std::min(anchor_, caret_);
  selectionEnd_ = std::max(anchor_, caret_);
  selectedObject_ = spannedObject();
}

void TEditor::collapseSelection() {
  selectedObject_ = nullptr;
  selectionStart_ = selectionEnd_ = anchor_ = caret_;
}

int TEditor::selectAll() {
  selectionStart_.set(0, 0, 0);
  endPosition(selectionEnd_);
  caret_ = selectionStart_;
  anchor_ = selectionEnd_;
  atLineEnd_ = false;
  selectedObject_ = spannedObject();
  updateClient();
  return 1;
}

bool TEditor::refreshCaretPoint() {
  int x, y, h, a;
  if (!caretCoordinates(caret_, x, y, h, a, atLineEnd_)) return false;
  caretX_ = x;
  caretY_ = y;
  caretHeight_ = h;
  return true;
}

void TEditor::lineHome() {
  LineCursor cursor;
  if (!lineAt(caret_, cursor)) return;
  // A caret shown at the end of a wrapped line belongs to that line.
  if (atLineEnd_ && cursor.line()->start == caret_) prevLine(cursor);
  caret_ = cursor.line()->start;
}

void TEditor::lineEndKey() {
  LineCursor cursor;
  if (!lineAt(caret_, cursor)) return;
  if (atLineEnd_ && cursor.line()->start == caret_) return;  // there already
  TEditPosition end;
  int width;
  int how = lineEnd(cursor, end, width);
  if (how == TEditLayoutEngine::kParagraph) end.offset -= 2;  // in front of the break
  caret_ = end;
  atLineEnd_ = true;
}

void TEditor::showNextBlock(bool repaint) { showBlock(caret_.block + 1, repaint); }

void TEditor::showCaretBlock(bool repaint) {
  bool atStart = caret_.item == 0 && caret_.offset == 0;
  showBlock(atStart ? caret_.block - 1 : caret_.block, repaint);
}

bool TEditor::isCurrentEditor() { return hasInputFocus(); }

void TEditor::updateObjectMenu(void*, int) {}

void TEditor::beep() { MessageBeep(MB_ICONEXCLAMATION); }

// The mouse.

void TEditor::mouseDown(int x, int y, int keys) {
  captured_ = true;
  if (keys & K_Shift) {
    // A caret out of sight counts as moved by the drag to the point.
    if (caret_ < top_) caretY_ = -1;
    else if (!bottom_.isNone() && caret_ > bottom_) caretY_ = clientHeight_ + 1;
    mouseMove(x, y, keys);
    return;
  }
  wordSelect_ = false;
  hideCaret();
  int px = x, py = y, h;
  TEditPosition p;
  int atEnd = positionFromPoint(px, py, h, p);
  if (p.isNone()) {
    showCaret();
    return;
  }
  caret_ = p;
  atLineEnd_ = atEnd == 1;
  caretX_ = px;
  caretY_ = py;
  caretHeight_ = h;
  bool changed = ensureCaretVisible(false);
  if (changed) refreshCaretPoint();
  changed = changed || hasSelection();  // the old highlight goes
  TLiveGraphic* old = selectedObject_;
  collapseSelection();
  // A press beside a live object on the caret's line selects it.
  if (y >= caretY_ && y < caretY_ + caretHeight_) {
    if (x < caretX_ && selectObject(objectBefore(caret_))) {
      prevPosition(selectionStart_);
      anchor_ = selectionStart_;
    } else if (x > caretX_ && selectObject(objectAt(caret_))) {
      nextPosition(selectionEnd_);
      anchor_ = selectionEnd_;
    }
  }
  if (old && old != selectedObject_ && old->isInPlaceActive()) {
    mouseUp();
    old->deactivate();
    changed = true;
  }
  if (changed || selectedObject_) updateClient();
  showCaret();
}

void TEditor::mouseDoubleClick(int x, int y, int keys) {
  captured_ = true;
  wordSelect_ = true;
  if (keys & K_Shift) {
    mouseDown(x, y, keys);
    wordSelect_ = true;
    return;
  }
  if (selectedObject_) {
    mouseUp();
    flags_ |= kActivating;
    selectedObject_->doPrimaryVerb();
    flags_ &= ~kActivating;
    return;
  }
  hideCaret();
  if (x > caretX_ && (atLineEnd_ || charAt(caret_) == '\r')) {
    collapseSelection();
  } else {
    if (x < caretX_ && (screen_->scroll > 3 || x > lineLeft(screen_->current))) prevPosition(caret_);
    TEditPosition from = caret_, to = caret_;
    wordStart(from);
    wordEnd(to);
    selectionStart_ = anchor_ = from;
    caret_ = selectionEnd_ = to;
    atLineEnd_ = true;  // a word that ends a wrapped line shows its caret there
    refreshCaretPoint();
  }
  updateClient();
  showCaret();
}

void TEditor::mouseMove(int x, int y, int) {
  if (!captured_ || moveGuard_) return;
  moveGuard_ = true;
  int px = x, py = y, h;
  TEditPosition p;
  int atEnd = positionFromPoint(px, py, h, p);
  if (p.isNone()) {
    moveGuard_ = false;
    return;
  }
  const TEditPosition oldCaret = caret_;
  const int oldX = caretX_, oldY = caretY_;
  caret_ = p;
  atLineEnd_ = atEnd == 1;
  caretX_ = px;
  caretY_ = py;
  caretHeight_ = h;
  if (wordSelect_) {
    // By whole words while dragging after a double click.
    const TEditPosition found = caret_;
    const int left = lineLeft(screen_->current);
    const bool onBreak = atLineEnd_ || charAt(caret_) == '\r';
    if (caret_ < anchor_) {
      if (x < px && (screen_->scroll > 3 || x > left)) prevPosition(caret_);
      if (!onBreak) wordStart(caret_);
    } else if (!onBreak && x > left) {
      wordEnd(caret_);
    }
    if (!(caret_ == found)) {
      atLineEnd_ = caret_ > anchor_;
      refreshCaretPoint();
    }
  }
  const bool sideways = hasScrollBar(kHorizontal) && (x < 0 || x >= screen_->width);
  const bool outside = y < 0 || y >= clientHeight_ || sideways;
  if (outside || caretX_ != oldX || caretY_ != oldY || !(caret_ == oldCaret)) {
    hideCaret();
    selectToCaret();
  }

  // Scrolling while the mouse is outside: the further out, the faster.
  int distance = 20;
  if (y >= clientHeight_) {
    scrollDownStep();
    distance = y - clientHeight_ + 1;
  } else if (y < 0 && !(top_ == TEditPosition(0, 0, 0) && topLineOffset_ == 0)) {
    scrollUpStep();
    distance = -y;
  }
  if (hasScrollBar(kHorizontal)) {
    if (x >= screen_->width) screen_->scroll += tabStep_;
    else if (x < 0) screen_->scroll = std::max(0, screen_->scroll - tabStep_);
  }
  if (outside) updateBottom();
  updateClient();
  if (!outside) autoScroll_->stop();
  else autoScroll_->start(autoScrollPeriod(distance));
  showCaret();
  moveGuard_ = false;
}

void TEditor::mouseUp(int, int, int) {
  captured_ = false;
  autoScroll_->stop();
}

int TEditor::autoScrollPeriod(int distance) {
  int d = std::max(1, distance);
  if (d > 1) d /= 2;
  int period = 1000 / d;
  return period < 40 ? 1 : period;
}

void TEditor::autoScrollTick() {
  if (!captured_) {
    autoScroll_->stop();
    return;
  }
  int x, y;
  currentMousePoint(x, y);
  mouseMove(x, y, 0);
}

void TEditor::setAutoScrollTimer(std::unique_ptr<TAutoScrollTimer> timer) {
  if (autoScroll_) autoScroll_->stop();
  autoScroll_ = timer ? std::move(timer) : std::make_unique<ViewTimer>(this);
}

// The focus.

int TEditor::gotFocus() {
  if (auto* keeper = dynamic_cast<TFocusKeeper*>(owner_)) {
    keeper->setFocusChild(this);
    keeper->childGotFocus(this);
  }
  refreshCaretPoint();
  showCaret();
  return 0;
}

void TEditor::lostFocus() {
  hideCaret();
  if (auto* keeper = dynamic_cast<TFocusKeeper*>(owner_)) keeper->childLostFocus(this);
}

void TEditor::setFocus() {
  if (isEnabled()) VWindow::setFocus();
}
