// TMessageable: lets an object hand a message to another object through a
// bound member function; the store's request shells talk this way.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tmessage.h"
#include "platform/views/core/vobject.h"

class TMessageable {
 public:
  // The handler takes over the argument (the shells pass a copy of their
  // key string).
  using Handler = std::int16_t (VObject::*)(std::unique_ptr<VObject> argument, TMessage& message);

  TMessageable() = default;
  virtual ~TMessageable();

  // Takes a message sent to this object; nothing in the base.
  virtual void receive(TMessage& message);

  template <typename T>
  void bind(T* target, std::int16_t (T::*handler)(std::unique_ptr<VObject>, TMessage&), std::uint16_t tag) {
    target_ = target;
    handler_ = static_cast<Handler>(handler);
    senderTag_ = tag;
  }
  void unbind() {
    target_ = nullptr;
    handler_ = nullptr;
  }
  std::uint16_t senderTag() const { return senderTag_; }

  // With a target and a handler bound: stamps the sender tag on the message
  // and returns the handler's result; otherwise 0 and nothing is called.
  std::int16_t sendMessage(std::unique_ptr<VObject> argument, TMessage& message);

  static const VClass& classRecord();

 private:
  Handler handler_ = nullptr;
  VObject* target_ = nullptr;
  std::uint16_t senderTag_ = 0;
};
