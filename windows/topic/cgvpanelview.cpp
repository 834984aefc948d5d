// The panels: the grid of five columns, the conversation panel, each
// subtopic's panel with its picture, name corner and count, the scroll
// range and the scene.
#include "windows/topic/detail/cgvpanelview.h"

#include <algorithm>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "windows/topic/detail/topicpictures.h"

namespace {

// Shows the subtopics as square panels in five columns, with a fixed conversation panel in the
// first cell of every topic but the root. A topic's stored position is turned into a cell by
// cellOf, which all placing and visibility tests go through, while arrange applies the same shift
// by its starting cell. addItem makes an empty panel of fixed size, and renderItem draws its
// normal and selected bitmaps from the topic and the user's record.
constexpr std::int32_t kPanelHelp = 3;

}  // namespace

CGVPanelView::CGVPanelView() = default;

CGVPanelView::CGVPanelView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height)
    : CGraphicView(frame, owner, x, y, width, height) {
  setStatusText(VString(resString(121)));
  setHelpContext(kPanelHelp);
}

CGVPanelView::~CGVPanelView() = default;

// Takes a cell, not a topic's position; callers convert with cellOf first.
void CGVPanelView::cellOrigin(int k, int& x, int& y) {
  x = k % kColumns * kCell + kMargin;
  y = k / kColumns * kCell + kMargin;
}

// Positions start at 1. The root has no conversation panel, so its position 6 is cell 5, the start
// of the second row; elsewhere position 6 stays cell 6, one place further right.
int CGVPanelView::cellOf(int position) const { return owner().isRootTopic() ? position - 1 : position; }

bool CGVPanelView::isItemVisible(const Conference& topic) {
  int rowTop = cellOf(topic.order) / kColumns * kCell;
  // The bottom edge is tested against the whole cell, the top edge against the panel's own top
  // below the margin.
  return scroll_ < rowTop + kCell && rowTop + kMargin < scroll_ + clientHeight();
}

void CGVPanelView::loadItems(bool render) {
  if (!owner().isRootTopic()) {
    auto panel = std::make_unique<CTopicGraphic>(
        this, std::make_unique<TBitMap>("panelconv"), nullptr, std::make_unique<TBitMap>("selpanelconv"), 0, nullptr,
        std::bind_front(&CGraphicView::restoreConversation, this), VString(resString(131)), 1, true, nullptr);
    panel->moveTo(8, 20);
    special_ = adopt(std::move(panel));
    select(special_);
    repaintGraphic(special_);
  }
  reloadItems(render);
  // The root has no fixed panel to select, so its first subtopic is selected instead; with no
  // subtopics nothing is. This has to follow reloadItems, which fills positions_.
  if (!special_ && !positions_.empty()) {
    select(positions_.front());
    repaintGraphic(positions_.front());
  }
}

CTopicGraphic* CGVPanelView::addItem(Conference& topic) {
  auto panel = std::make_unique<CTopicGraphic>(
      this, nullptr, nullptr, nullptr, 0, std::bind_front(&CGraphicView::dropItem, this),
      std::bind_front(&CGraphicView::openItem, this), VString(std::string(resString(339)) + " " + topic.name().str()),
      3, false, std::bind_front(&CGraphicView::pressItem, this));
  panel->hasHandle = true;
  panel->handle = topic.handle();
  // The size is set at once so that the panel takes up its place before renderItem has given it a
  // bitmap.
  panel->resize(kPanel, kPanel);
  int x, y;
  cellOrigin(cellOf(positionOf(topic)), x, y);
  panel->moveTo(x, y);
  CTopicGraphic* raw = adopt(std::move(panel));
  positions_.push_back(raw);
  return raw;
}

// Leaves the graphic as it is when it has no handle or its topic is not loaded.
void CGVPanelView::renderItem(TMoveableGraphic* graphic) {
  auto* g = dynamic_cast<CTopicGraphic*>(graphic);
  Conference* topic = g && g->hasHandle ? frame().findLoadedConf(g->handle) : nullptr;
  if (!topic) return;
  std::unique_ptr<ConfData> record = frame().getConfUserRec(g->handle, true);
  auto normal = std::make_unique<TBitMap>(kPanel, kPanel, false);
  {
    VPort port(normal.get());
    TBitMap map("panelmap");
    port.copyBitmap(map, 0, 0);
    topicPicture(*topic, record.get())->drawFitted(&port, 34, 60, 38, 38);
  }
  // The count appears for joined topics with something unread. One unread comment takes string
  // 323, while 5 in a held topic give "5 ", string 324, a comma and string 347.
  if ((topic->status & kConfJoined) && topic->unreadCount > 0) {
    int n = topic->unreadCount;
    std::string text = std::to_string(n) + " " + resString(n == 1 ? 323 : 324);
    if (topic->status & kConfHeld) text += std::string(", ") + resString(347);
    drawCount(*normal, text, 2, 45, 102, 15);
  }
  // Copied before the corner and the name are drawn: the cyan box covers the area of both, so they
  // are painted afterwards on each bitmap.
  auto selected = std::make_unique<TBitMap>();
  selected->copyFrom(normal.get());
  {
    VPort port(selected.get());
    vFillBox(port, 8, 8, 90, 34, vRgb(0, 255, 255));
  }
  VColorRef colour = topicColour(*topic, record.get());
  // Plain pointers serve for the loop; the bitmaps change owner only after it, in setBitmap and
  // setSelectedBitmap.
  for (TBitMap* b : {selected.get(), normal.get()}) {
    {
      VPort port(b);
      // One painter for the corner's many strokes, not one each.
      port.open();
      // The name corner: a triangle in the topic's colour, outlined.
      for (int r = 0; r <= 17; ++r) vFillBox(port, 8, 8 + r, 18 - r, 1, colour);
      VPen black(vRgb(0, 0, 0));
      port.pen(&black);
      port.line(8, 8, 8, 25);
      port.line(8, 25, 25, 8);
      port.line(25, 8, 8, 8);
      // The pen is declared after the port and so destroyed before it; taking it out here keeps
      // the port from holding a pointer to a dead pen.
      port.pen(nullptr);
    }
    drawTopicName(*b, topic->name(), 10, 10, 86, 30);
  }
  g->setBitmap(std::move(normal));
  g->setSelectedBitmap(std::move(selected));
}

std::unique_ptr<TBitMap> CGVPanelView::makeIcon() { return makeIconBitmap("logo1icon"); }

int CGVPanelView::scrollRange() const { return sceneHeight(kCell); }

void CGVPanelView::updateScrollRange() { setScrollRangeFor(kCell, 28); }

// The root's panels fill the grid from cell 0; elsewhere cell 0 is left to the conversation panel,
// in step with cellOf.
void CGVPanelView::arrange() { arrangeCells(owner().isRootTopic() ? 0 : 1, &CGVPanelView::cellOrigin); }

void CGVPanelView::paintScene(VPort& target, const VRectangle& area, bool erase, bool offset) {
  if (picturesOff()) return;
  // The scene point at the port's origin: the area's corner for an off-screen bitmap, otherwise
  // the scrolled top of the view. Passing it negated to fillBackground keeps the dots in line with
  // the scene.
  int ox = offset ? area.left() : 0, oy = offset ? area.top() : scroll_;
  if (erase) fillBackground(target, area.left() - ox, area.top() - oy, area.width(), area.height(), -ox, -oy);
  drawGraphics(target, area, ox, oy, kPanel, kPanel);
}

V_REGISTER(CGVPanelView, "CGVPanelView", vCreate<CGVPanelView>, &CGraphicView::classRecord());
