// The topic information record.
#include "store/topics/cinfo.h"

#include <ctime>

#include "platform/views/core/varchiver.h"

namespace {
// Builds, copies and archives the information record of a topic. The anonymous-comment mode has no
// field of its own: type() and setType() translate it to and from two bits of `flags` and leave
// the other bits alone. putTo() and getFrom() must handle the same fields in the same order,
// because values are read back purely by position.
constexpr std::uint16_t kModeBits = 0x000C;
}  // namespace

CInfo::CInfo() : created(static_cast<std::int32_t>(std::time(nullptr))), list_(new VObjArray) { setType(kAllowed); }

// `created` is taken from the source, not set to now. The copy gets its own empty list, since each
// record owns and frees the one it holds.
CInfo::CInfo(const CInfo& other)
    : VObject(other),
      created(other.created),
      flags(other.flags),
      kind(other.kind),
      colour(other.colour),
      expireDays(other.expireDays),
      description(other.description),
      name(other.name),
      list_(new VObjArray) {}

CInfo::~CInfo() = default;

std::int16_t CInfo::type() const {
  switch (flags & kModeBits) {
    case 0x0:
      return kNotAllowed;
    case 0x4:
      return kOnly;
    case 0xC:
      return kEncouraged;
    // The pattern left over is 0x8, which is what setType() stores for kAllowed.
    default:
      return kAllowed;
  }
}

void CInfo::setType(std::int16_t mode) {
  // The patterns do not follow the enum values: kEncouraged (2) is 0xC, kOnly (3) is 0x4. Setting
  // kOnly on flags 0x0009 clears the 0x8 and gives 0x0005.
  std::uint16_t bits = mode == kNotAllowed ? 0x0 : mode == kEncouraged ? 0xC : mode == kOnly ? 0x4 : 0x8;
  flags = static_cast<std::uint16_t>((flags & ~kModeBits) | bits);
}

void CInfo::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putObject(&name, true);
  archive.putLong(static_cast<std::int32_t>(colour));
  archive.putLong(created);
  archive.putObject(list_.get(), true);
  archive.putObject(&description, true);
  archive.putLong(flags);
  archive.putLong(expireDays);
  archive.putLong(kind);
}

void CInfo::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // any version reads the same
  if (!archive.getObject(&name)) name.reset();
  colour = static_cast<std::uint32_t>(archive.getLong());
  created = archive.getLong();
  std::unique_ptr<VObjArray> read = takeObjectOf<VObjArray>(archive);
  // A missing list becomes an empty one, because list() dereferences the pointer unchecked.
  list_.reset(read ? read.release() : new VObjArray);
  if (!archive.getObject(&description)) description.reset();
  flags = static_cast<std::uint16_t>(archive.getLong());
  expireDays = static_cast<std::int16_t>(archive.getLong());
  kind = static_cast<std::int16_t>(archive.getLong());
}

V_REGISTER(CInfo, "CInfo", vCreate<CInfo>, &VObject::classRecord());
