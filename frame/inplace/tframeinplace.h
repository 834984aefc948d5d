// The frame's side of objects active in place inside a comment: whether an
// object's UI is active, the border space it asked for around the topic
// windows, the title it set, the item (the current editor) that has the
// object, and the frame's activation passed on to the OLE layer. It works
// on the frame it belongs to.
#pragma once

#include "foundation/tapp.h"
#include "platform/views/core/vstring.h"

class CTopView;
class OleSharedMenu;

class TFrameInPlace {
 public:
  explicit TFrameInPlace(CTopView& frame) : frame_(frame) {}

  void activateApp(bool active);
  void setActiveItem(void* item);
  // The rectangle inside the object's tools, in the border's coordinates.
  void setBorderSpace(const TBorderWidths* area);
  // Places the topic windows inside the border space of a frame of that
  // size.
  void placeClient(int width, int height);
  void getBorder(TRect& rectangle) const;
  void setObjectUIActive(bool active, bool layOut);
  // Null clears the title, and the frame's own caption shows again.
  void setTitle(const VString* text);
  // An object's shared menus in the menu bar; null: the frame's own.
  void showSharedMenu(const OleSharedMenu* menu);

  bool isActive() const { return active_; }
  // Whether an object's activation lays the frame out now (the OLE layer
  // is not told of that resize).
  bool isLayingOut() const { return layingOut_; }
  const TBorderWidths& borderSpace() const { return border_; }
  const VString& title() const { return title_; }

 private:
  CTopView& frame_;
  bool active_ = false;
  bool layingOut_ = false;
  TBorderWidths border_;
  VString title_;
};
