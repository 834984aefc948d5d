// The keys: a table from each key, with the modifiers it needs, to what it
// does, read from the top so that the first row that fits is taken, and a
// runner that does around each kind of action what every key of that kind
// needs: moving keys extend the selection with Shift, editing keys leave a
// read-only editor alone, commands answer for themselves. A subclass's own
// rows are read ahead of the table.
#include <algorithm>
#include <string>

#include "editor/teditor.h"
#include "platform/views/kernel/vkeys.h"

// A key being handled: what it is and types, and what it did.
struct TEditor::KeyPress {
  bool shift = false;
  bool wasAtLineEnd = false;
  std::string character;  // what the key types, if anything
  KeyEffect effect;
};

struct TEditor::KeyActions {
  using Kind = KeyKind;
  static constexpr Kind kMove = Kind::kMove;
  static constexpr Kind kEdit = Kind::kEdit;
  static constexpr Kind kCommand = Kind::kCommand;
  struct Binding {
    int vk;
    int needs;  // K_Ctrl and K_Shift that must be held; others may be too
    Kind kind;
    bool (*act)(TEditor& editor, KeyPress& key);
    bool readOnlyBeeps = false;  // an edit key in a read-only editor
    bool needsSelectedObject = false;
  };
  static const Binding kTable[];
  static const Binding kTyping;  // every key that types a character

  static bool pageUp(TEditor& e, KeyPress& key);
  static bool pageDown(TEditor& e, KeyPress& key);
  static bool caretBlock(TEditor& e, KeyPress& key) {
    e.showCaretBlock(false);
    key.effect.moved = true;
    return true;
  }
  static bool nextBlock(TEditor& e, KeyPress& key) {
    e.showNextBlock(false);
    key.effect.moved = true;
    return true;
  }
  static bool documentEnd(TEditor& e, KeyPress&) {
    e.endPosition(e.caret_);
    return true;
  }
  static bool documentStart(TEditor& e, KeyPress&) {
    e.caret_.set(0, 0, 0);
    return true;
  }
  static bool lineEnd(TEditor& e, KeyPress& key) {
    e.atLineEnd_ = key.wasAtLineEnd;
    e.lineEndKey();
    return true;
  }
  static bool lineStart(TEditor& e, KeyPress& key) {
    e.atLineEnd_ = key.wasAtLineEnd;
    e.lineHome();
    e.atLineEnd_ = false;
    return true;
  }
  static bool wordLeft(TEditor& e, KeyPress&) {
    e.wordLeft(e.caret_);
    return true;
  }
  static bool wordRight(TEditor& e, KeyPress&) {
    e.wordRight(e.caret_);
    return true;
  }
  static bool left(TEditor& e, KeyPress& key) {
    if (e.hasSelection() && !key.shift) e.caret_ = e.selectionStart_;
    else e.prevPosition(e.caret_);
    return true;
  }
  static bool right(TEditor& e, KeyPress& key) {
    if (e.hasSelection() && !key.shift) {
      e.caret_ = e.selectionEnd_;
      e.atLineEnd_ = true;
    } else if (!key.wasAtLineEnd) {
      e.nextPosition(e.caret_);
    }
    return true;
  }
  static bool lineUp(TEditor& e, KeyPress& key);
  static bool lineDown(TEditor& e, KeyPress& key);

  static bool copy(TEditor& e, KeyPress&) {
    e.copy();
    return true;
  }
  static bool nothing(TEditor&, KeyPress&) { return true; }
  static bool primaryVerb(TEditor& e, KeyPress&) { return e.selectedObject_->doPrimaryVerb(); }

  static bool paste(TEditor& e, KeyPress& key) {
    e.paste();
    key.effect.edited = key.effect.wholeWindow = true;
    return true;
  }
  static bool cut(TEditor& e, KeyPress& key) {
    e.cut();
    key.effect.edited = key.effect.wholeWindow = true;
    return true;
  }
  static bool deleteBefore(TEditor& e, KeyPress& key) {
    if (!e.hasSelection()) e.prevPosition(e.selectionStart_);
    e.deleteSel(true);
    key.effect.edited = true;
    return true;
  }
  static bool deleteAfter(TEditor& e, KeyPress& key) {
    if (!e.hasSelection()) e.nextPosition(e.selectionEnd_);
    e.deleteSel(true);
    key.effect.edited = true;
    return true;
  }
  static bool deleteWordAfter(TEditor& e, KeyPress& key) {
    if (!e.hasSelection()) e.wordRight(e.selectionEnd_);
    e.deleteSel(true);
    key.effect.edited = true;
    return true;
  }
  static bool type(TEditor& e, KeyPress& key) {
    e.deleteSel(false);
    e.insertChar(key.character == "\r" ? VK_RETURN : 0, key.character);
    key.effect.edited = key.effect.typed = true;
    key.effect.wholeWindow = key.character == " " || key.character == "\r";
    return true;
  }

