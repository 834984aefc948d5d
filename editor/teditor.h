// TEditor: the rich-text editor view. It shows one document of blocks,
// lays each block out into lines (word wrap at blanks, tab stops,
// paragraph breaks, pictures on the baseline) kept by the window's layout,
// paints the lines from the top position down, keeps the caret and the
// selection, scrolls by lines, pages and by the weight of the blocks above
// the top, and prints a range page by page in a layout of the printer's
// own. Blocks it lacks it asks of its owner, the parent window,
// through the block supply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "editor/layout/teditlayoutengine.h"
#include "editor/model/edititems.h"
#include "editor/model/teditdocument.h"
#include "editor/paint/teditpainter.h"
#include "foundation/tedittextformat.h"
#include "foundation/pictures/tlivegraphic.h"
#include "frame/toolbar/tmoveablegraphic.h"
#include "foundation/pictures/tport.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/drag/vrectangle.h"
#include "platform/views/kernel/vscrollview.h"
#include "platform/views/text/vtextmeasure.h"

class VPortMeasure;
class VTimer;

// A window whose children tell it which of them has the focus (the views of
// a topic window keep the focus chain this way).
class TFocusKeeper {
 public:
  virtual ~TFocusKeeper();
  virtual void setFocusChild(VWindow* child) = 0;
  virtual void childGotFocus(VWindow* child) = 0;
  virtual void childLostFocus(VWindow* child) = 0;
};

// What drives the automatic scrolling while a drag is outside the window:
// a repeating timer whose ticks call TEditor::autoScrollTick. The editor
// makes its own on the class library's timer; a test puts in a clock of
// its own and ticks it by hand.
class TAutoScrollTimer {
 public:
  virtual ~TAutoScrollTimer();
  // Starts, or restarts, with the period.
  virtual void start(int milliseconds) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  virtual int period() const = 0;
};

class TEditor : public VScrollView, public VMessageTarget, public TGraphicDropTarget, public TEditLayoutHost {
  V_CLASS(TEditor);

  // What the owner is told or asked, each of which may be empty (a member
  // of the owner's bound with std::bind_front, or any other action). The
  // block supply puts a new block for number n into `block`, or leaves it
  // null.
  struct Callbacks {
    std::function<void(std::int32_t n, std::unique_ptr<TEditBlock>& block)> blockSupply;
    std::function<void()> copyFailed;
    std::function<void(std::int32_t n)> topBlockChanged;
    TLiveGraphic::Provider liveObjectProvider;
    std::function<void()> endVisible;
  };

  // The owner learns of these through posted messages.
  enum : unsigned { WM_USER = 0x0400, kTopBlockMessage = WM_USER + 1, kEndVisibleMessage = WM_USER + 2 };
  enum : int {
    kLeftMargin = TEditLayoutEngine::kLeftMargin,
    kTabStep = TEditLayoutEngine::kTabStep,
    kCaretWidth = 2,
    kEndMarkerSize = TEditPainter::kEndMarkerSize
  };
  using FitMode = TEditLayoutEngine::FitMode;
  using Band = TEditLayoutEngine::Band;
  enum Flag : std::int16_t { kActivating = 1, kScrolling = 2 };
  // The codes charAt gives for what is not a character.
  enum : int { kObjectCode = 1, kEndCode = 2, kFormatCode = 3 };

  TEditor();
  // A child of the parent (the owner) in the rectangle; style 2 gives a
  // horizontal scroll bar, 4 a vertical one.
  TEditor(VWindow* parent, int x, int y, int width, int height, bool readOnly, unsigned style);
  ~TEditor() override;

