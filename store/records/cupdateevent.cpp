// Update queue entries.
#include "store/records/cupdateevent.h"

#include "platform/views/core/varchiver.h"

// Stores a queue entry in text mode as three numbers: a version, the topic and the comment.
// Reading has to take them in the order they were written.
CUpdateEvent::~CUpdateEvent() = default;

void CUpdateEvent::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putLong(topic);
  archive.putLong(comment);
}

void CUpdateEvent::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // the version: one form so far
  topic = archive.getLong();
  comment = archive.getLong();
}

V_REGISTER(CUpdateEvent, "CUpdateEvent", vCreate<CUpdateEvent>, &VObject::classRecord());
