// Request and reply messages.
#include "foundation/tmessage.h"

#include "platform/views/core/varchiver.h"

// Stores and restores a message as a fixed run of fields, so putTo and getFrom must name them in
// the same order.
TMessage::~TMessage() = default;

int TMessage::setText(const VString& source) {
  text = source;
  return text.length() == source.length() ? 0 : -1;
}

void TMessage::putTo(VArchiver& archive) const {
  VTextMode mode(archive);
  archive.putLong(0);  // version
  archive.putLong(channel);
  archive.putObject(&text, true);
  archive.putObject(payload);
  archive.putLong(result);
  archive.putLong(sender);
  archive.putLong(kind);
}

void TMessage::getFrom(VArchiver& archive) {
  VTextMode mode(archive);
  // The version is only stepped over; no value of it is refused.
  archive.getLong();
  channel = static_cast<std::uint16_t>(archive.getLong());
  if (!archive.getObject(&text)) text.reset();
  // The old pointer is overwritten, not deleted, because the message does not own it.
  payload = archive.getObject();
  result = archive.getLong();
  sender = static_cast<std::uint16_t>(archive.getLong());
  kind = static_cast<std::uint16_t>(archive.getLong());
}

V_REGISTER(TMessage, "TMessage", vCreate<TMessage>, &VObject::classRecord());
