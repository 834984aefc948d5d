// The gallery: doors in rows of five on the floor, the directory or the
// bulletin board in the first place, the root's tree and water cooler,
// each door with its colour, count, picture and name sign.
#include "windows/topic/detail/cgvgalleryview.h"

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

// Lays out a topic's subtopics as doors in rows of five and paints them over strips of floor.
// loadItems makes the fixed picture first and then the doors, addItem places a bare door by its
// topic's position, and renderItem later gives it its two bitmaps. The base class owns the
// graphics; positions_ and paintList_ share plain pointers to them, the first for the doors in the
// grid, the second for drawing. Whatever changes the paint list has to end with fixedOnTop, so
// that the handle-less pictures stay behind the doors in the list.
constexpr std::int32_t kGalleryHelp = 3;
constexpr VColorRef kWhite = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(0x6E, 0x6E, 0x6E);
constexpr VColorRef kGrey = vRgb(192, 192, 192);

}  // namespace

// Names no floor bitmap, unlike the constructor below; paintScene therefore tests floor_ before it
// uses it.
CGVGalleryView::CGVGalleryView() = default;

CGVGalleryView::CGVGalleryView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height)
    : CGraphicView(frame, owner, x, y, width, height), floor_(std::make_unique<TBitMap>("floor")) {
  setStatusText(VString(resString(121)));
  setHelpContext(kGalleryHelp);
}

CGVGalleryView::~CGVGalleryView() = default;

// Cells count from 0 along each row: with five columns, cell 7 is the third place of the second
// row, so x is 2 * kCellWidth + kLeft and y is kRow + kTop.
void CGVGalleryView::cellOrigin(int p, int& x, int& y) {
  x = p % kColumns * kCellWidth + kLeft;
  y = p / kColumns * kRow + kTop;
}

// The order is used as the cell number directly, since cell 0 belongs to the fixed picture and the
// doors start at 1. A row counts as visible until its floor line has scrolled past the top edge; a
// row that only touches an edge does not count.
bool CGVGalleryView::isItemVisible(const Conference& topic) {
  int rowTop = topic.order / kColumns * kRow;
  return scroll_ < rowTop + kFloor && rowTop + kTop < scroll_ + clientHeight();
}

void CGVGalleryView::loadItems(bool render) {
  // Makes the picture of cell 0. It gets no handle, so dataObject gives null for it and arrange
  // leaves it where it is.
  auto fixed = [this](const char* picture, const char* selected, TMoveableGraphic::Method click, std::uint16_t help,
                      int x, int y) {
    auto g = std::make_unique<CTopicGraphic>(this, std::make_unique<TBitMap>(picture), nullptr,
                                             std::make_unique<TBitMap>(selected), 0, nullptr, click,
                                             VString(resString(help)), 1, true, nullptr);
    g->moveTo(x, y);
    special_ = adopt(std::move(g));
    select(special_);
  };
  if (owner().isRootTopic()) {
    fixed("directory", "seldirectory", std::bind_front(&CGraphicView::showTopicList, this), 129, 20, 20);
    update();
    reloadItems(render);
    struct Decoration {
      const char *picture, *mask;
      std::uint16_t help;
      int x, y;
    };
    for (Decoration d : {Decoration{"plantframe", "plantmask", 134, 421, 211},
                         Decoration{"bottleframe", "bottlemask", 135, 114, 234}}) {
      // Decorations have neither a click nor a drop method and never become special_ or enter
      // positions_, so they take no cell of the grid.
      auto g =
          std::make_unique<CTopicGraphic>(this, std::make_unique<TBitMap>(d.picture), std::make_unique<TBitMap>(d.mask),
                                          nullptr, 0, nullptr, nullptr, VString(resString(d.help)), 1, false, nullptr);
      g->moveTo(d.x, d.y);
      repaintGraphic(adopt(std::move(g)));
    }
  } else {
    fixed("convbulletin", "selconvbulletin", std::bind_front(&CGraphicView::restoreConversation, this), 131, 8, 20);
    repaintGraphic(special_);
    reloadItems(render);
  }
}

// The partition is stable, so each group keeps its own order: directory, door A, plant, door B
// becomes door A, door B, directory, plant.
void CGVGalleryView::fixedOnTop() {
  std::stable_partition(paintList_.begin(), paintList_.end(), [](CTopicGraphic* g) { return g->hasHandle; });
}

CTopicGraphic* CGVGalleryView::addItem(Conference& topic) {
  if (picturesOff()) return nullptr;
  auto door = std::make_unique<CTopicGraphic>(
      this, nullptr, nullptr, nullptr, 0, std::bind_front(&CGraphicView::dropItem, this),
      std::bind_front(&CGraphicView::openItem, this), VString(std::string(resString(339)) + " " + topic.name().str()),
      3, false, std::bind_front(&CGraphicView::pressItem, this));
  // The handle has to be set before fixedOnTop runs below, which would otherwise sort the door
  // among the fixed pictures.
  door->hasHandle = true;
  door->handle = topic.handle();
  // The frame is loaded here just for its size; the door has no bitmap of its own until renderItem
  // draws one.
  TBitMap frameBitmap("doorframe");
  int w = 88, h = 131;
  frameBitmap.getSize(w, h);
  door->resize(w, h);
  int x, y;
  cellOrigin(positionOf(topic), x, y);
  door->moveTo(x, y);
  // adopt takes over the ownership, so from here on the door is reached through the plain pointer.
  CTopicGraphic* raw = adopt(std::move(door));
  fixedOnTop();
  positions_.push_back(raw);
  return raw;
}

