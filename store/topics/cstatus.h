// CStatus: a topic's status record ('S') — the numbering state of its
// comments and the times of its last activities. Adding a comment
// serialises on its record lock.
#pragma once

#include <cstdint>

#include "platform/views/core/vobject.h"

class CStatus : public VObject {
  V_CLASS(CStatus);

  CStatus() = default;
  ~CStatus() override;

  bool isEqual(const VObject* other) const override;
  // Long 0, then lastAppendTime, highestNumber, lastInfoChangeTime,
  // lastAppendChangeTime, lastChangeTime.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t lastChangeTime = 0;  // the last activity of any kind
  std::int32_t highestNumber = 0;   // the highest comment number ever given; only grows
  std::int32_t lastAppendTime = 0;  // the time of the newest comment
  std::int32_t lastAppendChangeTime = 0;
  std::int32_t lastInfoChangeTime = 0;  // information or members
};
