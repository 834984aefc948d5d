// CGVGalleryView: the gallery style of a topic window's picture part —
// each subtopic a door in the topic's colour, in rows of five on a floor,
// with its picture, name sign and count; the first place holds the
// directory (root topic) or the bulletin board that brings the
// conversation back, and the root topic's gallery a tree and a water
// cooler that can be moved about.
#pragma once

#include <memory>

#include "windows/topic/cgraphicview.h"

class CGVGalleryView : public CGraphicView {
  V_CLASS(CGVGalleryView);

  enum : int { kCellWidth = 114, kRow = 174, kColumns = 5, kLeft = 30, kTop = 8, kFloor = 138 };

  CGVGalleryView();
  CGVGalleryView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height);
  ~CGVGalleryView() override;

  static void cellOrigin(int p, int& x, int& y);

  bool isItemVisible(const Conference& topic) override;
  void renderItem(TMoveableGraphic* graphic) override;
  void itemDropped(TMoveableGraphic* graphic) override;
  void loadItems(bool render) override;
  CTopicGraphic* addItem(Conference& topic) override;
  std::unique_ptr<TBitMap> makeIcon() override;
  void updateScrollRange() override;
  void arrange() override;
  void paintScene(VPort& target, const VRectangle& area, bool erase, bool offset) override;
  int scrollRange() const;

 private:
  // Graphics without a handle go behind all others in the paint list.
  void fixedOnTop();
  std::unique_ptr<TBitMap> floor_;
};
