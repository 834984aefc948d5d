// The picture view: the subtopic graphics and their grid positions, the
// selection and the arrow keys in reading order, the mouse and the drags,
// scrolling, and painting through an off-screen bitmap when asked.
#include "windows/topic/cgraphicview.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tapp.h"
#include "frame/window/ctopview.h"
#include "ole/toleapp.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vicon.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"

namespace {

// Shows topics as graphics on a scrolled grid. The graphics belong to owned_, while paintList_,
// positions_, selected_ and special_ only point into it, so removal goes through dropGraphic.
// Graphics and hit tests use scene coordinates, which differ from the window's by scroll_
// vertically. Reloading renumbers the visible child topics and makes their graphics anew, and
// savePositions writes the grid order to the user's records. Mouse and keys change the selection
// and ask for repaints, which end in paintClient; buffered_ must be set before a repaint that is
// to go through a bitmap.
constexpr int kMargin = 8;

// A rectangle's edge widened back to the 8-pixel pattern.
int widenBack(int value) { return 8 - (((value % 8) + 8) % 8); }

}  // namespace

CGraphicView::CGraphicView() = default;

CGraphicView::CGraphicView(CTopView& frame, CPictureHost& owner, int x, int y, int width, int height)
    : frame_(&frame), owner_(&owner) {
  create(owner.hostWindow(), x, y, width, height, kVerticalScrollBar);
  setBackgroundColour();
}

CGraphicView::~CGraphicView() {
  paintList_.clear();
  positions_.clear();
  owned_.clear();
  if (gApp) gApp->releaseCurrent(static_cast<VObject*>(this));
}

bool CGraphicView::picturesOff() const {
  return frame_ && frame_->userRecord() && frame_->userRecord()->getPicturesOff();
}

// The colour in the topic state wins, then the one in the topic's info, then the default.
void CGraphicView::setBackgroundColour() {
  std::uint32_t colour = kDefaultColour;
  const ConfData* state = owner_ ? owner_->topicState() : nullptr;
  const CInfo* info = owner_ ? owner_->topicInfo() : nullptr;
  if (state && state->colour != ConfData::kNoColour) colour = state->colour;
  else if (info) colour = info->colour;
  colour_ = colour & 0x00FFFFFF;
  brush_ = VBrush::screenBrush(colour_);
  setBackground(colour_);
}

// Takes ownership and adds the graphic to the painted ones, on top. positions_ is left alone, so a
// caller that wants it in the grid adds it there too.
CTopicGraphic* CGraphicView::adopt(std::unique_ptr<CTopicGraphic> graphic) {
  CTopicGraphic* raw = graphic.get();
  owned_.push_back(std::move(graphic));
  paintList_.push_back(raw);
  return raw;
}

// The view's own pointers to the graphic go first, since the last line destroys it; the caller's
// pointer is dead afterwards.
void CGraphicView::dropGraphic(CTopicGraphic* graphic) {
  std::erase(paintList_, graphic);
  std::erase(positions_, graphic);
  if (selected_ == graphic) selected_ = nullptr;
  if (special_ == graphic) special_ = nullptr;
  std::erase_if(owned_, [graphic](const auto& g) { return g.get() == graphic; });
}

CTopicGraphic* CGraphicView::graphicOf(const CHandle& handle) const {
  for (CTopicGraphic* g : positions_) {
    if (g->hasHandle && g->handle.isEqual(&handle)) return g;
  }
  return nullptr;
}

// A stored position outside 1 to 31999 is replaced by the next one after the highest and written
// into the topic: with highest_ at 4, order 0 becomes 5. A valid 9 is kept and raises highest_ to
// 9.
int CGraphicView::positionOf(Conference& topic) {
  int p = topic.order;
  if (p > 31999 || p < 1) {
    p = highest_ + 1;
    topic.order = static_cast<std::int16_t>(p);
  }
  highest_ = static_cast<std::int16_t>(std::max<int>(highest_, p));
  return p;
}

// Rows are rounded up and 0.8 of a row is added below: 11 positions and the special graphic make
// 12 cells, so (12 + 4) / 5 = 3 rows, and at 132 pixels a row the scene is 501 high. An empty view
// counts as one row.
int CGraphicView::sceneHeight(int rowHeight) const {
  constexpr int kColumns = 5;
  int cells = static_cast<int>(positions_.size()) + (special_ ? 1 : 0);
  int rows = std::max(1, (cells + kColumns - 1) / kColumns);
  return static_cast<int>((rows + 0.8) * rowHeight);
}

