// The picture chooser.
#include "windows/picturechooser/tbitmapselect.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "platform/views/core/vpathstring.h"
#include "platform/views/kernel/vfileselect.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/picturechooser/detail/tviewbitmaps.h"

namespace {

// The dialog's frame as the chooser's sizes count it: the window is given
// with it, the client area without.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 26;

// Gaps and sizes in pixels, shared by the dialog's own size and by the placing of its controls.
struct Layout {
  int hGap, vGap, extra, gridWidth, gridHeight, bottom;
};

// With captions the horizontal gap widens for narrow pictures, so that a cell with its gap is at
// least 74 pixels wide and has room for a name. For pictures of 32 by 32 in 2 rows and 4 columns
// with captions, hGap is max(30, 42) = 42, vGap 36 and extra 10; the grid is then 4 * 74 + 15 =
// 311 wide and 2 * 68 + 10 = 146 high.
Layout layoutFor(int width, int height, int rows, int columns, bool captions) {
  Layout l{};
  l.vGap = captions ? 36 : 25;
  l.hGap = captions ? std::max(30, 74 - width) : 25;
  l.extra = (captions ? 10 : 0) + (rows == 1 ? 15 : 0);
  l.gridWidth = columns * (width + l.hGap) + 15;
  l.gridHeight = rows * (height + l.vGap) + l.extra;
  l.bottom = l.extra + rows * (height + l.vGap);
  return l;
}

bool hasWildcards(const VString& text) { return text.view().find_first_of("*?") != std::string_view::npos; }

}  // namespace

V_REGISTER(TBitMapSelect, "TBitMapSelect", nullptr, &VDialog::classRecord());

TBitMapSelect::TBitMapSelect(std::unique_ptr<VString>& result, VWindow* parent, int width, int height, int rows,
                             int columns, const std::string* pattern, bool captions, const std::string& directory)
    : TBitMapSelect(result, parent, width, height, rows, columns, pattern, captions, directory, kBuildOnly) {
  runModal();
}

// The base class needs the size before build() can run, so the layout is worked out here as well,
// and both places must pass the same values. In the example at layoutFor() the client area becomes
// 4 * 74 + 65 - 8 = 353 by 146 + 133 - 26 = 253.
TBitMapSelect::TBitMapSelect(std::unique_ptr<VString>& result, VWindow* parent, int width, int height, int rows,
                             int columns, const std::string* pattern, bool captions, const std::string& directory,
                             BuildOnly)
    : VDialog(parent, VString(resString(5093)), 60 + 4, 30 + 22,
              columns * (layoutFor(width, height, rows, columns, captions).hGap + width) + 65 - kFrameWidth,
              layoutFor(width, height, rows, columns, captions).bottom + 133 - kFrameHeight),
      result_(result) {
  // Emptied first, so whatever the caller's pointer held is gone even after Cancel; ok() is what
  // fills it.
  result_.reset();
  build(width, height, rows, columns, pattern, captions, directory);
}

TBitMapSelect::~TBitMapSelect() = default;

void TBitMapSelect::build(int width, int height, int rows, int columns, const std::string* pattern, bool captions,
                          const std::string& directory) {
  Layout l = layoutFor(width, height, rows, columns, captions);
  // A given pattern is used as it stands, and the directory counts only when there is none.
  std::string full = pattern ? *pattern : VPathString(directory).join("*.bmp");
  grid_ = std::make_unique<TViewBitMaps>(VFrame{20, 20, l.gridWidth, l.gridHeight}, this, width, height, l.hGap, l.vGap,
                                         rows, columns, captions, full);
  addControl("grid", *grid_, 20, 20, l.gridWidth, l.gridHeight);
  // A double click on a thumbnail thus ends the dialog just as the OK button does.
  grid_->setSelectNotify([this] { ok(); });
  // The text is asked from the grid, not taken from `full`, because the grid has made the pattern
  // absolute by now.
  addLabel("path", VString(grid_->pattern()), 23, l.bottom + 31, columns * (width + l.hGap) + 11, 14, kNoPrefix);
  int top = l.bottom + 63;
  addOkButton(VString(resString(5012)), vPercent(5.50), top, vPercent(26.00), 25);
  addCancelButton(VString(resString(5011)), vPercent(37.00), top, vPercent(26.00), 25);
  addButton("browse", VString(resString(5092)), vPercent(68.50), top, vPercent(26.00), 25,
            VCallback(std::function<void()>([this] { browse(); })));
  focusControl("grid");
}

void TBitMapSelect::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "path");
  sunkenEdgeAround(port, *this, "grid");
}

// An answer with wildcards points the grid at a new pattern and leaves the chooser open; a plain
// file name is tried as a picture and, if it loads, ends the chooser. Cancelling the file dialog
// changes nothing.
void TBitMapSelect::browse() {
  std::vector<VFileSelect::Filter> filters = {{std::string(resString(5095)), "*.bmp"},
                                              {std::string(resString(5096)), "*.*"}};
  std::unique_ptr<VString> answer = VFileSelect::open(this, VString(resString(5094)), filters, grid_->directory());
  if (!answer) return;
  if (hasWildcards(*answer)) {
    grid_->setPattern(answer->str());
    setText("path", VString(grid_->pattern()));
    grid_->updateClient();
    return;
  }
  // Loaded only to prove that the file is a picture; the path alone is passed on, and
  // readPicture() loads it again for those who want the contents.
  TBitMap probe;
  if (!probe.loadFile(answer->str()) || !probe.hasBitmap()) {
    if (gErrorMgr) gErrorMgr->error(7527, VString());
    return;
  }
  // Must be set before ok(), which prefers it to the cell selected in the grid.
  browsed_ = std::move(answer);
  ok();
}

// When the grid holds no file and nothing was browsed, the result stays null although the dialog
// ends with kOk.
void TBitMapSelect::ok() {
  if (browsed_) {
    result_ = std::move(browsed_);
  } else if (std::string path = grid_->selectedPath(); !path.empty()) {
    result_ = std::make_unique<VString>(path);
  }
  end(kOk);
}

std::unique_ptr<VString> TBitMapSelect::run(VWindow* parent, int width, int height, int rows, int columns,
                                            const std::string& directory) {
  // Declared before the chooser, which keeps a reference to it. The chooser's constructor returns
  // only after the dialog has ended, so the result is final on the next line.
  std::unique_ptr<VString> result;
  TBitMapSelect chooser(result, parent, width, height, rows, columns, nullptr, true, directory);
  return result;
}

std::string TBitMapSelect::startDirectory() {
  // With an error code these calls report failure instead of throwing, and a failed is_directory()
  // is false, which leads to the current directory.
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  std::filesystem::path pictures = here / "BITMAPS";
  return std::filesystem::is_directory(pictures, error) ? pictures.string() : here.string();
}

std::unique_ptr<TBitMap> TBitMapSelect::readPicture(const std::string& path) {
  VWaitCursor hourglass;
  auto picture = std::make_unique<TBitMap>();
  if (!picture->loadFile(path) || !picture->hasBitmap()) return nullptr;
  // The limit itself still passes: 64000 bytes are accepted, 64001 refused.
  if (picture->dibSize() > kMaxPictureBytes) {
    if (gErrorMgr) gErrorMgr->error(2535, VString());
    return nullptr;
  }
  return picture;
}

std::unique_ptr<TBitMap> TBitMapSelect::choosePicture(VWindow* parent, int width, int height, int rows, int columns) {
  std::unique_ptr<VString> file = run(parent, width, height, rows, columns, startDirectory());
  return file ? readPicture(file->str()) : nullptr;
}
