// The message mixin.
#include "foundation/tmessageable.h"

TMessageable::~TMessageable() = default;

void TMessageable::receive(TMessage&) {}

std::int16_t TMessageable::sendMessage(std::unique_ptr<VObject> argument, TMessage& message) {
  if (!handler_) return 0;
  message.sender = senderTag_;
  return handler_(std::move(argument), message);
}

// A mixin without an object root: registered so that classes can name it
// as a base; it cannot be made on its own.
const VClass& TMessageable::classRecord() {
  static const VClass record("TMessageable", sizeof(TMessageable), nullptr, {});
  return record;
}
[[maybe_unused]] static const VClass& TMessageable_registration = TMessageable::classRecord();
