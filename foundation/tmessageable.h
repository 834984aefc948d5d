// TMessageable: lets an object hand a message to another object through a
// bound function; the store's request shells talk this way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/tmessage.h"
#include "platform/views/core/vobject.h"

class TMessageable {
 public:
  // What serves the messages: a member of the target's bound with
  // std::bind_front. It takes over the argument (the shells pass a copy of
  // their key string).
  using Handler = std::function<std::int16_t(std::unique_ptr<VObject> argument, TMessage& message)>;

  TMessageable() = default;
  virtual ~TMessageable();

  // Takes a message sent to this object; nothing in the base.
  virtual void receive(TMessage& message);

  void bind(Handler handler, std::uint16_t tag) {
    handler_ = std::move(handler);
    senderTag_ = tag;
  }
  void unbind() { handler_ = nullptr; }
  std::uint16_t senderTag() const { return senderTag_; }

  // With a handler bound: stamps the sender tag on the message and returns
  // the handler's result; otherwise 0 and nothing is called.
  std::int16_t sendMessage(std::unique_ptr<VObject> argument, TMessage& message);

  static const VClass& classRecord();

 private:
  Handler handler_;
  std::uint16_t senderTag_ = 0;
};
