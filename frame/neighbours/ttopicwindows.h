// What the frame needs to open topic windows: the windows folder makes
// them; the frame only asks for one and finds them among its MDI children.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class Conference;
class CTopView;
class TTopicWindow;

class TTopicWindowMaker {
 public:
  virtual ~TTopicWindowMaker();
  // A new topic window of the topic in the frame's MDI client, showing the
  // comment when it is not negative; the MDI client owns it. Null, after
  // the window told the user why, when it could not be made.
  virtual TTopicWindow* makeTopicWindow(CTopView& frame, Conference& topic, const VString& serverId, bool maximised,
                                        bool panels, std::int32_t comment) = 0;
};
