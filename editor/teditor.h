// TEditor: the rich-text editor view. It shows one document of blocks,
// lays each block out into lines (word wrap at blanks, tab stops,
// paragraph breaks, pictures on the baseline), paints the lines from the
// top position down, keeps the caret and the selection, scrolls by lines,
// pages and by the weight of the blocks above the top, and prints a range
// page by page. Blocks it lacks it asks of its owner, the parent window,
// through the block supply.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "editor/teditdocument.h"
#include "foundation/tedittextformat.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/pictures/tport.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/drag/vrectangle.h"
#include "platform/views/kernel/vscrollview.h"
#include "platform/views/text/vtextmeasure.h"

class VPortMeasure;

class TEditor : public VScrollView, public VMessageTarget {
  V_CLASS(TEditor);

  // The owner's methods, each of which may be null. The block supply puts
  // a new block for number n into `block`, or leaves it null.
  using NeverCalled = void (VObject::*)();
  using BlockSupply = void (VObject::*)(std::int32_t n, std::unique_ptr<TEditBlock>& block);
  using CopyFailed = void (VObject::*)();
  using TopBlockChanged = void (VObject::*)(std::int32_t n);
  using EndVisible = void (VObject::*)();
  struct Callbacks {
    NeverCalled first = nullptr;
    BlockSupply blockSupply = nullptr;
    CopyFailed copyFailed = nullptr;
    TopBlockChanged topBlockChanged = nullptr;
    TLiveGraphic::Provider liveObjectProvider = nullptr;
    EndVisible endVisible = nullptr;
  };
  // A method of the owner's class in the form the editor keeps it.
  template <typename R, typename C, typename... A>
  static auto ownerMethod(R (C::*method)(A...)) -> R (VObject::*)(A...) {
    static_assert(std::is_base_of_v<VObject, C>, "the owner is an object of the program");
    return static_cast<R (VObject::*)(A...)>(method);
  }

  // The owner learns of these through posted messages.
  enum : unsigned { WM_USER = 0x0400, kTopBlockMessage = WM_USER + 1, kEndVisibleMessage = WM_USER + 2 };
  enum : int { kLeftMargin = 3, kTabStep = 32, kCaretWidth = 2, kEndMarkerSize = 8 };
  // What layoutLine reports of a line.
  enum LineResult : int { kNothing = 0, kStopOrFull = 1, kPictureLast = 2, kParagraph = 3, kBlockEnd = 4 };
  // What fitText reports of a stretch of text.
  enum FitResult : int {
    kFitNone = 0, kFitStop = 1, kFitScanned = 2, kFitFull = 3, kFitTab = 4, kFitBreak = 5, kFitRunEnd = 6
  };
  enum class FitMode { kWords, kCharacters, kHitTest };
  enum Flag : std::int16_t { kActivating = 1, kScrolling = 2 };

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

  // Layout (positions and pixels).
  // The block's lines, laid out from the line before `restart` (or where
  // the layout stopped) at least as far as the line after `stop`.
  VOrdCollect* parseBlock(TEditBlock* block, std::int32_t n, const TEditPosition* restart, const TEditPosition* stop);
  // One line from item/offset at y; see LineResult. `limit` goes in as the
  // right limit and comes back as the width used. With a band the line is
  // drawn when it meets the band.
  struct Band {
    int top, bottom;
  };
  int layoutLine(int y, TEditBlock* block, std::int32_t n, std::int32_t& item, std::int32_t& offset, int& limit,
                 int& height, int& ascent, const Band* band, const TEditPosition* stop, bool printing, bool hitTest,
                 const TEditTextFormat** lineFormat = nullptr);
  // How much of the text from p fits into the room; see FitResult. x is
  // where the text would start, unscrolled, for tab stops.
  int fitText(const char*& p, const char* end, const char* stop, int x, int room, int& width, bool firstOnLine,
              FitMode mode);
  // The position under a point of the client area; x, y come back as the
  // caret point and the height as the line's. True (1) when the point lies
  // at or beyond the end of its line.
  int positionFromPoint(int& x, int& y, int& lineHeight, TEditPosition& position);
  // The caret point of a visible position; with atLineEnd a position at a
  // line's start shows at the end of the line before.
  bool caretCoordinates(const TEditPosition& position, int& x, int& y, int& height, int& ascent, bool atLineEnd);
  // The index of the line holding the position, or -1.
  static long lineIndexOf(const VOrdCollect* lines, const TEditPosition* position);
  void endPosition(TEditPosition& position);

  // Painting.
  void paintClient(int x, int y, int width, int height) override;
  int drawLines(TEditPosition& start, const TEditPosition* stop, int bandTop, int bandBottom, int& topLineHeight,
                int& widest, bool& endReached, bool drawing, bool printing);
  void drawTextRun(const char* text, std::size_t length, int x, int y, int lineAscent, int width, int lineHeight,
                   int fontOverhang, int sharedOverhang);
  // Shows the selection between a and b anew (the frame of the selected
  // object unless `plain`).
  void invertSelection(const TEditPosition& a, const TEditPosition& b, bool plain);
  void drawObjectFrame(int x, int y, int width, int height);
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

