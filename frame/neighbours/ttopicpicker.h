// What the frame needs of the topic list dialog in its picker mode: the
// user chooses topics of the tree, handed back by handle.
#pragma once

#include <vector>

#include "foundation/thandle.h"
#include "platform/views/core/vstring.h"

class CTopView;
class VWindow;

class TTopicPicker {
 public:
  virtual ~TTopicPicker();
  // The topics chosen, none when the user cancelled.
  virtual std::vector<CHandle> pickTopics(CTopView& frame, VWindow* owner, const VString& title,
                                          const VString& filter) = 0;
};
