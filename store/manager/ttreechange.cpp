// The record of the tree's last addition.
#include "store/manager/ttreechange.h"

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "store/topics/conference.h"

// Archives one addition to the tree as a version number, the two tree versions, the parent's
// handle and the topic, and reads them back in that order.
TTreeChange::TTreeChange() = default;
TTreeChange::~TTreeChange() = default;

void TTreeChange::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(1);
  archive.putLong(from);
  archive.putLong(to);
  archive.putObject(&parent, true);
  archive.putObject(topic.get());
}

void TTreeChange::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  topic.reset();
  from = to = 0;
  if (archive.getLong() <= 0) return;
  from = archive.getLong();
  to = archive.getLong();
  if (!archive.getObject(&parent)) parent = CHandle();
  std::unique_ptr<VObject> read(archive.getObject());
  // An object of another class, or one from an archive gone bad, stays with the local pointer and
  // is freed at return, which leaves topic null.
  if (read && read->isKindOf(Conference::classRecord()) && !archive.isBad())
    topic.reset(static_cast<Conference*>(read.release()));
}

V_REGISTER(TTreeChange, "TTreeChange", vCreate<TTreeChange>, &VObject::classRecord());