void CGraphicView::setScrollRangeFor(int rowHeight, int step) {
  setScrollRange(kVertical, 0, std::max(0, sceneHeight(rowHeight) - clientHeight()));
  setScrollSteps(kVertical, step, rowHeight);
}

// Sorts by where the graphics stand now, then moves each to its cell; numbering starts at first,
// which leaves lower cells free. The moves can change the order, so the paint list is sorted again
// at the end.
void CGraphicView::arrangeCells(int first, void (*cellOrigin)(int cell, int& x, int& y)) {
  std::stable_sort(positions_.begin(), positions_.end(),
                   [](CTopicGraphic* a, CTopicGraphic* b) { return a->comparePosition(b) < 0; });
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    int x, y;
    cellOrigin(first + static_cast<int>(i), x, y);
    positions_[i]->moveTo(x, y);
  }
  paintList_ = readingOrder();
}

void CGraphicView::drawGraphics(VPort& target, const VRectangle& area, int ox, int oy, int width, int height) {
  for (CTopicGraphic* g : paintList_) {
    // A graphic without a size yet is tested with the caller's fallback size, so it is not skipped
    // as empty.
    int w = g->width() > 0 ? g->width() : width, h = g->height() > 0 ? g->height() : height;
    if (g->left() + w <= area.left() || g->left() >= area.right() || g->top() + h <= area.top() ||
        g->top() >= area.bottom()) {
      continue;
    }
    g->draw(target.display(), ox, oy);
  }
}

void CGraphicView::rebuild() {
  setBackgroundColour();
  if (picturesOff()) {
    if (selected_) selected_->setSelected(false);
    selected_ = nullptr;
    update();
    return;
  }
  buffered_ = true;
  reloadItems(false);
}

void CGraphicView::reloadItems(bool render) {
  if (picturesOff()) return;
  // The handle is copied because the graphic that holds it is destroyed below; the selection is
  // found again by handle and lapses if the topic is no longer shown.
  CHandle remembered;
  bool hadSelection = selected_ && selected_->hasHandle;
  if (hadSelection) remembered = selected_->handle;
  for (CTopicGraphic* g : std::vector<CTopicGraphic*>(positions_)) dropGraphic(g);
  highest_ = 0;
  bool repainted = false;
  Conference* topic = owner_ ? owner_->hostConference() : nullptr;
  std::unique_ptr<VOrdCollect> children = frame_ && topic ? frame_->visibleChildren(topic) : nullptr;
  if (children) {
    std::vector<Conference*> sorted;
    for (std::size_t i = 0; i < children->count(); ++i) sorted.push_back(static_cast<Conference*>(children->at(i)));
    std::stable_sort(sorted.begin(), sorted.end(), [](Conference* a, Conference* b) { return a->order < b->order; });
    // Positions become dense: 1, 2, 3 ... in their stored order.
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i]->order = static_cast<std::int16_t>(i + 1);
    for (Conference* child : sorted) {
      CTopicGraphic* g = addItem(*child);
      if (g && render && isItemVisible(*child)) {
        renderItem(g);
        repaintGraphic(g);
        repainted = true;
      }
    }
  }
  updateScrollRange();
  if (!repainted) update();
  if (hadSelection) {
    if (CTopicGraphic* again = graphicOf(remembered)) {
      select(again);
      if (hasInputFocus()) repaintGraphic(again);
    }
  }
}

void CGraphicView::select(CTopicGraphic* graphic) {
  if (selected_ && selected_ != graphic) selected_->setSelected(false);
  selected_ = graphic;
  if (graphic) graphic->setSelected(true);
}

int CGraphicView::updateItem(Conference& topic) {
  CTopicGraphic* old = graphicOf(topic.handle());
  if (!old) return 0;
  bool wasSelected = old == selected_;
  int left = old->left(), top = old->top();
  dropGraphic(old);
  CTopicGraphic* made = addItem(topic);
  if (!made) return 0;
  // The new graphic goes near the old place before arranging, since a sort by position as in
  // arrangeCells would otherwise rank it by where addItem left it.
  made->moveTo(left - 1, top);
  if (wasSelected) select(made);
  arrange();
  renderItem(made);
  buffered_ = true;
  repaintGraphic(made);
  return 1;
}

void CGraphicView::removeItem(const Conference& topic) {
  if (CTopicGraphic* g = graphicOf(topic.handle())) dropGraphic(g);
  update();
}

