// The end: the close query with its wait for background jobs, the end of a
// user's work, and the out-of-memory handler. It works on the frame it
// belongs to and knows whether the program is ending.
#pragma once

class CTopView;

class TShutdown {
 public:
  explicit TShutdown(CTopView& frame) : frame_(frame) {}

  // 1 keeps the program running, 0 lets it end.
  int closeQuery();
  // `final` also deletes the user, the record and the toolbar.
  void endSession(bool final);
  // 1 to try the allocation again, 0 to let it fail.
  int lowMemory();
  // From the first close request that nothing kept open on.
  bool isShuttingDown() const { return shuttingDown_; }

 private:
  CTopView& frame_;
  bool shuttingDown_ = false;
};