  // The caret to the position under a point of the window.
  static void toPoint(TEditor& e, int x, int y) {
    int h;
    TEditPosition p;
    e.atLineEnd_ = e.positionFromPoint(x, y, h, p) == 1;
    if (!p.isNone()) e.caret_ = p;
  }
};

bool TEditor::KeyActions::pageUp(TEditor& e, KeyPress& key) {
  e.ensureCaretVisible(false);
  e.refreshCaretPoint();
  if (e.top_ == TEditPosition(0, 0, 0) && e.topLineOffset_ == 0) {
    e.caret_ = e.top_;
  } else {
    int x = e.caretX_, y = e.caretY_;
    e.pageUp(false);
    toPoint(e, x, y);
  }
  e.redrawCounter_ = 5;  // the next partial repaint erases
  key.effect.moved = true;
  return true;
}

bool TEditor::KeyActions::pageDown(TEditor& e, KeyPress& key) {
  e.ensureCaretVisible(false);
  e.refreshCaretPoint();
  int x = e.caretX_, y = e.caretY_;
  if (e.endVisible_) y = e.clientHeight_ - 1;
  else e.pageDown(false);
  toPoint(e, x, y);
  e.redrawCounter_ = 5;
  key.effect.moved = true;
  return true;
}

bool TEditor::KeyActions::lineUp(TEditor& e, KeyPress& key) {
  e.refreshCaretPoint();
  if (e.caretY_ - 1 < 0 && e.scrollLineUp(false)) {
    key.effect.moved = true;
    e.refreshCaretPoint();
  }
  toPoint(e, e.caretX_, e.caretY_ - 1);
  return true;
}

bool TEditor::KeyActions::lineDown(TEditor& e, KeyPress& key) {
  e.refreshCaretPoint();
  // Scrolled until one pixel below the caret's line shows: partly inside
  // tall lines, else line by line.
  for (int guard = 0; e.caretY_ + e.caretHeight_ >= e.clientHeight_ && guard < 1000; ++guard) {
    int before = e.caretY_;
    if (!e.scrollDownStep()) break;
    key.effect.moved = true;
    if (!e.refreshCaretPoint() || e.caretY_ == before) break;
  }
  toPoint(e, e.caretX_, e.caretY_ + e.caretHeight_);
  return true;
}

// Ctrl rows come before the key's plain row, which takes the key with any
// other modifiers too.
const TEditor::KeyActions::Binding TEditor::KeyActions::kTable[] = {
    {VK_PRIOR, K_Ctrl, kMove, caretBlock},
    {VK_PRIOR, 0, kMove, pageUp},
    {VK_NEXT, K_Ctrl, kMove, nextBlock},
    {VK_NEXT, 0, kMove, pageDown},
    {VK_END, K_Ctrl, kMove, documentEnd},
    {VK_END, 0, kMove, lineEnd},
    {VK_HOME, K_Ctrl, kMove, documentStart},
    {VK_HOME, 0, kMove, lineStart},
    {VK_LEFT, K_Ctrl, kMove, wordLeft},
    {VK_LEFT, 0, kMove, left},
    {VK_RIGHT, K_Ctrl, kMove, wordRight},
    {VK_RIGHT, 0, kMove, right},
    {VK_UP, 0, kMove, lineUp},
    {VK_DOWN, 0, kMove, lineDown},
    {VK_INSERT, K_Ctrl, kCommand, copy},
    {VK_INSERT, K_Shift, kEdit, paste},
    {VK_INSERT, 0, kCommand, nothing},
    {'C', K_Ctrl, kCommand, copy},
    {'X', K_Ctrl, kEdit, cut},
    {'V', K_Ctrl, kEdit, paste},
    {VK_BACK, 0, kEdit, deleteBefore},
    {VK_DELETE, K_Shift, kEdit, cut, true},
    {VK_DELETE, K_Ctrl, kEdit, deleteWordAfter, true},
    {VK_DELETE, 0, kEdit, deleteAfter, true},
    {VK_RETURN, K_Ctrl, kCommand, primaryVerb, false, true},
    // In a read-only editor Enter moves between controls.
    {VK_RETURN, 0, kEdit, type},
};

