// TToolbar: a view holding an ordered list of buttons in one or more rows,
// painted from an off-screen picture, whose buttons the mouse presses,
// slides over and drags, and which passes the pictures dropped on it to
// methods of its parent window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/drag/vmouseview.h"

class TToolbar : public VMouseView, public TGraphicDropTarget {
  V_CLASS(TToolbar);

  // What the parent window does with drops (its members bound with
  // std::bind_front); each may be empty.
  using AcceptMethod = std::function<int(TMoveableGraphic* graphic)>;
  using OverMethod = std::function<void(int x, int y)>;
  using LeaveMethod = std::function<void()>;
  using DropMethod = std::function<int(TMoveableGraphic* graphic, int x, int y)>;
  struct DropMethods {
    AcceptMethod accept;
    OverMethod over;
    LeaveMethod leave;
    DropMethod drop;
  };

  enum : int { kLeftMargin = 3 };

  TToolbar();
  // A child of the parent in the rectangle; the window style may ask for a
  // vertical scroll bar, which then scrolls the rows.
  TToolbar(int x, int y, int width, int height, VWindow* parent, int style, const DropMethods& methods, int maxRows = 1,
           bool raised = true, unsigned windowStyle = kPlain);
  ~TToolbar() override;

  // The list is not the toolbar's: it never deletes it or its buttons.
  void setButtons(VOrdCollect* buttons);
  VOrdCollect* buttons() const { return buttons_; }
  // Before the button at the index; below 0 (or past the end) appends.
  // Makes a list when there is none; that list is the toolbar's.
  void insertButton(TGraphicButton* button, int index, bool relayout);
  void removeButton(TGraphicButton* button);
  TGraphicButton* removeButtonAt(int index);
  int indexOfButton(const TGraphicButton* button) const;
  int buttonCount() const;
  // The button at the index, null for anything but a button.
  TGraphicButton* buttonAt(int index) const;
  // Moves the button at `from` to stand before the one now at `to`.
  void moveButton(int from, int to);
  // Where a drop at the point inserts: a button's index, or -1 to append.
  int indexAtPoint(int x, int y) const;
  // Draws the button again (null: all) and shows it.
  void repaintButton(TGraphicButton* button);
  // The first button under a point of the client area.
  TGraphicButton* buttonAtPoint(int x, int y) const;

  void setStyle(int style);
  int style() const { return style_; }
  // Ignored unless above 0.
  void setMaxRows(int rows);
  int maxRows() const { return maxRows_; }
  int rows() const { return rows_; }
  // Not owned; null goes back to the shared font.
  void setFont(VFont* font);
  int rowHeight() const;
  // The height the rows of the last layout need.
  int barHeight() const { return rowHeight() * rows_; }
  bool isRaised() const { return raised_; }

  // The parent, whose methods take drops and whose resize handler runs
  // when the rows need another height; the bar's window stays where it is.
  void setParentWindow(VWindow* parent, const DropMethods& methods);
  VWindow* parentWindow() const { return parent_; }
  const DropMethods& dropMethods() const { return methods_; }

  TGraphicButton* current() const { return current_; }
  TGraphicButton* lastPressed() const { return lastPressed_; }
  const TBitMap* backBuffer() const { return backBuffer_.get(); }

  // The parent's methods.
  int canAcceptGraphic(TMoveableGraphic* graphic) override;
  void graphicDragOver(int x, int y) override;
  void graphicDragLeave() override;
  int dropGraphic(TMoveableGraphic* graphic, int x, int y) override;

  // The labels' font, shared by every toolbar.
  static VFont* sharedFont();

  void mouseDown(int x, int y) override;
  void mouseUp(int x, int y) override;
  void mouseMove(int x, int y) override;
  void mouseEnter(bool leftDown) override;
  void mouseExit() override;
  void paintArea(VPort& port, int x, int y, int width, int height) override;
  void resized(int width, int height) override;
  void scrolled(int position) override;

 private:
  void layout();
  void render();
  void drawButton(TGraphicButton* button);
  void pressAt(TGraphicButton* button, int x, int y);

  VOrdCollect* buttons_ = nullptr;
  std::unique_ptr<VOrdCollect> ownList_;
  int style_ = TGraphicButton::kPicturesAndLabels;
  int maxRows_ = 1;
  int rows_ = 1;
  bool raised_ = true;
  std::unique_ptr<TBitMap> backBuffer_;
  VFont* font_ = nullptr;
  TGraphicButton* current_ = nullptr;
  TGraphicButton* lastPressed_ = nullptr;
  bool layoutRunning_ = false;
  bool moved_ = false;
  bool mouseMoves_ = false;
  VWindow* parent_ = nullptr;
  DropMethods methods_;
};
