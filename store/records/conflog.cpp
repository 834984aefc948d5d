// Change-log entries and their fixed records.
#include "store/records/conflog.h"

#include "foundation/tstring.h"
#include "platform/views/core/vbyteorder.h"

namespace {

// Converts a change-log entry to and from packed little-endian bytes, outside the archive format,
// and maps its type number to a resource text for display.
constexpr std::uint16_t kUnknownText = 476;
constexpr std::uint16_t kFirstTypeText = 487;  // "Initial", then one text per type
constexpr std::int16_t kLastType = 10;

}  // namespace

ConfLog::~ConfLog() = default;

std::string ConfLog::toRecord() const {
  std::string record;
  record += vLittleEndian(time);
  record += vLittleEndian(static_cast<std::uint16_t>(type), 2);
  record += vLittleEndian(static_cast<std::uint32_t>(id));
  return record;
}

bool ConfLog::fromRecord(std::string_view record) {
  // A longer record is accepted; bytes past the tenth are ignored.
  if (record.size() < kRecordLength) return false;
  time = vGet32(record.data());
  type = static_cast<std::int16_t>(vGet16(record.data() + 4));
  id = static_cast<std::int32_t>(vGet32(record.data() + 6));
  return true;
}

VString ConfLog::typeName(std::int16_t type) {
  // Type 0 gives text 487 and type 10 text 497, while -1 or 11 falls back to 476.
  bool known = type >= 0 && type <= kLastType;
  return VString(resString(known ? static_cast<std::uint16_t>(kFirstTypeText + type) : kUnknownText));
}

V_REGISTER(ConfLog, "ConfLog", vCreate<ConfLog>, &VObject::classRecord());
