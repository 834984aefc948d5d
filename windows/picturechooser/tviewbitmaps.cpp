// The thumbnail grid of the picture chooser.
#include "windows/picturechooser/detail/tviewbitmaps.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/core/vpathstring.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vport.h"

namespace {

// Lists the matching files of a directory and draws a window of them as thumbnails, starting at
// first_. setPattern() splits the pattern and scan() fills names_, with an empty slot in pictures_
// for each name; the two vectors must stay the same length. Pictures are loaded only when painting
// needs them, and a file that proves to be no picture is dropped then, so count() can shrink
// during a paint. Scrolling, keys and the mouse change first_ or selected_ and ask for a new
// paint.
constexpr VColorRef kFace = vRgb(192, 192, 192);
constexpr VColorRef kWhite = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(128, 128, 128);
constexpr VColorRef kBlack = vRgb(0, 0, 0);
// The caption strip starts 6 pixels below the picture and is 18 high, so a vertical gap has to
// leave at least 24 pixels for it.
constexpr int kCaptionGap = 6;
constexpr int kCaptionHeight = 18;

// The name as it fits in the width: whole, else cut with "..." so that it
// never runs into the next cell's caption.
std::string fitted(const VPort& port, const std::string& name, int width) {
  int tw = 0, th = 0;
  port.textExtent(name, tw, th);
  if (tw <= width) return name;
  // Drops one byte at a time from the end, measuring the rest together with its dots, until it
  // fits.
  for (std::size_t keep = name.size() - 1; keep > 0; --keep) {
    // Never cut inside a character of a UTF-8 name.
    if ((static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) continue;
    std::string cut = name.substr(0, keep) + "...";
    port.textExtent(cut, tw, th);
    if (tw <= width) return cut;
  }
  // Not even one character with the dots fits, so no caption is drawn.
  return {};
}

}  // namespace

V_REGISTER(TViewBitMaps, "TViewBitMaps", nullptr, &VScrollView::classRecord());

TViewBitMaps::TViewBitMaps(const VFrame& frame, VWindow* parent, int width, int height, int horizontalGap,
                           int verticalGap, int rows, int columns, bool captions, const std::string& pattern)
    : width_(width),
      height_(height),
      hGap_(horizontalGap),
      vGap_(verticalGap),
      rows_(std::max(1, rows)),
      columns_(std::max(1, columns)),
      captions_(captions),
      batch_(std::max(kMinimumBatch, rows_ * columns_)) {
  // The window and its scroll bar must exist before setPattern(), whose scan sets the bar's range
  // and position.
  create(parent, frame.x, frame.y, frame.width, frame.height, rows_ == 1 ? kHorizontalScrollBar : kVerticalScrollBar);
  setPattern(pattern);
}

TViewBitMaps::~TViewBitMaps() = default;

std::string TViewBitMaps::pattern() const { return VPathString(directory_).join(namePattern_); }

void TViewBitMaps::setPattern(const std::string& pattern) {
  VPathString path(pattern.empty() ? std::string("*.bmp") : pattern);
  // Made absolute before it is split, so directory_ does not depend on the current directory from
  // here on.
  path.makeAbsolute();
  directory_ = path.directory();
  if (directory_.empty()) directory_ = "/";
  namePattern_ = path.fileName();
  if (namePattern_.empty()) namePattern_ = "*.bmp";
  scan();
}

void TViewBitMaps::scan() {
  names_.clear();
  pictures_.clear();
  selected_ = first_ = loaded_ = 0;
  std::error_code error;
  // A directory that cannot be opened gives an empty range here, and so an empty grid.
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    std::error_code kind;
    if (!entry.is_regular_file(kind)) continue;
    std::string name = entry.path().filename().string();
    // Picture files came from machines whose names had no case.
    if (fnmatch(namePattern_.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names_.push_back(std::move(name));
  }
  // The order is by byte value, so "Z.bmp" comes before "a.bmp".
  std::sort(names_.begin(), names_.end());
  pictures_.resize(names_.size());
  if (bar() == kHorizontal) {
    setScrollRange(kHorizontal, 0, std::max(0, count() - 1));
    setScrollSteps(kHorizontal, 1, columns_);
  } else {
    setScrollRange(kVertical, 0, lastFirst());
    // One step moves by a whole row and a page by all the cells shown, since the positions count
    // files and not rows.
    setScrollSteps(kVertical, columns_, cellsShown());
  }
  setScrollPosition(bar(), 0);
  first_ = 0;
  updateClient();
}

// The largest first_ that still fills the grid: 10 files in 2 rows of 4 give 2, showing files 2 to
// 9. With fewer files than cells it is 0.
int TViewBitMaps::lastFirst() const { return std::max(0, count() - cellsShown()); }

std::string TViewBitMaps::selection() const {
  if (selected_ < 0 || selected_ >= count()) return {};
  return names_[static_cast<std::size_t>(selected_)];
}

std::string TViewBitMaps::selectedPath() const {
  std::string name = selection();
  return name.empty() ? name : VPathString(directory_).join(name);
}

// Entries below loaded_ have their picture; those from loaded_ on have not been tried. A failed
// file is erased at loaded_, which does not advance, so the next name slides into that place and
// is tried in turn. With 10 files and 8 cells, one failure brings in the ninth name to fill the
// grid.
void TViewBitMaps::loadVisible() {
  int needed = std::min(count(), first_ + cellsShown());
  while (loaded_ < needed) {
    int stop = std::min(needed, loaded_ + batch_);
    while (loaded_ < stop) {
      auto at = static_cast<std::size_t>(loaded_);
      auto picture = std::make_unique<TBitMap>();
      int w = 0, h = 0;
      if (picture->loadFile(VPathString(directory_).join(names_[at]))) picture->getSize(w, h);
      // Both sizes start at 0 and stay so when the load fails, so this one test covers a failed
      // load and an empty picture.
      if (w > 0 && h > 0) {
        pictures_[at] = std::move(picture);
        ++loaded_;
        continue;
      }
      // Not a picture: the cells behind it move up.
      names_.erase(names_.begin() + loaded_);
      pictures_.erase(pictures_.begin() + loaded_);
      // The count has just shrunk; without new limits the loop could run past the end of names_.
      needed = std::min(count(), first_ + cellsShown());
      stop = std::min(stop, needed);
      if (selected_ >= count()) selected_ = std::max(0, count() - 1);
    }
  }
  if (bar() == kVertical) setScrollRange(kVertical, 0, lastFirst());
  else setScrollRange(kHorizontal, 0, std::max(0, count() - 1));
}

void TViewBitMaps::paintClient(int, int, int, int) {
  first_ = std::clamp(first_, 0, lastFirst());
  loadVisible();
  // Clamped again because loading may have removed files and lowered lastFirst(). first_ can only
  // go down here, so the cells now shown are still among the loaded ones.
  first_ = std::clamp(first_, 0, lastFirst());
  VPort port(clientDisplay());
  port.open();
  vFillBox(port, 0, 0, clientWidth(), clientHeight(), kFace);
  for (int cell = 0; cell < cellsShown(); ++cell) {
    int index = first_ + cell;
    // Half a gap lies before the first cell and a full one between cells: with a width of 32 and a
    // gap of 42, column 1 starts at 21 + 74 = 95.
    int x = hGap_ / 2 + (cell % columns_) * (width_ + hGap_);
    int y = vGap_ / 2 + (cell / columns_) * (height_ + vGap_);
    vBevel(port, x - 2, y - 2, width_ + 4, height_ + 4, true, kWhite, kShadow, kNoFace, 2);
    bool file = index < count();
    // Cells past the last file stay in the grid as empty frames, so the index is checked before
    // either vector is read.
    TBitMap* picture = file ? pictures_[static_cast<std::size_t>(index)].get() : nullptr;
    if (!picture || !picture->stretchDraw(&port, x, y, width_, height_)) vFillBox(port, x, y, width_, height_, kFace);
    if (captions_ && file) {
      int stripX = x - hGap_ / 2, stripY = y + height_ + kCaptionGap;
      vFillBox(port, stripX, stripY, width_ + hGap_, kCaptionHeight, kFace);
      // A pixel of the strip's own face on each side parts two names.
      std::string name = fitted(port, names_[static_cast<std::size_t>(index)], width_ + hGap_ - 2);
      int tw = 0, th = 0;
      port.textExtent(name, tw, th);
      port.opaque(false);
      port.textColour(kBlack);
      port.drawText(stripX + (width_ + hGap_ - tw) / 2, stripY + (kCaptionHeight - th) / 2, name);
    }
    // Three nested one-pixel frames, at 5, 4 and 3 pixels outside the picture, leave the bevel at
    // 2 pixels untouched.
    VColorRef ring = index == selected_ && count() > 0 ? kBlack : kFace;
    for (int i = 0; i < 3; ++i)
      vEdge(port, x - 5 + i, y - 5 + i, width_ + 10 - 2 * i, height_ + 10 - 2 * i, ring, ring);
  }
  port.close();
}

void TViewBitMaps::scrolled(Bar, int position) {
  first_ = std::clamp(position, 0, lastFirst());
  updateClient();
}

void TViewBitMaps::showFirst(int first) {
  first_ = std::clamp(first, 0, lastFirst());
  if (hasScrollBar(bar())) setScrollPosition(bar(), first_);
  updateClient();
}

void TViewBitMaps::select(int index) {
  if (count() == 0) return;
  selected_ = std::clamp(index, 0, count() - 1);
  // Moves the view by whole rows, or by a page of columns in a one-row grid, until the selection
  // is inside; showFirst() then clamps it. With 10 files in 2 rows of 4, selecting 9 from the top
  // moves first to 4, which is clamped to 2, and file 9 is still visible.
  int first = first_;
  while (selected_ < first) first -= columns_;
  while (selected_ >= first + cellsShown()) first += columns_;
  showFirst(first);
}

// The paging keys, Home and End move only the view and keep the selection; the arrows move the
// selection and bring it into view.
bool TViewBitMaps::keyDown(int key, std::string_view) {
  int position = scrollPosition(bar());
  int large = bar() == kVertical ? cellsShown() : columns_;
  switch (key) {
    case VK_PRIOR:
      showFirst(position - large);
      return true;
    case VK_NEXT:
      showFirst(position + large);
      return true;
    case VK_HOME:
      showFirst(0);
      return true;
    case VK_END:
      // In a one-row grid the range ends at the last file, and showFirst() pulls that back: 10
      // files in 4 columns give 9, clamped to 6.
      showFirst(scrollMaximum(bar()));
      return true;
    case VK_LEFT:
      select(selected_ - 1);
      return true;
    case VK_RIGHT:
      select(selected_ + 1);
      return true;
    case VK_UP:
      select(selected_ - columns_);
      return true;
    case VK_DOWN:
      select(selected_ + columns_);
      return true;
    default:
      return false;
  }
}

// Each cell's area includes its gap. With areas of 74 by 68, 4 columns and first_ at 2, the point
// (100, 80) gives 1 + 2 + 1 * 4 = 7. A point past the last file yields the last file.
int TViewBitMaps::cellAt(int x, int y) const {
  int index = x / (width_ + hGap_) + first_ + (y / (height_ + vGap_)) * columns_;
  return std::max(0, std::min(index, count() - 1));
}

void TViewBitMaps::mouseDown(int x, int y, int) {
  if (count() == 0) return;
  selected_ = cellAt(x, y);
  updateClient();
}

void TViewBitMaps::mouseDoubleClick(int x, int y, int keys) {
  // Selects the cell first, so the callback finds the clicked file when it asks for the selection.
  mouseDown(x, y, keys);
  if (notify_) notify_();
}
