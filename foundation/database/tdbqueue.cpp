// The record queue.
#include "foundation/database/tdbqueue.h"

#include "foundation/database/tdatabase.h"

TDbQueue::~TDbQueue() = default;

int TDbQueue::push(const VObject& object) {
  if (!store_) return -1;
  // The queue file's key is a serial segment: the engine writes the file's
  // rising serial number there, most significant byte first, so key order is
  // arrival order and two pushes never collide.
  std::int32_t serial = 0;
  return store_->add(file_, std::string(4, '\0'), 4, object, &serial);
}

std::unique_ptr<VObject> TDbQueue::pop() {
  if (!store_) return nullptr;
  return store_->getFirst(file_, 4, true);
}

std::unique_ptr<VObject> TDbQueue::front() {
  if (!store_) return nullptr;
  return store_->getFirst(file_, 4, false);
}

V_REGISTER(TDbQueue, "TDbQueue", vCreate<TDbQueue>, &VObject::classRecord());
