// CGraphicView: the upper part of a topic window, the topic's subtopics as
// pictures on a grid that the user clicks, drags and moves through with the
// arrow keys; it scrolls vertically, paints through an off-screen bitmap
// when asked and keeps the user's arrangement in the per-topic records.
// The panels and the gallery are its two styles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "foundation/twindow.h"
#include "frame/toolbar/tmoveablegraphic.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/kernel/vscrollview.h"
#include "windows/conversation/cdataview.h"

class CInfo;
class ConfData;
class Conference;
class CTopView;
class TBitMap;
class VIcon;

// The topic window as its picture part sees it.
class CPictureHost : public CTopicHost {
 public:
  virtual const ConfData* topicState() const = 0;
  virtual const CInfo* topicInfo() const = 0;
  virtual bool isRootTopic() const = 0;
};

// A picture of the view: a subtopic's, with the topic's handle, or a fixed
// or decorative one without.
class CTopicGraphic : public TMoveableGraphic {
 public:
  using TMoveableGraphic::TMoveableGraphic;
  // A subtopic dropped elsewhere (on the toolbar) is known by its handle.
  const VObject* dataObject() const override { return hasHandle ? &handle : nullptr; }
  bool hasHandle = false;
  CHandle handle;
};

class CGraphicView : public VScrollView, public TWindow {
  V_CLASS(CGraphicView);

  static constexpr VColorRef kDefaultColour = 0xFFC0C0C0;

  CGraphicView();
  CGraphicView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height);
  ~CGraphicView() override;

  // --- what each style fills in ------------------------------------------
  virtual bool isItemVisible(const Conference& topic) = 0;
  virtual void renderItem(TMoveableGraphic* graphic) = 0;
  virtual void itemDropped(TMoveableGraphic* graphic);
  virtual void loadItems(bool render) = 0;
  virtual CTopicGraphic* addItem(Conference& topic) = 0;
  virtual std::unique_ptr<TBitMap> makeIcon() = 0;
  virtual void updateScrollRange() {}
  virtual void savePositions();
  virtual void arrange() {}
  // Draws the scene in the area (view coordinates, unscrolled) into the
  // port, whose origin is the area's corner when `offset` is set.
  virtual void paintScene(VPort& target, const VRectangle& area, bool erase, bool offset) = 0;

  // --- operations -----------------------------------------------------------
  void rebuild();
  void reloadItems(bool render);
  int updateItem(Conference& topic);
  void removeItem(const Conference& topic);
  void clearSelection();
  bool setBuffered(bool on);
  void setScrollOffset(int y);
  bool scrollIntoView();
  void setBackgroundColour();
  // Click methods.
  void openItem(TMoveableGraphic* graphic);
  void showTopicList(TMoveableGraphic* graphic);
  void restoreConversation(TMoveableGraphic* graphic);
  void pressItem(TMoveableGraphic* graphic) { renderItem(graphic); }
  void dropItem(TMoveableGraphic* graphic) { itemDropped(graphic); }
  // The icon on the background, 4 pixels larger than an icon.
  std::unique_ptr<TBitMap> makeIconBitmap(const char* icon);

  // Keys and the mouse.
  bool keyDown(int key, std::string_view character) override;
  void defaultAction();
  void mouseDown(int x, int y, int keys) override;
  void mouseMove(int x, int y, int keys) override;
  void mouseUp(int x, int y, int keys) override;
  void mouseDoubleClick(int x, int y, int keys) override;
  void paintClient(int x, int y, int width, int height) override;
  void scrolled(Bar bar, int position) override;
  void resized(int width, int height) override;
  void focusGained() override;
  void focusLost() override;

  // --- state, for the topic window and tests -----------------------------
  bool picturesOff() const;
  const std::vector<CTopicGraphic*>& positions() const { return positions_; }
  const std::vector<CTopicGraphic*>& paintList() const { return paintList_; }
  CTopicGraphic* selected() const { return selected_; }
  void select(CTopicGraphic* graphic);
  CTopicGraphic* special() const { return special_; }
  int scrollOffset() const { return scroll_; }
  bool isBuffered() const { return buffered_; }
  bool isDragging() const { return dragging_; }
  VColorRef backgroundColour() const { return colour_; }
  const VBrush* backgroundBrush() const { return brush_.get(); }
  int highestPosition() const { return highest_; }
  CTopicGraphic* graphicOf(const CHandle& handle) const;
  CPictureHost& owner() const { return *owner_; }
  CTopView& frame() const { return *frame_; }

 protected:
  // The scene painted into a bitmap for a drag's uncovered area.
  void paintInto(TBitMap* into, const VRectangle& area, int flag);
  // A graphic of the style's making, listed for drawing.
  CTopicGraphic* adopt(std::unique_ptr<CTopicGraphic> graphic);
  void dropGraphic(CTopicGraphic* graphic);
  void repaintGraphic(const TMoveableGraphic* graphic);
  // Fills the area (port coordinates) with the background brush, its dots
  // fixed to the scene, whose corner is at originX, originY in the port.
  void fillBackground(VPort& port, int x, int y, int width, int height, int originX, int originY);
  // The graphics in reading order.
  std::vector<CTopicGraphic*> readingOrder() const;
  // A topic's grid position, numbered after the highest when it has none.
  int positionOf(Conference& topic);
  // The scene's height for rows of that height in five columns: whole rows
  // of the cells in use, the fixed picture's included (counting the
  // pictures alone leaves a last row out of reach), plus 0.8 of a row.
  int sceneHeight(int rowHeight) const;
  void setScrollRangeFor(int rowHeight, int step);
  // The positions list in reading order, moved into the cells from
  // `first` on.
  void arrangeCells(int first, void (*cellOrigin)(int cell, int& x, int& y));
  // Draws each graphic of the paint list that meets the area; one without
  // a bitmap yet counts as a box of the size.
  void drawGraphics(VPort& target, const VRectangle& area, int ox, int oy, int width, int height);

  std::int16_t highest_ = 0;
  bool buffered_ = false;
  bool selectionShown_ = false;
  CTopicGraphic* special_ = nullptr;
  VColorRef colour_ = kDefaultColour;
  // The topic colour as the screen paints it (dotted when it is none of
  // the screen's own colours).
  std::unique_ptr<VBrush> brush_;
  bool dragging_ = false;
  int scroll_ = 0;
  CTopicGraphic* selected_ = nullptr;
  std::vector<CTopicGraphic*> positions_;
  std::vector<CTopicGraphic*> paintList_;
  std::vector<std::unique_ptr<CTopicGraphic>> owned_;
  CTopView* frame_ = nullptr;
  CPictureHost* owner_ = nullptr;
  bool captured_ = false;
};
