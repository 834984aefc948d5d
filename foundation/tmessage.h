// TMessage: the request and reply that the store's shells send through
// TMessageable to the object serving them; it has an archive form too.
#pragma once

#include <cstdint>

#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class TMessage : public VObject {
  V_CLASS(TMessage);

  enum : std::uint16_t { kAddComment = 5, kReply = 13 };

  TMessage() = default;
  ~TMessage() override;

  // Copies the text; 0 when the copy has the source's length, else -1.
  int setText(const VString& source);

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  // Not owned: reading a message makes a payload that the reader disposes of.
  VObject* payload = nullptr;
  std::int32_t result = 0;
  std::uint16_t channel = 0;
  std::uint16_t sender = 0;
  VString text;
  std::uint16_t kind = 0;
};