// Does nothing for a graphic without a handle or whose topic is not loaded. Both bitmaps are built
// completely before the graphic receives them.
void CGVGalleryView::renderItem(TMoveableGraphic* graphic) {
  auto* g = dynamic_cast<CTopicGraphic*>(graphic);
  Conference* topic = g && g->hasHandle ? frame().findLoadedConf(g->handle) : nullptr;
  if (!topic) return;
  std::unique_ptr<ConfData> record = frame().getConfUserRec(g->handle, true);
  TBitMap frameBitmap("doorframe"), mask("doormask");
  int w = 88, h = 131;
  frameBitmap.getSize(w, h);
  auto normal = std::make_unique<TBitMap>(w, h, false);
  {
    VPort port(normal.get());
    vFillBox(port, 0, 0, w, h, topicColour(*topic, record.get()));
    // The topic's colour is filled in first. ANDing the mask blackens the pixels where the mask is
    // black and keeps the colour where it is white; ORing the frame then puts its own colours into
    // the blackened pixels.
    port.rasterOp(R2_MASKPEN);
    port.copyBitmap(mask, 0, 0);
    port.rasterOp(R2_MERGEPEN);
    port.copyBitmap(frameBitmap, 0, 0);
    port.rasterOp(R2_COPYPEN);
  }
  if (topic->unreadCount > 0) {
    {
      VPort port(normal.get());
      vBevel(port, 20, 61, 47, 16, false, kWhite, kShadow, kGrey, 1);
    }
    std::string text = std::to_string(topic->unreadCount);
    if (topic->status & kConfHeld) text += std::string(" ") + resString(348);
    drawCount(*normal, text, 21, 63, 45, 12);
  }
  {
    VPort port(normal.get());
    topicPicture(*topic, record.get())->drawFitted(&port, 25, 81, 38, 38);
  }
  // The copy is taken with count and picture already drawn, so the two bitmaps differ just in the
  // sign. The cyan box has to come before the name, which it would cover; for a door 88 wide it is
  // 60 wide.
  auto selected = std::make_unique<TBitMap>();
  selected->copyFrom(normal.get());
  {
    VPort port(selected.get());
    vFillBox(port, 14, 14, w - 28, 42, vRgb(0, 255, 255));
  }
  drawTopicName(*selected, topic->name(), 14, 14, w - 28, 42);
  drawTopicName(*normal, topic->name(), 14, 14, w - 28, 42);
  g->setBitmap(std::move(normal));
  g->setSelectedBitmap(std::move(selected));
}

void CGVGalleryView::itemDropped(TMoveableGraphic* graphic) {
  auto* g = dynamic_cast<CTopicGraphic*>(graphic);
  if (g) {
    // Erasing before inserting keeps the graphic from being listed twice. The stable partition in
    // arrange then leaves a dropped door first in the list.
    std::erase(paintList_, g);
    paintList_.insert(paintList_.begin(), g);
  }
  arrange();
}

std::unique_ptr<TBitMap> CGVGalleryView::makeIcon() { return makeIconBitmap("olddoor2icon"); }

int CGVGalleryView::scrollRange() const { return sceneHeight(kRow); }

void CGVGalleryView::updateScrollRange() { setScrollRangeFor(kRow, 43); }

void CGVGalleryView::arrange() {
  // Starts at cell 1 because the directory or bulletin board holds cell 0.
  arrangeCells(1, &CGVGalleryView::cellOrigin);
  fixedOnTop();
}

void CGVGalleryView::paintScene(VPort& target, const VRectangle& area, bool erase, bool offset) {
  if (picturesOff()) return;
  // ox and oy are the scene point that falls on the port's origin. With scroll_ at 100 and an area
  // whose top is 150, the area is painted at y 50 in the view, or at 0 when offset is set.
  int ox = offset ? area.left() : 0, oy = offset ? area.top() : scroll_;
  if (erase) fillBackground(target, area.left() - ox, area.top() - oy, area.width(), area.height(), -ox, -oy);
  int fw = 636, fh = 36;
  if (floor_) floor_->getSize(fw, fh);
  int rows = (scroll_ + clientHeight()) / kRow + 1;
  // Rows count from 1 here. Rows scrolled off the top are skipped, and so are strips that begin at
  // or below the area's bottom.
  for (int i = 1; i <= rows; ++i) {
    int y = kFloor + kRow * (i - 1);
    if (scroll_ >= kRow * i || y >= area.bottom()) continue;
    if (!floor_) continue;
    // The strip is stretched to a wide window but never squeezed below its own width.
    int width = std::max(fw, clientWidth());
    target.stretchBitmap(*floor_, 0, 0, fw, fh, -ox, y - oy, width, fh, SRCCOPY);
  }
  // The doors come after the floor, which would otherwise be painted over them.
  drawGraphics(target, area, ox, oy, 114, 130);
}

V_REGISTER(CGVGalleryView, "CGVGalleryView", vCreate<CGVGalleryView>, &CGraphicView::classRecord());
