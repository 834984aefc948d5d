// Text from input methods: what they commit is typed through the keys'
// own path (the selection replaced, the caret's format, the modified
// mark); what they are still composing shows at the caret, underlined,
// without entering the document.
#include <algorithm>
#include <string>

#include "editor/model/edititems.h"
#include "editor/teditor.h"
#include "platform/views/kernel/vkeys.h"

bool TEditor::caretRun(std::int32_t& item, VString*& run, std::int32_t& offset) {
  TEditBlock* b = document_.blockAt(caret_.block);
  if (!b || b->isGap()) return false;
  const auto count = static_cast<std::int32_t>(b->itemCount());
  const std::int32_t i = std::clamp(caret_.item, 0, count);
  if (i < count && (run = textRun(b->at(static_cast<std::size_t>(i))))) {
    item = i;
    offset = std::clamp<std::int32_t>(caret_.offset, 0, static_cast<std::int32_t>(run->length()));
    return true;
  }
  // In front of a picture or a format, after a run: typing grows that run.
  if (i > 0 && (run = textRun(b->at(static_cast<std::size_t>(i - 1))))) {
    item = i - 1;
    offset = static_cast<std::int32_t>(run->length());
    return true;
  }
  return false;
}

bool TEditor::surroundingText(std::string& text, int& caret, int& anchor) {
  std::int32_t item, offset;
  VString* run;
  if (!caretRun(item, run, offset)) return false;
  text = run->str();
  caret = anchor = offset;
  const TEditPosition& other = caret_ == selectionStart_ ? selectionEnd_ : selectionStart_;
  if (hasSelection() && other.block == caret_.block && other.item == item)
    anchor = std::clamp<std::int32_t>(other.offset, 0, static_cast<std::int32_t>(run->length()));
  return true;
}

void TEditor::typeComposed(std::string_view text) {
  std::size_t from = 0;
  auto typeStretch = [&](std::size_t to) {
    if (to > from) key(0, text.substr(from, to - from));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F && c != ' ') continue;
    typeStretch(i);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      key(VK_RETURN, "\r");
    } else if (c == ' ') {
      key(VK_SPACE, " ");
    } else if (c == '\t') {
      key(VK_TAB, "\t");
    }  // other control codes type nothing, as their keys do not
    from = i + 1;
  }
  typeStretch(text.size());
}

void TEditor::composed(const Composition& composition) {
  if (readOnly_) return;
  if (!composedBox_.isEmpty()) {
    updateClient(composedBox_.left(), composedBox_.top(), composedBox_.width(), composedBox_.height());
    composedBox_.set(0, 0, 0, 0);
  }
  preedit_.clear();
  preeditCaretDx_ = 0;

  std::int32_t item, offset;
  VString* run;
  if (composition.replaceLength > 0 && caretRun(item, run, offset)) {
    // The text it replaces becomes the selection, which typing replaces.
    const auto length = static_cast<std::int32_t>(run->length());
    const std::int32_t from = std::clamp(offset + composition.replaceFrom, 0, length);
    const std::int32_t to = std::clamp(from + composition.replaceLength, from, length);
    anchor_ = selectionStart_ = TEditPosition(caret_.block, item, from);
    caret_ = selectionEnd_ = TEditPosition(caret_.block, item, to);
    if (composition.commit.empty() && from < to) key(VK_DELETE, "");
  }
  if (!composition.commit.empty()) typeComposed(composition.commit);

  preedit_ = composition.preedit;
  preeditCursor_ = std::clamp(composition.preeditCursor, 0, static_cast<int>(preedit_.size()));
  int x, y, width, height, ascent;
  const TEditTextFormat* inForce = screen_->inForce;
  if (compositionBox(x, y, width, height, ascent, preeditCaretDx_)) updateClient(x, y, width, height);
  applyFormat(inForce, false);
  showCaret();
}

bool TEditor::compositionBox(int& x, int& y, int& width, int& height, int& ascent, int& caretDx) {
  caretDx = 0;
  if (preedit_.empty()) return false;
  int lineAscent;
  if (!caretCoordinates(caret_, caretX_, caretY_, caretHeight_, lineAscent, atLineEnd_)) return false;
  // In the format that typing it would give it, left applied.
  applyFormat(TEditLayoutEngine::formatAt(document_.blockAt(caret_.block), caret_.item), false);
  x = caretX_;
  y = caretY_ + lineAscent - screen_->ascent;
  width = screen_->measure->extent(preedit_);
  height = screen_->textHeight;
  ascent = screen_->ascent;
  caretDx = screen_->measure->extent(std::string_view(preedit_).substr(0, static_cast<std::size_t>(preeditCursor_)));
  return true;
}

void TEditor::drawComposition() {
  composedBox_.set(0, 0, 0, 0);
  int x, y, width, height, ascent;
  const TEditTextFormat* inForce = screen_->inForce;
  if (compositionBox(x, y, width, height, ascent, preeditCaretDx_)) {
    // Opaque in the format's colours over what the line shows there, and
    // underlined below the baseline, as compositions are shown.
    screen_->port->drawText(x, y, preedit_);
    VBrush ink(screen_->pen.colour);
    VBrush* old = screen_->port->brush(&ink);
    screen_->port->fillRect(x, y + std::min(ascent + 1, height - 1), width, 1);
    screen_->port->brush(old);
    composedBox_.set(x, y, x + width, y + height);
  }
  applyFormat(inForce, false);
}
