// VScrollView: a view whose client area is the viewport of a scroll area,
// with scroll bars that the view drives itself: a bar only reports where
// the user moved it, and the contents move only when the view paints them
// anew. It also draws a caret, the solid bar that marks the insertion
// point, over what the view painted, and hands on keys, text from input
// methods, the left mouse button and the focus.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/views/kernel/vwindow.h"

class VDisplay;

class VScrollView : public VView {
  V_CLASS(VScrollView);

  enum Style : unsigned { kHorizontalScrollBar = 2, kVerticalScrollBar = 4 };
  enum Bar { kVertical, kHorizontal };

  VScrollView();
  VScrollView(VWindow* parent, int x, int y, int width, int height, unsigned style);
  ~VScrollView() override;

  // The viewport.
  int clientWidth() const override;
  int clientHeight() const override;
  // The client area as a display: for measuring at any time, for drawing
  // only while paintClient runs.
  VDisplay* clientDisplay() const;
  // Paints the part of the client area that needs it; ports on
  // clientDisplay draw on it meanwhile.
  virtual void paintClient(int, int, int, int) {}
  // The user moved a scroll bar to the position.
  virtual void scrolled(Bar, int) {}

  // A key as its key code (vkeys.h, 0 for keys that have none) and the
  // character it types, UTF-8, if any; true when the view took it. A key
  // not taken goes on to the parent, where Tab and Enter move between
  // controls.
  virtual bool keyDown(int, std::string_view) { return false; }

  // What an input method (a compose sequence, a dead key, a Chinese,
  // Japanese or Korean input method) hands the view at once: text it
  // commits, which goes in as typed text, after replacing `replaceLength`
  // bytes from `replaceFrom` bytes after the caret (negative: before) of
  // the surrounding text; then the composition still open, shown at the
  // caret and not yet text, with its own cursor (bytes into it). An empty
  // composition ends one.
  struct Composition {
    std::string commit;
    int replaceFrom = 0, replaceLength = 0;
    std::string preedit;
    int preeditCursor = 0;
  };
  virtual void composed(const Composition&) {}
  // Whether input methods may give the view text (no: keys come raw).
  virtual bool takesComposedText() { return false; }
  // The text around the caret, with the caret's and the selection
  // anchor's byte offsets in it, for input methods that look at it; false
  // when there is none.
  virtual bool surroundingText(std::string&, int&, int&) { return false; }
  // The left button, in client coordinates; `keys` holds K_Shift and
  // K_Ctrl as they are held. Moves come while the button is down, also
  // outside the client area.
  virtual void mouseDown(int, int, int) {}
  virtual void mouseDoubleClick(int, int, int) {}
  virtual void mouseMove(int, int, int) {}
  virtual void mouseUp(int, int, int) {}
  virtual void focusGained() {}
  virtual void focusLost() {}
  // Where the mouse is now, in client coordinates.
  void mousePosition(int& x, int& y) const;

  // Asks for the client area (or a part) to be painted later; paintClient
  // paints it at once.
  void updateClient();
  void updateClient(int x, int y, int width, int height);
  void paintClientNow();

  bool hasScrollBar(Bar bar) const;
  void setScrollRange(Bar bar, int minimum, int maximum);
  void setScrollSteps(Bar bar, int line, int page);
  // Moving a bar from here reports the move as the user's moves are.
  void setScrollPosition(Bar bar, int position);
  int scrollPosition(Bar bar) const;
  int scrollMinimum(Bar bar) const;
  int scrollMaximum(Bar bar) const;

  // The caret, in client coordinates; shown over the view's painting until
  // hidden.
  void showCaret(int x, int y, int width, int height);
  void hideCaret();
  bool isCaretShown() const;
  // Whether this view holds the input focus.
  bool hasInputFocus() const;
  // The text cursor over the client area.
  void useTextCursor();

 protected:
  void create(VWindow* parent, int x, int y, int width, int height, unsigned style);

 private:
  class Area;
  class ViewportDisplay;
  Area* area() const;
  std::unique_ptr<ViewportDisplay> display_;
};
