// The conference interface: identity, the frame's values and the archive
// form shared by every kind of conference.
#include "store/topics/conference.h"

#include "platform/views/core/varchiver.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"

// Implements what a topic needs whatever its storage: identity, the values the frame keeps on it,
// comparison and the archive form. Three comparisons serve different ends: isEqual() goes by
// handle, compare() by name and compareOrder() by `order`, so two topics may tie in one and differ
// in another. The kind is fetched through the derived class's getInfo() when first asked for and
// then kept. The manager is a borrowed pointer that is never freed here.
Conference::Conference(ConfManager* manager, const CHandle& handle, const VString& name)
    : manager_(manager), name_(name), handle_(handle.itemNumber, handle.first, handle.second, handle.third) {}

Conference::~Conference() = default;

// The refusal for topics that cannot store both in one commit: the comment is destroyed on return
// and the callback is not run.
std::int32_t Conference::addAppendWith(std::unique_ptr<CAppend>, bool, const std::function<int(std::int32_t)>&) {
  return -1;
}

std::int16_t Conference::priority() {
  // A topic without its information is asked again next time.
  if (kind == kKindNotRead) {
    if (std::unique_ptr<CInfo> info = getInfo()) kind = info->kind;
  }
  // While the information cannot be read this is still kKindNotRead (100), which is none of the
  // CInfo kinds.
  return kind;
}

int Conference::compareHandles(const Conference& other) const { return handle_.compare(&other.handle_); }

int Conference::compareOrder(const VObject* other) const {
  if (!other || !other->isKindOf(Conference::classRecord())) return 1;
  std::int16_t theirs = static_cast<const Conference*>(other)->order;
  // A topic with no order set carries 32000, so it sorts after one with order 5.
  return order == theirs ? 0 : (order > theirs ? 1 : -1);
}

bool Conference::isEqual(const VObject* other) const {
  return other && other->isKindOf(Conference::classRecord()) &&
         handle_.isEqual(&static_cast<const Conference*>(other)->handle_);
}

int Conference::compare(const VObject* other) const {
  if (!other || !other->isKindOf(Conference::classRecord())) return 1;
  int c = name_.str().compare(static_cast<const Conference*>(other)->name_.str());
  // The string comparison may give any positive or negative number; callers get exactly 1, 0 or
  // -1.
  return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

bool Conference::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(Conference::classRecord())) return false;
  const auto& c = *static_cast<const Conference*>(other);
  handle_ = CHandle(c.handle_.itemNumber, c.handle_.first, c.handle_.second, c.handle_.third);
  name_ = c.name_;
  manager_ = c.manager_;
  status = c.status;
  status2 = c.status2;
  unreadCount = c.unreadCount;
  kind = c.kind;
  order = c.order;
  return true;
}

// The tree record keeps each topic's bytes while these values stay as they
// were (TTreeImages::Image::holds): a value written here is compared there.
void Conference::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(1);
  archive.putObject(&handle_, true);
  archive.putObject(&name_, true);
  // Written as a signed value: status 0x8000 goes out as -32768, and the cast in getFrom() turns
  // it back into 0x8000.
  archive.putLong(static_cast<std::int16_t>(status));
  archive.putLong(unreadCount);
  archive.putLong(order);
  archive.putLong(kind);
}

void Conference::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&handle_)) handle_ = CHandle();
  if (!archive.getObject(&name_)) name_.reset();
  // A version 0 record ends after the name, so reading on would consume the next object's data.
  // The remaining values stay as they were.
  if (version <= 0) return;
  status = static_cast<std::uint16_t>(archive.getLong());
  unreadCount = static_cast<std::int16_t>(archive.getLong());
  order = static_cast<std::int16_t>(archive.getLong());
  kind = static_cast<std::int16_t>(archive.getLong());
}

// No create function is given, because the class has pure virtual methods and cannot be
// instantiated.
V_REGISTER(Conference, "Conference", nullptr, &VObject::classRecord(), &TMessageable::classRecord());
