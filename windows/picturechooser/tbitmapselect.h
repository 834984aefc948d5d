// TBitMapSelect: the picture chooser, a dialog that shows the picture files
// of a directory as thumbnails and lets the user pick one of them, or
// browse for another directory, pattern or file.
#pragma once

#include <memory>
#include <string>

#include "platform/views/kernel/vdialog.h"

class TBitMap;
class TViewBitMaps;

class TBitMapSelect : public VDialog {
  V_CLASS(TBitMapSelect);

  // The largest picture the program stores: its device-independent form
  // may hold this many bytes.
  static constexpr std::uint32_t kMaxPictureBytes = 64000;

  // Runs the chooser over the pattern ("*.bmp" in the directory when
  // null) and stores the chosen file's full path into `result` (null
  // after Cancel or without a choice).
  TBitMapSelect(std::unique_ptr<VString>& result, VWindow* parent, int width, int height, int rows, int columns,
                const std::string* pattern, bool captions, const std::string& directory);
  // Built and not run.
  TBitMapSelect(std::unique_ptr<VString>& result, VWindow* parent, int width, int height, int rows, int columns,
                const std::string* pattern, bool captions, const std::string& directory, BuildOnly);
  ~TBitMapSelect() override;

  // The chooser with "*.bmp" and captions over the directory; the chosen
  // file's full path, or null.
  static std::unique_ptr<VString> run(VWindow* parent, int width, int height, int rows, int columns,
                                      const std::string& directory);
  // Where the choosers of the program start: the "BITMAPS" directory under
  // the current directory (the database's) when there is one, else the
  // current directory itself.
  static std::string startDirectory();
  // Runs the chooser from the start directory and reads the chosen file:
  // a picture whose device-independent form is larger than the limit is
  // refused with a message. The picture, or null.
  static std::unique_ptr<TBitMap> choosePicture(VWindow* parent, int width, int height, int rows, int columns);
  // Reads a picture file as the chooser's callers do; null, after the
  // message, for one over the limit, null without one for no picture.
  static std::unique_ptr<TBitMap> readPicture(const std::string& path);

  void ok() override;
  void paint(VPort& port) override;
  TViewBitMaps& grid() { return *grid_; }
  // Browse's dialog and what it answered.
  void browse();

 private:
  void build(int width, int height, int rows, int columns, const std::string* pattern, bool captions,
             const std::string& directory);

  std::unique_ptr<VString>& result_;
  std::unique_ptr<TViewBitMaps> grid_;
  std::unique_ptr<VString> browsed_;
};
