// Positions and their order.
#include "editor/model/teditposition.h"

// Orders positions by block, then item, then offset; isEqual and the header's operators all go
// through compare, so equality and order agree.
TEditPosition::~TEditPosition() = default;

bool TEditPosition::isEqual(const VObject* other) const { return compare(other) == 0; }

int TEditPosition::compare(const VObject* other) const {
  if (!other || !other->isKindOf(TEditPosition::classRecord())) return 1;
  const auto& o = *static_cast<const TEditPosition*>(other);
  // Comparing instead of subtracting keeps extreme values from overflowing.
  auto order = [](std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; };
  if (int c = order(block, o.block)) return c;
  if (int c = order(item, o.item)) return c;
  return order(offset, o.offset);
}

V_REGISTER(TEditPosition, "TEditPosition", vCreate<TEditPosition>, &VObject::classRecord());