  // The owner's callbacks.
  void setCallbacks(const Callbacks& callbacks) { callbacks_ = callbacks; }
  const Callbacks& callbacks() const { return callbacks_; }
  // Back to one empty block 0 with the default format, nothing selected,
  // the view at the start; repaints when asked.
  void clearDocument(bool redraw);
  // Block n from the owner, placed into the document; null when the
  // supply is missing or has none.
  TEditBlock* loadBlock(std::int32_t n);
  // The block becomes block n (the owner's placing, which counts as a
  // change).
  void setBlock(std::int32_t n, std::unique_ptr<TEditBlock> block);
  // Block n out of the document, for the caller to own.
  std::unique_ptr<TEditBlock> takeBlock(std::int32_t n);
  // Shows block n at the top with the caret at its start (n past the last
  // block: the end of the document).
  void showBlock(std::int32_t n, bool redraw);
  // Gives every loaded block out of sight back to a gap; true when any was.
  bool releaseHiddenBlocks(bool relayout);
  // The block of the top position: the one being written in a comment
  // editor.
  TEditBlock* editBlock();
  // The comment's item list: copies of the edit block's items, adjacent
  // runs merged while under 1024 bytes together; empty without an edit
  // block; null (after error 7520) when an item cannot be copied.
  TEditItems editItems();
  // Appends the items to the edit block, which takes them; the collection
  // is left empty. False, the items left with the caller, without one.
  bool setEditItems(VOrdCollect& items);
  // No character and no picture.
  bool isEmpty();
  // Copies of the items between the positions, each block opened by its
  // format and the blocks parted by CR LF; null when either is missing or
  // they are equal, and (after error 7525) beyond 64,000 characters.
  TEditItems copyRange(const TEditPosition* from, const TEditPosition* to);
  // The selected object's deactivate, or 0 without one.
  int deactivateSelectedObject();
  TEditDocument& document() { return document_; }
  bool isModified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }
  bool isReadOnly() const { return readOnly_; }

  // A copy of the default format for the caller.
  std::unique_ptr<TEditTextFormat> defaultFormat() const;
  // Copies the format in; every block is laid out again at the next paint.
  void setDefaultFormat(const TEditTextFormat& format);
  // Puts the format (null or style 16: the default) on the port; without
  // force nothing happens when it looks like the current one.
  void applyFormat(const TEditTextFormat* format, bool force);

  // Measures text with this measurer instead of the window's fonts (null:
  // the window's again); the layout is made anew.
  void setMeasure(VTextMeasure* measure);

  // Layout (positions and pixels), in the window's layout: the lines it
  // keeps of each block.
  TEditLayout& layout() { return *screen_; }
  // The layout engine's operations on the window's layout (see there).
  VOrdCollect* parseBlock(TEditBlock* block, std::int32_t n, const TEditPosition* restart, const TEditPosition* stop);
  int layoutLine(int y, TEditBlock* block, std::int32_t n, std::int32_t& item, std::int32_t& offset, int& limit,
                 int& height, int& ascent, const Band* band, const TEditPosition* stop, bool printing, bool hitTest,
                 const TEditTextFormat** lineFormat = nullptr);
  int fitText(const char*& p, const char* end, const char* stop, int x, int room, int& width, bool firstOnLine,
              FitMode mode);
  // The position under a point of the client area; x, y come back as the
  // caret point and the height as the line's. True (1) when the point lies
  // at or beyond the end of its line.
  int positionFromPoint(int& x, int& y, int& lineHeight, TEditPosition& position);
  // The caret point of a visible position; with atLineEnd a position at a
  // line's start shows at the end of the line before.
  bool caretCoordinates(const TEditPosition& position, int& x, int& y, int& height, int& ascent, bool atLineEnd);
  void endPosition(TEditPosition& position);

  // Painting.
  void paintClient(int x, int y, int width, int height) override;
  // Shows the selection between a and b anew (the frame of the selected
  // object unless `plain`).
  void invertSelection(const TEditPosition& a, const TEditPosition& b, bool plain);
  void showCaret();
  void hideCaret();

  // Scrolling.
  bool ensureCaretVisible(bool force);
  void updateBottom();
  void updateScrollBars();
  void verticalScrolled(int position);
  void horizontalScrolled(int position);
  bool scrollLineUp(bool repaint);
  bool scrollLineDown(bool repaint);
  void pageUp(bool repaint);
  void pageDown(bool repaint);
  bool scrollUpStep();
  bool scrollDownStep();
  void scrollToEnd();
  void scrollWindowBy(int dx, int dy);
  void resized(int width, int height) override;
  void scrolled(Bar bar, int position) override;

  // Prints the lines from `start` (null: the document's start) to `end`
  // (null: the document's end) that fit on one page of the printer's port;
  // `start` comes back as where the next page begins, null when the end
  // was printed. The y reached.
  int printRange(VPort& printer, int pageWidth, int pageHeight, std::unique_ptr<TEditPosition>& start,
                 const TEditPosition* end, bool printing = true);

  // Input and selection.
  // One step forward or back over a character, a CR LF, an object or the
  // break between blocks; false at the document's end or start.
  bool nextPosition(TEditPosition& position);
  bool prevPosition(TEditPosition& position);
  // The character at the position, or kObjectCode, kEndCode, kFormatCode.
  int charAt(const TEditPosition& position);
  // To the start of the word before; past the word and one blank or
  // object after it.
  void wordStart(TEditPosition& position);
  void wordEnd(TEditPosition& position);
  // The live object just before a position at an item's start, or null.
  TLiveGraphic* objectBefore(const TEditPosition& position);
  // The item becomes the selected object when it is a live object; true
  // when one is selected.
  bool selectObject(VObject* item);
  TLiveGraphic* selectedObject() const { return selectedObject_; }
  // The object active in place; another one active before is closed
  // (true).
  bool setActiveObject(TLiveGraphic* object);
  void forgetActiveObject(TLiveGraphic* object);
  TLiveGraphic* activeObject() const { return activeObject_; }
  int selectAll();
  bool hasSelection() const { return !(selectionStart_ == selectionEnd_); }
  std::unique_ptr<TEditPosition> selectionStart() const { return std::make_unique<TEditPosition>(selectionStart_); }
  std::unique_ptr<TEditPosition> selectionEnd() const { return std::make_unique<TEditPosition>(selectionEnd_); }
  const TEditPosition& anchor() const { return anchor_; }
  bool isAtLineEnd() const { return atLineEnd_; }
  // Puts the character (key 13: CR LF) at the caret.
  bool insertChar(int key, std::string_view character);
  // Puts an item, or every item of a collection (which is deleted), at the
  // caret of the block (null: the caret's); the block owns them.
  bool insertItems(std::unique_ptr<VObject> items, TEditBlock* block = nullptr);
  // Deletes the selection; false when it is empty.
  bool deleteSel(bool relayout);
  // Shows the caret's block (or the one before, at a block's start) / the
  // next block at the top.
  virtual void showCaretBlock(bool repaint);
  void showNextBlock(bool repaint);
  virtual bool isCurrentEditor();
  // The keys: the key code with K_Ctrl and K_Shift, and the character it
  // types if any; true when taken. The action comes from a table of keys.
  virtual bool key(int keyCode, std::string_view character);
  bool keyDown(int keyCode, std::string_view character) override { return key(keyCode, character); }
  // Input methods: committed text is typed as its keys would type it; a
  // composition still open shows underlined at the caret, outside the
  // document, until it is committed or cancelled. Nothing in a read-only
  // editor.
  void composed(const Composition& composition) override;
  bool takesComposedText() override { return !readOnly_; }
  // The text run at the caret.
  bool surroundingText(std::string& text, int& caret, int& anchor) override;
  const std::string& openComposition() const { return preedit_; }
  void mouseDown(int x, int y, int keys) override;
  void mouseDoubleClick(int x, int y, int keys) override;
  void mouseMove(int x, int y, int keys) override;
  void mouseUp(int x = 0, int y = 0, int keys = 0) override;
  bool hasMouseCapture() const { return captured_; }
  bool isWordSelecting() const { return wordSelect_; }
  // One tick of the automatic scrolling: the drag again where the mouse
  // is now.
  void autoScrollTick();
  TAutoScrollTimer& autoScrollTimer() { return *autoScroll_; }
  void setAutoScrollTimer(std::unique_ptr<TAutoScrollTimer> timer);
  // The period for a mouse that far outside the window.
  static int autoScrollPeriod(int distance);
  virtual int gotFocus();
  virtual void lostFocus();
  virtual void setFocus();
  void focusGained() override { gotFocus(); }
  void focusLost() override { lostFocus(); }
  // A hook for a subclass that adds its object's verbs to the Edit menu.
  virtual void updateObjectMenu(void* menu, int position);

  // The clipboard.
  enum ClipboardMessage : unsigned { kRenderFormat = 0x0305, kRenderAllFormats = 0x0306, kDestroyClipboard = 0x0307 };
  // Puts the selection into the shared archive and announces it on the
  // clipboard; false when it could not (disk full: 7524; clipboard busy:
  // the owner's copy-failed method). True for an empty selection.
  bool copy();
  // Copies, and deletes the selection only when the copy succeeded; 0 in
  // a read-only editor, which it leaves alone.
  int cut();
  // This program's last copy from the archive, else another program's
  // text; replaces the selection. 0 in a read-only editor.
  virtual int paste();
  virtual bool canPaste();
  // A rendering request, all formats rendered before the program ends, or
  // the clipboard taken by another; false for any other message.
  virtual bool clipboardMessage(unsigned message, std::uint16_t format = 0);

  // Pictures dragged from picture buttons.
  int canAcceptGraphic(TMoveableGraphic* graphic) override;
  // No feedback while a picture is over the editor.
  void graphicDragOver(int x, int y) override;
  void graphicDragLeave() override { endGraphicDrag(); }
  void endGraphicDrag() { draggedPicture_ = nullptr; }
  // A copy of the button's picture goes in at the point.
  int dropGraphic(TMoveableGraphic* graphic, int x, int y) override;
  // The drop-position bar of a drag from another program: mode 0 draws
  // it, 1 moves it, 2 erases it.
  enum DropMode { kDropDraw = 0, kDropMove = 1, kDropErase = 2 };
  int dropFeedback(int x, int y, int mode);
  bool isDropBarShown() const { return dropBarShown_; }

  // The owner's notifications, posted after a paint.
  virtual void userMessage(unsigned message, std::intptr_t value);
  void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The view's state, for the owner and the input handling.
  const TEditPosition& topPosition() const { return top_; }
  const TEditPosition& bottomPosition() const { return bottom_; }
  const TEditPosition& caretPosition() const { return caret_; }
  int topLineOffset() const { return topLineOffset_; }
  int topLineHeight() const { return topLineHeight_; }
  int horizontalScroll() const { return screen_->scroll; }
  int verticalScrollPosition() const { return vscrollPos_; }
  int widestLine() const { return widest_; }
  // The horizontal bar's range: 1.5 times the widest line, at most 32000.
  int horizontalRange() const;
  int wrapWidth() const { return screen_->wrapWidth; }
  bool isEndVisible() const { return endVisible_; }
  int editorClientWidth() const { return screen_->width; }
  int editorClientHeight() const { return clientHeight_; }
  int lineHeight() const { return screen_->lineHeight; }
  int textHeight() const { return screen_->textHeight; }
  const TEditTextFormat* currentFormat() const { return screen_->current; }
  // Fonts made since the editor was built (each applied format that was
  // not the current one makes one).
  int fontsMade() const { return screen_->fontsMade; }

 protected:
  // Where the mouse is now, for the automatic scrolling.
  virtual void currentMousePoint(int& x, int& y) { mousePosition(x, y); }
  // The left edge of a line whose start has the format in force.
  int lineLeft(const TEditTextFormat* format) const { return TEditLayoutEngine::lineLeft(*screen_, format); }
  // The loaded block n (through the block supply for a gap), or null.
  TEditBlock* blockFor(std::int32_t n);
  // Forgets the current format, the format in force and the selected
  // object when they belong to a block about to leave the document.
  void forgetFormatsOf(const TEditBlock* block);
  // Fills with the default format's background.
  void fillDefault(int x, int y, int width, int height) {
    TEditLayoutEngine::fillDefault(*screen_, x, y, width, height);
  }

  // What the layout asks of the view. An editor of embedded objects
  // loads, binds and frames its objects here.
  TEditBlock* layoutBlock(std::int32_t n) override { return blockFor(n); }
  // The selected object is loaded so its size is known.
  void loadObjectsForLayout() override;
  // Bound to the owner's provider of live data.
  void bindLiveObject(TLiveGraphic& object, std::int32_t n) override;
  // Where the window shows the selected object; a page is no place to
  // frame it.
  void pictureDrawn(const TEditLayout& target, TBitMap& picture, int x, int y, int width, int height) override;
  bool wrapsAtFormatWidth() const override { return hasScrollBar(kHorizontal); }
  bool isScrolling() const override { return flags_ & kScrolling; }

  // A line of the document: its block and its index among the block's lines.
  struct LineCursor {
    std::int32_t block = -1;
    TEditBlock* b = nullptr;
    std::size_t index = 0;
    const TEditLayout* layout = nullptr;
    TEditLine* line() const { return layout ? layout->lineAt(b, index) : nullptr; }
    std::size_t lineCount() const { return layout ? layout->lineCount(b) : 0; }
    bool complete() const { return layout && layout->isComplete(b); }
  };
  bool lineAt(const TEditPosition& position, LineCursor& cursor);
  bool nextLine(LineCursor& cursor);
  bool prevLine(LineCursor& cursor);
  // Where a line's layout ends and how: laid out again from its start.
  int lineEnd(const LineCursor& cursor, TEditPosition& end, int& width);
  // The width of the line from its start up to the position.
  int widthTo(const LineCursor& cursor, const TEditPosition& position);
  // Makes the line under the window point the top line.
  bool topFromPoint(int x, int y);
  // The top line for a thumb position: the blocks' weights are walked to
  // the position's share of the whole.
  bool topFromThumb(int position);
  // The height of the top line as laid out now.
  int refreshTopLineHeight();
  // Inverts what of the selection lies on a line drawn at y, unless the
  // selection is hidden or is an object.
  void lineDrawn(const TEditPosition& lineStart, const TEditPosition& lineEnd, const TEditTextFormat* format, int y,
                 int height, int width) override;
  // The objects' part of a paint, where an editor of embedded objects
  // adds its own: before the lines an object active in place counts as
  // not drawn; after them one left undrawn moves its window out of sight
  // and the selected object is framed where it was drawn.
  virtual void paintObjectsBefore();
  virtual void paintObjectsAfter();
  void initialise();

  // What a walk over a range of items meets, in order.
  struct RangePiece {
    enum Kind { kStartFormat, kBlockBreak, kBlockFormat, kText, kItem } kind;
    const TEditTextFormat* format;  // the formats: null for the default
    std::string_view text;          // a part of a run
    VObject* item;                  // a whole item, the block's
  };
  // Hands every piece between the positions to `take`, which ends the walk
  // by answering false; false also when the owner has a block missing.
  bool walkRange(const TEditPosition& from, const TEditPosition& to,
                 const std::function<bool(const RangePiece&)>& take);
  // A copy of an item for the owner: a live object bound to the owner's
  // provider first, a header as its text; null (after error 7520) when the
  // item's class cannot copy it.
  std::unique_ptr<VObject> copyOfItem(VObject* item);

  // Input helpers.
  // What a key did, for the steps after every moving or editing key.
  struct KeyEffect {
    bool moved = false;        // the view moved
    bool edited = false;       // the items changed
    bool typed = false;        // a character was typed
    bool wholeWindow = false;  // a blank, a line break, a paste
    int oldCaretY = 0, oldCaretHeight = 0;
  };
  bool finishKey(const KeyEffect& effect, bool extend);
  // What kind of action a key does: moving keys extend the selection with
  // Shift, editing keys leave a read-only editor alone, a command answers
  // for itself.
  enum class KeyKind { kMove, kEdit, kCommand };
  // Keys a subclass adds: rows read ahead of the key table, the first that
  // fits taken, each run by ownKeyAction with its number and treated as
  // the table's actions of its kind are.
  struct KeyRow {
    int vk;
    int needs;  // K_Ctrl and K_Shift that must be held; others may be too
    KeyKind kind;
    int action;
  };
  virtual std::span<const KeyRow> ownKeyRows() const { return {}; }
  virtual bool ownKeyAction(int action, KeyEffect& effect);
  // The caret point anew from the caret; false when it is not in view.
  bool refreshCaretPoint();
  // The object that the selection spans alone, or null.
  TLiveGraphic* spannedObject();
  // The live object at a position at an item's start, or null.
  TLiveGraphic* objectAt(const TEditPosition& position);
  // The selection between the anchor and the caret; its object selected
  // when it spans one.
  void selectToCaret();
  void collapseSelection();
  // Ctrl with Left and Right: by words, within the block.
  void wordLeft(TEditPosition& position);
  void wordRight(TEditPosition& position);
  void lineHome();
  void lineEndKey();
  // Lines of the block from the one before `from` on are dropped, so none
  // refers to items about to change.
  void dropLinesFrom(TEditBlock* block, const TEditPosition& from);
  // Forgets a format item about to be deleted.
  void forgetItem(const VObject* item);
  // The bottom moves with the end when the end was in view.
  void followEnd(bool endWasVisible);
  // Every position within what the document holds.
  void clampPosition(TEditPosition& position);
  void beep();

  std::int16_t flags_ = 0;
  TEditPosition selectionStart_{0, 0, 0};
  TEditPosition selectionEnd_{0, 0, 0};
  TEditPosition anchor_{0, 0, 0};
  TEditPosition caret_{0, 0, 0};
  TEditPosition top_{0, 0, 0};
  TEditPosition bottom_{0, 0, 0};
  bool atLineEnd_ = false;
  bool showSelection_ = true;
  TLiveGraphic* selectedObject_ = nullptr;
  TLiveGraphic* activeObject_ = nullptr;
  VRectangle objectRect_;
  bool modified_ = false;
  int redrawCounter_ = 0;
  int topLineOffset_ = 0;  // pixels of the top line above the window

 private:
  // The keys' table and its actions.
  struct KeyPress;
  struct KeyActions;

  // The text run that holds the caret (or ends at it), its item and the
  // caret's offset in it; false when the caret stands in none.
  bool caretRun(std::int32_t& item, VString*& run, std::int32_t& offset);
  // Types a committed text: blanks, tabs and line breaks as their keys,
  // the stretches between them as typed characters.
  void typeComposed(std::string_view text);
  // The open composition's box at the caret and the caret's distance into
  // it, in client pixels; false when the caret is out of view.
  bool compositionBox(int& x, int& y, int& width, int& height, int& ascent, int& caretDx);
  void drawComposition();

  bool isVisibleLine(int y, int height) const { return y < clientHeight_ && y + height > 0; }

  Callbacks callbacks_;
  VObject* owner_ = nullptr;
  bool readOnly_ = false;

  TEditDocument document_;
  TEditTextFormat defaultFormat_;
  std::unique_ptr<TPort> port_;
  std::unique_ptr<VPortMeasure> screenMeasure_;
  // The window's layout: on the window's port, measured by the window's
  // fonts or a measurer set from outside; its width is the client width,
  // its scroll the horizontal scroll.
  std::unique_ptr<TEditLayout> screen_;
  TEditLayoutEngine layoutEngine_{*this};

  int clientHeight_ = 0;
  int topLineHeight_ = 0;
  int vscrollPos_ = 0;
  int widest_ = 0;
  int tabStep_ = kTabStep;
  bool endVisible_ = false;
  std::int32_t lastTopBlock_ = -1;
  int caretX_ = 0, caretY_ = 0, caretWidth_ = kCaretWidth, caretHeight_ = 0;
  // An input method's open composition (UTF-8) and its cursor in bytes;
  // the caret stands that far into it.
  std::string preedit_;
  int preeditCursor_ = 0;
  int preeditCaretDx_ = 0;
  VRectangle composedBox_;  // where it was drawn last
  bool caretShown_ = false;
  bool verticalGuard_ = false;
  bool horizontalGuard_ = false;
  bool blank_ = false;  // printing: a paint shows only the window's background

  // Drops.
  TBitMap* draggedPicture_ = nullptr;  // the dragged button's; not owned
  bool dropBarShown_ = false;
  int dropBarX_ = 0, dropBarY_ = 0, dropBarHeight_ = 0;

  // Input.
  bool wordSelect_ = false;
  bool captured_ = false;
  bool moveGuard_ = false;
  std::unique_ptr<TAutoScrollTimer> autoScroll_;
};
