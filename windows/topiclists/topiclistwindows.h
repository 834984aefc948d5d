// The topic lists and the search window as the frame reaches them.
#pragma once

#include "frame/neighbours/tframelists.h"

class TopicListWindows : public TFrameLists {
 public:
  Chosen directory(CTopView& frame, bool& alphabetical, bool& joinedOnly, VString& filter) override;
  Chosen updates(CTopView& frame) override;
  void move(CTopView& frame, const Conference& topic, ConfManager& manager) override;
  std::unique_ptr<TSearchWindow> search(CTopView& frame, CSearchData& parameters) override;
};
