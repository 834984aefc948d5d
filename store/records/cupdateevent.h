// CUpdateEvent: one entry of the update queue: a comment added to a topic
// that the PostMaster has still to send out.
#pragma once

#include <cstdint>

#include "platform/views/core/vobject.h"

class CUpdateEvent : public VObject {
  V_CLASS(CUpdateEvent);

  CUpdateEvent() = default;
  CUpdateEvent(std::int32_t topic, std::int32_t comment) : topic(topic), comment(comment) {}
  ~CUpdateEvent() override;

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t topic = 0;    // the topic's number
  std::int32_t comment = 0;  // the comment's number in the topic
};
