// TEditPosition: a place in an editor's document (block, item of the block,
// byte offset inside a text run), ordered block first.
#pragma once

#include <cstdint>

#include "platform/views/core/vobject.h"

class TEditPosition : public VObject {
  V_CLASS(TEditPosition);

  // No position: block -1.
  TEditPosition() = default;
  TEditPosition(std::int32_t block, std::int32_t item, std::int32_t offset)
      : offset(offset), item(item), block(block) {}
  TEditPosition(const TEditPosition&) = default;
  TEditPosition& operator=(const TEditPosition&) = default;
  ~TEditPosition() override;

  // Equal when compare gives 0.
  bool isEqual(const VObject* other) const override;
  // By block, then item, then offset: -1, 0 or 1; +1 for any other class.
  int compare(const VObject* other) const override;

  void set(std::int32_t b, std::int32_t i, std::int32_t o) {
    block = b;
    item = i;
    offset = o;
  }
  bool isNone() const { return block < 0; }

  friend bool operator==(const TEditPosition& a, const TEditPosition& b) { return a.compare(&b) == 0; }
  friend bool operator<(const TEditPosition& a, const TEditPosition& b) { return a.compare(&b) < 0; }
  friend bool operator<=(const TEditPosition& a, const TEditPosition& b) { return a.compare(&b) <= 0; }
  friend bool operator>(const TEditPosition& a, const TEditPosition& b) { return a.compare(&b) > 0; }
  friend bool operator>=(const TEditPosition& a, const TEditPosition& b) { return a.compare(&b) >= 0; }

  std::int32_t offset = 0;  // inside a text run; 0 before any other item
  std::int32_t item = 0;    // may be the block's item count (after the last)
  std::int32_t block = -1;
};
