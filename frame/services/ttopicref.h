// A topic held across a question or a dialog. A topic the frame has loaded
// can go with any poll that runs meanwhile (deleted, out of the user's
// reach, or loaded anew): it is found again by its handle whenever it is
// used. Any other topic object belongs to whoever holds it and stays.
#pragma once

#include "foundation/thandle.h"

class CTopView;
class Conference;

class TTopicRef {
 public:
  TTopicRef(const CTopView& frame, Conference* topic);

  // The topic object to use now; null once a loaded topic is gone.
  Conference* get() const;
  // Takes another object of the same topic, one its holder keeps.
  void reset(Conference* topic);
  const CHandle& handle() const { return handle_; }

 private:
  const CTopView& frame_;
  Conference* held_ = nullptr;
  CHandle handle_;
  bool loaded_ = false;
};
