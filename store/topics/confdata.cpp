// A user's state in a topic.
#include "store/topics/confdata.h"

#include "foundation/pictures/tbitmap.h"
#include "platform/views/core/varchiver.h"
#include "store/topics/cappend.h"

namespace {
// Holds one user's state in one topic and moves it to and from an archive. Writing puts out every
// archived field, while reading stops before the picture, unsent comment and lists when this
// process-wide flag is off. Code that changes the flag gets the old setting from setFullRead() and
// should put it back, as later reads of other objects follow it too.
bool gFullRead = true;
}  // namespace

ConfData::ConfData() : lists_(new VObjArray) {}

ConfData::ConfData(const CHandle& topic)
    : lists_(new VObjArray), handle_(topic.itemNumber, topic.first, topic.second, topic.third) {}

ConfData::~ConfData() = default;

bool ConfData::setFullRead(bool on) {
  bool old = gFullRead;
  gFullRead = on;
  return old;
}

bool ConfData::fullRead() { return gFullRead; }

void ConfData::clearAppend() { savedAppend_.reset(); }

// The copy is the caller's to change or keep. savedAppend() lends the original instead, which
// setAppend(), clearAppend() or a new read destroys.
std::unique_ptr<CAppend> ConfData::appendCopy() const {
  return savedAppend_ ? copyThroughArchive(*savedAppend_) : nullptr;
}

void ConfData::setAppend(std::unique_ptr<CAppend> comment) { savedAppend_ = std::move(comment); }

void ConfData::setPicture(std::unique_ptr<TBitMap> picture) { picture_ = std::move(picture); }

// The user plays no part: the states of two users in the same topic compare equal.
bool ConfData::isEqual(const VObject* other) const {
  return other && other->isKindOf(ConfData::classRecord()) &&
         handle_.isEqual(&static_cast<const ConfData*>(other)->handle_);
}

void ConfData::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putObject(&handle_, true);
  archive.putLong(holdFlags);
  archive.putLong(static_cast<std::int32_t>(colour));
  archive.putLong(lastRead);
  archive.putObject(location_.get(), true);
  archive.putLong(order);
  archive.putLong(value2);
  archive.putObject(picture_.get(), true);
  archive.putObject(savedAppend_.get(), true);
  archive.putObject(lists_.get(), true);
}

void ConfData::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // any version reads the same
  if (!archive.getObject(&handle_)) handle_ = CHandle();
  holdFlags = static_cast<std::uint16_t>(archive.getLong());
  colour = static_cast<std::uint32_t>(archive.getLong());
  lastRead = archive.getLong();
  location_.reset(takeObjectOf<VObject>(archive).release());
  order = static_cast<std::int16_t>(archive.getLong());
  value2 = static_cast<std::int16_t>(archive.getLong());
  // Dropped before the switch is tested, so that a short read into a used object does not keep the
  // picture or comment of the previous record.
  picture_.reset();
  savedAppend_.reset();
  // After a short read the picture and unsent comment are null and the lists are whatever the
  // object held before. Archiving such an object writes those values, not the ones in the record
  // it came from.
  if (!gFullRead) return;
  picture_ = takeObjectOf<TBitMap>(archive);
  savedAppend_ = takeObjectOf<CAppend>(archive);
  std::unique_ptr<VObjArray> read = takeObjectOf<VObjArray>(archive);
  lists_.reset(read ? read.release() : new VObjArray);
}

V_REGISTER(ConfData, "ConfData", vCreate<ConfData>, &VObject::classRecord());
