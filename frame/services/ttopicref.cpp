/*
 * Decides at reset whether get looks the topic up again or returns the pointer.
 */
#include "frame/services/ttopicref.h"

#include "frame/window/ctopview.h"
#include "store/topics/conference.h"

TTopicRef::TTopicRef(const CTopView& frame, Conference* topic) : frame_(frame) { reset(topic); }

void TTopicRef::reset(Conference* topic) {
  held_ = topic;
  handle_ = topic ? topic->handle() : CHandle();
  // The same handle on another object counts as not loaded: get returns held_ itself.
  loaded_ = topic && frame_.findLoadedConf(handle_) == topic;
}

Conference* TTopicRef::get() const {
  if (!held_) return nullptr;
  return loaded_ ? frame_.findLoadedConf(handle_) : held_;
}
