// TMoveableGraphic: a picture inside another window (a toolbar, a picture
// view) that the mouse selects, clicks and drags, giving drop feedback over
// the windows that take dropped pictures; TGraphicDropTarget: what such a
// window offers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "foundation/twindow.h"
#include "platform/views/drag/vrectangle.h"
#include "platform/views/drag/vwindowdisplay.h"

class TMoveableGraphic;
class VDisplay;
class VWindow;

// A window that dragged graphics can be dropped on. The toolbar is one; the
// comment editor, a class of a higher layer, is the other. Points are in
// the target's client coordinates.
class TGraphicDropTarget {
 public:
  virtual ~TGraphicDropTarget();
  // Non-zero when the target would take the graphic.
  virtual int canAcceptGraphic(TMoveableGraphic* graphic) = 0;
  virtual void graphicDragOver(int x, int y) = 0;
  // The drag went elsewhere.
  virtual void graphicDragLeave() = 0;
  virtual int dropGraphic(TMoveableGraphic* graphic, int x, int y) = 0;
};

class TMoveableGraphic : public VRectangle, public TWindow {
  V_CLASS(TMoveableGraphic);

  // What the graphic tells its client (a member of the client's bound with
  // std::bind_front), taking the graphic; may be empty.
  using Method = std::function<void(TMoveableGraphic* graphic)>;
  // What paints the scene under the area (home window coordinates) into the
  // picture: a member of the client's bound with std::bind_front; may be
  // empty.
  using RedrawMethod = std::function<void(TBitMap* into, const VRectangle& area, int flag)>;

  enum Flag : std::uint16_t {
    kFixed = 0x001,     // never dragged
    kVisible = 0x002,   // drawn
    kSelected = 0x004,  // chosen by a press
    kOutline = 0x008,   // drawn as a dashed outline while the drag saves the background
    kPressed = 0x100,   // a push button held down
    kDragging = 0x800,
  };

  TMoveableGraphic();
  // Takes the pictures; the rectangle takes the bitmap's size.
  TMoveableGraphic(VObject* client, std::unique_ptr<TBitMap> bitmap, std::unique_ptr<TBitMap> mask,
                   std::unique_ptr<TBitMap> selectedBitmap, std::int32_t data, Method drop, Method click,
                   const VString& statusText, std::int32_t helpContext, bool fixed, Method draw);
  // Copies the texts, client, data, flags and methods and clones the
  // pictures; the rectangle starts empty and no drag carries over.
  TMoveableGraphic(const TMoveableGraphic& other);
  TMoveableGraphic& operator=(const TMoveableGraphic&) = delete;
  ~TMoveableGraphic() override;

  // Puts the top-left corner at x, y; the size stays.
  void moveTo(int x, int y);
  // Draws into the display at the rectangle less the origin.
  virtual void draw(VDisplay* display, int originX, int originY);
  // Shows the status text and makes the help context current; selected.
  void select();
  void deselect();
  // Selects and keeps the grab offset and the start position.
  void startDrag(int x, int y);
  // One step of a drag, x, y the mouse in the home window.
  void dragTo(int x, int y, int originX, int originY, const RedrawMethod& redraw);
  // Ends a drag: the drop on the window under the point, then the client's
  // drop method. Nothing when no drag runs.
  void endDrag(int x, int y);
  // The click method, when there is one.
  void click();
  // The drop protocol; x, y in the from window's client coordinates.
  void dragFeedback(VWindow* from, VWindow* under, int x, int y);
  int dropOn(VWindow* from, VWindow* under, int x, int y);

  // Takes the bitmap; the rectangle takes its size (1 × 1 without one).
  void setBitmap(std::unique_ptr<TBitMap> bitmap);
  TBitMap* bitmap() const { return bitmap_.get(); }
  void setMask(std::unique_ptr<TBitMap> mask) { mask_ = std::move(mask); }
  TBitMap* mask() const { return mask_.get(); }
  // Takes the picture shown while selected; the rectangle stays.
  void setSelectedBitmap(std::unique_ptr<TBitMap> bitmap) { selectedBitmap_ = std::move(bitmap); }
  TBitMap* selectedBitmap() const { return selectedBitmap_.get(); }

  void setData(std::int32_t value) { data_ = value; }
  std::int32_t data() const { return data_; }
  // The object the graphic stands for where it is dropped (a topic's
  // handle), or null.
  virtual const VObject* dataObject() const { return nullptr; }
  void setClient(VObject* client) { client_ = client; }
  VObject* client() const { return client_; }
  void setMethods(Method drop, Method click, Method draw);
  void setVisible(bool on) { setFlag(kVisible, on); }
  void setFixed(bool on) { setFlag(kFixed, on); }
  void setSelected(bool on) { setFlag(kSelected, on); }
  void setFlag(std::uint16_t flag, bool on) {
    flags_ = static_cast<std::uint16_t>(on ? flags_ | flag : flags_ & ~flag);
  }
  std::uint16_t flags() const { return flags_; }
  bool hasFlag(std::uint16_t flag) const { return (flags_ & flag) != 0; }
  bool isVisible() const { return hasFlag(kVisible); }
  bool isFixed() const { return hasFlag(kFixed); }
  bool isSelected() const { return hasFlag(kSelected); }
  bool isDragging() const { return hasFlag(kDragging); }
  bool hasClickAction() const { return clickMethod_ != nullptr; }

  int grabX() const { return grabX_; }
  int grabY() const { return grabY_; }
  int startX() const { return startX_; }
  int startY() const { return startY_; }
  VWindow* dropTarget() const { return dropTarget_; }
  const TBitMap* dragImage() const { return dragImage_.get(); }

  // The reading order: 1 when the other lies wholly above or is no
  // graphic; in one row 1 when this one is further right, 0 for equal
  // lefts; -1 otherwise.
  int comparePosition(const VObject* other) const;
  int compare(const VObject* other) const override { return comparePosition(other); }
  // A graphic is itself only.
  bool isEqual(const VObject* other) const override { return other == this; }

  // The window the client is: where a drag runs.
  VWindow* homeWindow() const;
  // The program's window under a point of the window's client area.
  static VWindow* windowUnder(VWindow* from, int x, int y);

 protected:
  // Calls a copy: the action may delete the graphic, and its own function
  // with it.
  void callClient(Method m) {
    if (m) m(this);
  }

 private:
  VObject* client_ = nullptr;
  std::unique_ptr<TBitMap> bitmap_, mask_, selectedBitmap_;
  std::unique_ptr<TBitMap> dragImage_;
  std::unique_ptr<VWindowDisplay> homeDisplay_;
  std::int32_t data_ = 0;
  std::uint16_t flags_ = kVisible;
  std::int16_t grabX_ = 0, grabY_ = 0;
  std::int16_t startX_ = 0, startY_ = 0;
  VWindow* dropTarget_ = nullptr;
  Method drawMethod_;
  Method dropMethod_;
  Method clickMethod_;
};
