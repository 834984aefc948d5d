// TViewBitMaps: a scrolling grid of thumbnails of the picture files of one
// directory that match a pattern, each with its file name below it. The
// files are named against the directory the grid shows; the program's
// current directory (the database's) is never changed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vscrollview.h"

class TBitMap;

class TViewBitMaps : public VScrollView {
  V_CLASS(TViewBitMaps);

  // Pictures loaded at a time at least.
  static constexpr int kMinimumBatch = 16;

  // A grid of rows by columns cells of width by height pixels with the
  // gaps between them, scanning the pattern (a path with wildcards in its
  // name; relative to the current directory when it is not absolute;
  // "*.bmp" when empty). One row scrolls sideways, more rows up and down.
  TViewBitMaps(const VFrame& frame, VWindow* parent, int width, int height, int horizontalGap, int verticalGap,
               int rows, int columns, bool captions, const std::string& pattern);
  ~TViewBitMaps() override;

  // The selected cell's file name (without its directory); empty when the
  // grid holds no file.
  std::string selection() const;
  // The selected cell's file with its directory; empty without a file.
  std::string selectedPath() const;
  // Told of a double click on a cell.
  void setSelectNotify(std::function<void()> notify) { notify_ = std::move(notify); }
  // Forgets the names and pictures and scans the new pattern.
  void setPattern(const std::string& pattern);

  const std::string& directory() const { return directory_; }
  // The full pattern, directory and name part.
  std::string pattern() const;
  int count() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& names() const { return names_; }
  int selected() const { return selected_; }
  int first() const { return first_; }
  // Selects the cell and shows it, as the keys do.
  void select(int index);

  void paintClient(int x, int y, int width, int height) override;
  void scrolled(Bar bar, int position) override;
  bool keyDown(int key, std::string_view text) override;
  void mouseDown(int x, int y, int keys) override;
  void mouseDoubleClick(int x, int y, int keys) override;

 private:
  void scan();
  // Loads pictures until every visible cell had its try; files that give
  // no picture leave the grid.
  void loadVisible();
  int cellsShown() const { return rows_ * columns_; }
  int lastFirst() const;
  Bar bar() const { return rows_ == 1 ? kHorizontal : kVertical; }
  int cellAt(int x, int y) const;
  void showFirst(int first);

  int width_, height_, hGap_, vGap_, rows_, columns_;
  bool captions_;
  std::string directory_;
  std::string namePattern_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<TBitMap>> pictures_;
  int loaded_ = 0;
  int batch_;
  int first_ = 0;
  int selected_ = 0;
  std::function<void()> notify_;
};