// Only the look goes: selected_ is kept, and focusGained shows it again once selectionShown_ is
// false.
void CGraphicView::clearSelection() {
  if (!selected_ || !selectionShown_) return;
  selected_->setSelected(false);
  buffered_ = true;
  repaintGraphic(selected_);
  selectionShown_ = false;
}

bool CGraphicView::setBuffered(bool on) {
  bool old = buffered_;
  buffered_ = on;
  return old;
}

// Moves the scene but not the scroll bar; a caller that scrolls by itself sets the bar too, as
// scrollIntoView does.
void CGraphicView::setScrollOffset(int y) {
  y = std::max(0, y);
  if (y == scroll_) return;
  scroll_ = y;
  buffered_ = true;
  updateClient();
}

void CGraphicView::scrolled(Bar bar, int position) {
  if (bar == kVertical) setScrollOffset(position);
}

bool CGraphicView::scrollIntoView() {
  if (!selected_) return false;
  if (!selected_->bitmap()) renderItem(selected_);
  int h = clientHeight();
  int target = scroll_;
  // A graphic starting above the window is brought to 8 pixels below its top edge. One reaching
  // past the bottom is raised until 8 pixels remain under it: scroll_ 200, a window 300 high and a
  // graphic from 450 to 580 give 580 - 300 + 8 = 288. One too tall for that is aligned at its top
  // instead.
  if (selected_->top() < scroll_) {
    target = selected_->top() - kMargin;
  } else if (selected_->top() <= scroll_ + kMargin || selected_->bottom() <= scroll_ + h) {
    return false;
  } else if (selected_->height() + kMargin > h) {
    target = selected_->top() - kMargin;
  } else {
    target = selected_->bottom() - h + kMargin;
  }
  target = std::max(0, target);
  if (target == scroll_) return false;
  setScrollPosition(kVertical, target);
  setScrollOffset(target);
  return true;
}

void CGraphicView::itemDropped(TMoveableGraphic*) { arrange(); }

// Compared with the stored record, not with the topic's position: a
// rebuild renumbers the topics without storing, and a position that only
// the topic held would be lost with the next reading of the records.
void CGraphicView::savePositions() {
  if (!frame_) return;
  int i = 1;
  for (CTopicGraphic* g : positions_) {
    Conference* topic = g->hasHandle ? frame_->findLoadedConf(g->handle) : nullptr;
    if (topic) {
      std::unique_ptr<ConfData> record = frame_->getConfUserRec(g->handle, true);
      // A topic the user never joined may have no record yet; one that
      // could not be read is left alone.
      Server* server = frame_->server();
      if (!record && server && server->databaseStatus() == 0) record = std::make_unique<ConfData>(g->handle);
      // Only a changed position is written. The counter below advances even for a graphic without
      // a loaded topic, so the numbers are grid places.
      if (record && record->order != i) {
        record->order = static_cast<std::int16_t>(i);
        frame_->putConfUserRec(*record);
      }
      topic->order = static_cast<std::int16_t>(i);
    }
    ++i;
  }
}

// Sorted from the paint list, so graphics outside the grid are included and the arrow keys can
// reach them if they have a click action.
std::vector<CTopicGraphic*> CGraphicView::readingOrder() const {
  std::vector<CTopicGraphic*> order(paintList_);
  std::stable_sort(order.begin(), order.end(),
                   [](CTopicGraphic* a, CTopicGraphic* b) { return a->comparePosition(b) < 0; });
  return order;
}

void CGraphicView::openItem(TMoveableGraphic* graphic) {
  auto* g = dynamic_cast<CTopicGraphic*>(graphic);
  if (!g || !g->hasHandle || !frame_) return;
  if (Conference* topic = frame_->findLoadedConf(g->handle)) frame_->openTopic(topic, -1, false);
}

void CGraphicView::showTopicList(TMoveableGraphic*) {
  if (frame_) frame_->open();
}

void CGraphicView::restoreConversation(TMoveableGraphic*) {
  if (owner_) owner_->setLayout(CTopicHost::kBoth);
}

std::unique_ptr<TBitMap> CGraphicView::makeIconBitmap(const char* name) {
  constexpr int kIcon = 32;
  auto picture = std::make_unique<TBitMap>(kIcon + 4, kIcon + 4, false);
  VIcon icon;
  icon.loadPicture(name);
  VPort port(picture.get());
  fillBackground(port, 0, 0, kIcon + 4, kIcon + 4, 0, 0);
  icon.draw(port, 2, 2);
  return picture;
}