const TEditor::KeyActions::Binding TEditor::KeyActions::kTyping = {0, 0, kEdit, type, true};

bool TEditor::key(int keyCode, std::string_view text) {
  const int vk = keyCode & K_KeyMask;
  KeyPress press;
  press.shift = keyCode & K_Shift;
  // The character a key types: Enter and Tab have theirs, other control
  // codes (Ctrl with a letter, Escape, Backspace, Delete) count as none.
  if (vk == VK_RETURN) {
    press.character = "\r";
  } else if (!(keyCode & K_Alt) && !text.empty() && text[0] != 0x7F &&
             (static_cast<unsigned char>(text[0]) >= 0x20 || text[0] == '\t')) {
    press.character = std::string(text);
  }
  if (!vk && press.character.empty()) return false;  // Shift, Ctrl and the locks alone

  press.wasAtLineEnd = atLineEnd_;
  atLineEnd_ = false;
  press.effect.oldCaretY = caretY_;
  press.effect.oldCaretHeight = caretHeight_;
  // A key left to the default handling; in a read-only editor one that
  // types a character beeps.
  auto notTaken = [&](bool beeps) {
    atLineEnd_ = press.wasAtLineEnd;
    if (readOnly_) {
      if (beeps) beep();
      updateClient();
    }
    return false;
  };

  // The runner: around each kind of action what every key of that kind
  // needs.
  auto run = [&](KeyKind kind, bool readOnlyBeeps, auto&& act) -> bool {
    switch (kind) {
      case KeyKind::kMove:
        act();
        return finishKey(press.effect, press.shift);
      case KeyKind::kEdit:
        if (readOnly_) return notTaken(readOnlyBeeps);
        act();
        return finishKey(press.effect, false);
      case KeyKind::kCommand:
        break;
    }
    return act();
  };

  for (const KeyRow& row : ownKeyRows())
    if (row.vk == vk && (keyCode & row.needs) == row.needs)
      return run(row.kind, false, [&] { return ownKeyAction(row.action, press.effect); });

  const KeyActions::Binding* binding = nullptr;
  for (const KeyActions::Binding& row : KeyActions::kTable) {
    if (row.vk != vk || (keyCode & row.needs) != row.needs) continue;
    if (row.needsSelectedObject && !selectedObject_) continue;
    binding = &row;
    break;
  }
  if (!binding) {
    if (press.character.empty() || (keyCode & K_Ctrl) || (readOnly_ && vk == VK_TAB)) return notTaken(false);
    binding = &KeyActions::kTyping;
  }
  return run(binding->kind, binding->readOnlyBeeps, [&] { return binding->act(*this, press); });
}

bool TEditor::ownKeyAction(int, KeyEffect&) { return false; }

bool TEditor::finishKey(const KeyEffect& effect, bool extend) {
  // A word that moved onto the line above the top shows.
  if (effect.typed && effect.oldCaretY <= 0 && !(top_ == TEditPosition(0, 0, 0))) {
    scrollLineUp(false);
    scrollLineDown(false);
  }
  // What the window shows now ends at a new bottom.
  updateBottom();
  refreshCaretPoint();
  bool moved = ensureCaretVisible(false) || effect.moved;
  refreshCaretPoint();
  if (extend) {
    selectToCaret();
  } else {
    collapseSelection();
  }
  // Repainting: the whole window when the view moved or a blank or a line
  // break was typed, else the band between the caret's old and new lines.
  if (moved || effect.wholeWindow || extend) {
    updateClient();
  } else {
    int top = std::min(effect.oldCaretY, caretY_);
    int bottom = std::max(effect.oldCaretY + effect.oldCaretHeight, caretY_ + caretHeight_);
    ++redrawCounter_;
    if (redrawCounter_ >= 6) {
      redrawCounter_ = 0;
      updateClient();
    } else {
      // The rest of a block laid out again may move, so the band runs to
      // the window's foot after an edit.
      updateClient(0, std::max(0, top), screen_->width, effect.edited ? clientHeight_ : bottom - std::max(0, top));
    }
  }
  showCaret();
  return true;
}
