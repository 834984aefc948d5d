// The background jobs that run for the frame: listed while they run (the
// jobs are not the list's; each ends itself), and posted a few at a time
// so that the message loop stays with the user.
#pragma once

#include <vector>

class CBkTask;

class TJobList {
 public:
  const std::vector<CBkTask*>& jobs() const { return jobs_; }
  int count() const { return static_cast<int>(jobs_.size()); }

  // Null is ignored.
  void add(CBkTask* job);
  // Takes a finished job off; false when it was not listed.
  bool remove(CBkTask* job);
  // Asks every job to stop; how many agreed.
  int stopAll();
  // Posts waiting jobs, at most two posted at a time.
  void pump();

 private:
  std::vector<CBkTask*> jobs_;
};