  // The owner's notifications, posted after a paint.
  virtual void userMessage(unsigned message, std::intptr_t value);
  void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The view's state, for the owner and the input handling.
  const TEditPosition& topPosition() const { return top_; }
  const TEditPosition& bottomPosition() const { return bottom_; }
  const TEditPosition& caretPosition() const { return caret_; }
  int topLineOffset() const { return topLineOffset_; }
  int topLineHeight() const { return topLineHeight_; }
  int horizontalScroll() const { return hscroll_; }
  int verticalScrollPosition() const { return vscrollPos_; }
  int widestLine() const { return widest_; }
  // The horizontal bar's range: 1.5 times the widest line, at most 32000.
  int horizontalRange() const;
  int wrapWidth() const { return wrapWidth_; }
  bool isEndVisible() const { return endVisible_; }
  int editorClientWidth() const { return clientWidth_; }
  int editorClientHeight() const { return clientHeight_; }
  int lineHeight() const { return lineHeight_; }
  int textHeight() const { return textHeight_; }
  const TEditTextFormat* currentFormat() const { return current_; }
  // Fonts made since the editor was built (each applied format that was
  // not the current one makes one).
  int fontsMade() const { return fontsMade_; }

 protected:
  // The left edge of a line whose start has the format in force.
  int lineLeft(const TEditTextFormat* format) const;
  // Screen pixels of the layout (margin, indents, tab stops) in pixels of
  // the device drawn on: the same on the screen, scaled on a printer so
  // that the page looks as the window does.
  int devicePixels(int screenPixels) const { return printDpi_ ? screenPixels * printDpi_ / 96 : screenPixels; }
  // The loaded block n (through the block supply for a gap), or null.
  TEditBlock* blockFor(std::int32_t n);
  // Forgets the current format, the format in force and the selected
  // object when they belong to a block about to leave the document.
  void forgetFormatsOf(const TEditBlock* block);
  // Fills with the default format's background.
  void fillDefault(int x, int y, int width, int height);

  // A line of the document: its block and its index among the block's lines.
  struct LineCursor {
    std::int32_t block = -1;
    TEditBlock* b = nullptr;
    std::size_t index = 0;
    TEditLine* line() const { return b ? b->lineAt(index) : nullptr; }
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
  // Inverts what of the selection lies on a line drawn at y.
  void invertOnLine(const TEditPosition& lineStart, const TEditPosition& lineEnd, const TEditTextFormat* format,
                    int y, int height, int width);
  void drawEndMarker(int x, int y);
  void initialise();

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
  // One pass over a line, measuring or drawing.
  struct LinePass;
  int runLine(LinePass& pass);
  // The format in force at a position: the block's, then every format
  // change before the position's item.
  const TEditTextFormat* formatAt(TEditBlock* block, std::int32_t item) const;
  bool isVisibleLine(int y, int height) const { return y < clientHeight_ && y + height > 0; }

  Callbacks callbacks_;
  VObject* owner_ = nullptr;
  bool readOnly_ = false;

  TEditDocument document_;
  TEditTextFormat defaultFormat_;
  const TEditTextFormat* current_ = nullptr;  // last put on the port; not owned
  const TEditTextFormat* inForce_ = nullptr;  // last applied by the layout; not owned
  std::unique_ptr<VFont> font_;
  VPen pen_;
  std::unique_ptr<VBrush> brush_;
  std::unique_ptr<TPort> port_;
  std::unique_ptr<VPortMeasure> screenMeasure_;
  VPort* drawPort_ = nullptr;        // the window's port, or the printer's while printing
  VTextMeasure* measure_ = nullptr;  // the window's, a measurer set from outside, or the printer's

  // Metrics of the current font.
  int textHeight_ = 0;
  int aveCharWidth_ = 0;
  int ascent_ = 0;
  int overhang_ = 0;
  int lineHeight_ = 0;
  int wrapWidth_ = 0;
  int fontsMade_ = 0;

  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int topLineHeight_ = 0;
  int hscroll_ = 0;
  int vscrollPos_ = 0;
  int widest_ = 0;
  int tabStep_ = kTabStep;
  int printDpi_ = 0;  // while printing, the printer's dots per inch
  bool endVisible_ = false;
  std::int32_t lastTopBlock_ = -1;
  int caretX_ = 0, caretY_ = 0, caretWidth_ = kCaretWidth, caretHeight_ = 0;
  bool caretShown_ = false;
  bool verticalGuard_ = false;
  bool horizontalGuard_ = false;
  bool blank_ = false;
  std::int32_t blankColour_ = 0;
};