// Converts the scene position to the window's and adds 8 pixels all round; an unsized graphic
// counts as 114 by 130, which makes 130 by 146.
void CGraphicView::repaintGraphic(const TMoveableGraphic* graphic) {
  if (!graphic) return;
  int w = graphic->width() > 0 ? graphic->width() : 114, h = graphic->height() > 0 ? graphic->height() : 130;
  updateClient(graphic->left() - kMargin, graphic->top() - scroll_ - kMargin, w + 2 * kMargin, h + 2 * kMargin);
}

// ---- mouse and keys

void CGraphicView::mouseDown(int x, int y, int) {
  if (picturesOff()) return;
  int sy = y + scroll_;
  CTopicGraphic* hit = nullptr;
  // Searched from the end, since what is painted last lies on top.
  for (auto it = paintList_.rbegin(); it != paintList_.rend(); ++it) {
    if ((*it)->contains(x, sy)) {
      hit = *it;
      break;
    }
  }
  if (!hit) return;
  captured_ = true;
  if (hit != selected_) {
    if (selected_) {
      selected_->deselect();
      repaintGraphic(selected_);
    }
    selected_ = hit;
  }
  if (!hit->hasHandle) {
    std::erase(paintList_, hit);
    paintList_.push_back(hit);
  }
  hit->startDrag(x, sy);
  repaintGraphic(hit);
}

void CGraphicView::mouseMove(int x, int y, int) {
  if (picturesOff() || !selected_ || !captured_) return;
  if (!dragging_) {
    if (frame_) frame_->pauseTimer();
    dragging_ = true;
  }
  // The origin is where the window's corner lies on the scene.
  selected_->dragTo(x, y, 0, scroll_, std::bind_front(&CGraphicView::paintInto, this));
}

void CGraphicView::mouseUp(int x, int y, int) {
  if (picturesOff()) return;
  if (selected_ && captured_) selected_->endDrag(x, y);
  if (dragging_) {
    // Cleared before the repaint is asked for, because paintClient returns early while a drag is
    // on.
    dragging_ = false;
    buffered_ = true;
    updateClient();
    if (frame_) frame_->resumeTimer();
  }
  captured_ = false;
}

void CGraphicView::mouseDoubleClick(int x, int y, int) {
  if (picturesOff()) return;
  int sy = y + scroll_;
  // It is enough that some graphic is hit: the press before the double click has already selected
  // the topmost one.
  for (CTopicGraphic* g : paintList_) {
    if (g->contains(x, sy)) {
      if (selected_) selected_->click();
      return;
    }
  }
}

void CGraphicView::defaultAction() {
  if (selected_ && selected_->hasClickAction()) selected_->click();
  else MessageBeep(0);
}

bool CGraphicView::keyDown(int key, std::string_view) {
  // These keys are passed on before the beep for unusable keys below.
  switch (key & 0xFFF) {
    case 16:
    case 17:
    case 18:
    case 20:
    case 144:
      return false;
    default:
      break;
  }
  if (key == VK_RETURN) {
    defaultAction();
    return true;
  }
  if (picturesOff()) return false;
  std::vector<CTopicGraphic*> order = readingOrder();
  // Graphics that cannot be clicked are no targets, but the selected one stays as the starting
  // point.
  std::erase_if(order, [this](CTopicGraphic* g) { return !g->hasClickAction() && g != selected_; });
  auto at = std::find(order.begin(), order.end(), selected_);
  CTopicGraphic* found = nullptr;
  if (selected_ && at != order.end()) {
    std::ptrdiff_t i = at - order.begin();
    auto distance = [this](CTopicGraphic* g) { return std::abs(g->left() - selected_->left()); };
    switch (key) {
      case VK_LEFT:
        if (i > 0) found = order[static_cast<std::size_t>(i - 1)];
        break;
      case VK_RIGHT:
        if (i + 1 < static_cast<std::ptrdiff_t>(order.size())) found = order[static_cast<std::size_t>(i + 1)];
        break;
      case VK_UP:
        // The walk goes backwards from the selection. The first clickable graphic wholly above it
        // fixes the row; then the walk moves left while the distance shrinks. With the selection
        // at left 240 and a row at 480, 360, 240 and 120, the distances are 240, 120, 0 and 120,
        // so it stops at 240.
        for (std::ptrdiff_t j = i - 1; j >= 0; --j) {
          CTopicGraphic* g = order[static_cast<std::size_t>(j)];
          if (!found) {
            if (g->bottom() < selected_->top() && g->hasClickAction()) found = g;
            continue;
          }
          if (g->bottom() < found->top() || distance(g) >= distance(found)) break;
          if (g->hasClickAction()) found = g;
        }
        break;
      case VK_DOWN:
        // The mirror of the case above: the first graphic wholly below comes from the left end of
        // its row, and the walk goes right until the distance stops shrinking.
        for (std::size_t j = static_cast<std::size_t>(i) + 1; j < order.size(); ++j) {
          CTopicGraphic* g = order[j];
          if (!found) {
            if (g->top() > selected_->bottom() && g->hasClickAction()) found = g;
            continue;
          }
          if (g->top() > found->bottom() || distance(g) >= distance(found)) break;
          if (g->hasClickAction()) found = g;
        }
        break;
      default:
        break;
    }
  }
  // Also reached with nothing selected or a key that is no arrow; the key counts as handled. Past
  // this point selected_ is not null, as found is set only beside a selection.
  if (!found) {
    MessageBeep(0);
    return true;
  }
  selected_->deselect();
  repaintGraphic(selected_);
  selected_ = found;
  found->select();
  if (scrollIntoView()) {
    buffered_ = true;
    updateClient();
  } else {
    repaintGraphic(found);
  }
  return true;
}

