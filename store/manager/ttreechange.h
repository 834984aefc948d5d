// TTreeChange: the last addition to the stored topic tree, kept beside it
// in the same commit, so that a workstation holding the tree just before
// can add the one topic instead of reading and unarchiving the whole tree
// again.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/thandle.h"
#include "platform/views/core/vobject.h"

class Conference;

class TTreeChange : public VObject {
  V_CLASS(TTreeChange);

  TTreeChange();
  ~TTreeChange() override;
  TTreeChange(const TTreeChange&) = delete;
  TTreeChange& operator=(const TTreeChange&) = delete;

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  // The tree's version before the change and the version it made.
  std::int32_t from = 0;
  std::int32_t to = 0;
  CHandle parent;
  // The topic added under the parent.
  std::unique_ptr<Conference> topic;
};
