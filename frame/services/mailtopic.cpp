// The frame's mail topic and the stream provider the mail gateway binds
// into the objects of the comments it converts.
#include "foundation/database/tdbstream.h"
#include "frame/window/ctopview.h"
#include "store/topics/conference.h"

int CTopView::mailStreamProvider(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  // Outside a conversion no topic is the objects' home: nothing is opened
  // rather than a stream in some other topic.
  if (!mailTopic_) return 0;
  live = mailTopic_->openObjectStream(handle);
  return 1;
}