// ---- painting

// The port's brush origin is a point of the surface drawn on, so the
// scene's own corner serves: the dots stay where they are on the scene as
// it scrolls, and a bitmap of part of it matches the window it is copied to.
void CGraphicView::fillBackground(VPort& port, int x, int y, int width, int height, int originX, int originY) {
  if (!brush_ || width <= 0 || height <= 0) return;
  VBrush* previous = port.brush(brush_.get());
  // The second remainder keeps the origin in 0 to 7 for negative values such as -scroll_: -3 gives
  // 5.
  port.brushOrigin(((originX % 8) + 8) % 8, ((originY % 8) + 8) % 8);
  port.fillRect(x, y, width, height);
  port.brush(previous);
}

void CGraphicView::paintInto(TBitMap* into, const VRectangle& area, int) {
  if (!into) return;
  // The drag names the area in the window; the scene lies scrolled below it.
  VRectangle scene(area.left(), area.top() + scroll_, area.right(), area.bottom() + scroll_);
  VPort port(into);
  paintScene(port, scene, true, true);
}

void CGraphicView::paintClient(int x, int y, int width, int height) {
  VPort window(clientDisplay());
  if (picturesOff()) {
    fillBackground(window, x, y, width, height, 0, -scroll_);
    return;
  }
  // During a drag dragTo is given paintInto for its drawing, so ordinary painting keeps out of the
  // way.
  if (dragging_) return;
  int dx = widenBack(x), dy = widenBack(y);
  VRectangle area(x - dx, y - dy + scroll_, x + width, y + height + scroll_);
  if (buffered_) {
    TBitMap buffer(area.width(), area.height(), false);
    {
      // The inner block ends the port before the bitmap is copied.
      VPort port(&buffer);
      paintScene(port, area, true, true);
    }
    window.copyBitmap(buffer, area.left(), area.top() - scroll_);
  } else {
    paintScene(window, area, true, false);
  }
  // The request holds for one paint; later ones go straight to the window unless it is set again.
  buffered_ = false;
}

void CGraphicView::resized(int width, int height) {
  VScrollView::resized(width, height);
  if (!picturesOff()) updateScrollRange();
}

// ---- focus

void CGraphicView::focusGained() {
  if (owner_) {
    owner_->setFocusChild(this);
    owner_->childGotFocus(this);
  }
  TWindow::activate();
  if (gApp) gApp->setActiveItem(static_cast<VObject*>(this));
  // An object active in place in a comment loses its menus and UI here.
  if (gOleApp) {
    gOleApp->SetMenu(nullptr, nullptr, nullptr);
    gOleApp->setObjectUIActive(false);
  }
  // A selection whose look clearSelection removed is repainted here; otherwise no repaint is asked
  // for.
  if (!picturesOff() && selected_) {
    selected_->select();
    if (!selectionShown_) {
      buffered_ = true;
      repaintGraphic(selected_);
      selectionShown_ = true;
    }
  }
}

void CGraphicView::focusLost() {
  if (selected_) selected_->deactivate();
  TWindow::deactivate();
  if (owner_) owner_->childLostFocus(this);
}

V_REGISTER(CGraphicView, "CGraphicView", nullptr, &TWindow::classRecord(), &VScrollView::classRecord());
