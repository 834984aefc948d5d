// CGVPanelView: the panels style of a topic window's picture part — each
// subtopic a 106 x 106 panel in five columns with its picture, name and
// count of new comments; in every topic but the root a fixed conversation
// panel in the first cell gives the conversation back its place.
#pragma once

#include "windows/topic/cgraphicview.h"

class CGVPanelView : public CGraphicView {
  V_CLASS(CGVPanelView);

  enum : int { kCell = 114, kPanel = 106, kColumns = 5, kMargin = 8 };

  CGVPanelView();
  CGVPanelView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height);
  ~CGVPanelView() override;

  // The left top of grid cell k.
  static void cellOrigin(int k, int& x, int& y);
  // The cell of a grid position in this window.
  int cellOf(int position) const;

  bool isItemVisible(const Conference& topic) override;
  void renderItem(TMoveableGraphic* graphic) override;
  void loadItems(bool render) override;
  CTopicGraphic* addItem(Conference& topic) override;
  std::unique_ptr<TBitMap> makeIcon() override;
  void updateScrollRange() override;
  void arrange() override;
  void paintScene(VPort& target, const VRectangle& area, bool erase, bool offset) override;
  // The scroll range's top: rows + 0.8 cells.
  int scrollRange() const;
};
