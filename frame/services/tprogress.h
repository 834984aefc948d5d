// The frame's progress box, one at a time: opened by the long tasks (the
// status rebuild, the poll, the shutdown's wait for background jobs), which
// set its percent and text and ask whether Stop was pressed.
#pragma once

#include <memory>

class TFrameDialogs;
class TProgressBox;
class VString;
class VWindow;

class TProgress {
 public:
  TProgress();
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // Replaces the box open; none without the dialogs.
  void open(TFrameDialogs* dialogs, VWindow* owner, const VString& text, bool* stop, bool withPercent);
  void close();
  // Whether Stop was pressed; 0 without a box.
  int set(int percent, const VString* text);
  TProgressBox* box() const { return box_.get(); }
  // The jobs the shutdown's box waits for; 0 when the box is not theirs.
  int jobs() const { return jobs_; }
  void setJobs(int jobs) { jobs_ = jobs; }

 private:
  std::unique_ptr<TProgressBox> box_;
  int jobs_ = 0;
};
