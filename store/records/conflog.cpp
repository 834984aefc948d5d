// Change-log entries and their fixed records.
#include "store/records/conflog.h"

#include "foundation/tstring.h"

namespace {

void putLittleEndian(std::string& record, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t littleEndianAt(std::string_view record, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[at + static_cast<std::size_t>(i)])) << (8 * i);
  }
  return value;
}

constexpr std::uint16_t kUnknownText = 476;
constexpr std::uint16_t kFirstTypeText = 487;  // "Initial", then one text per type
constexpr std::int16_t kLastType = 10;

}  // namespace

ConfLog::~ConfLog() = default;

std::string ConfLog::toRecord() const {
  std::string record;
  putLittleEndian(record, time, 4);
  putLittleEndian(record, static_cast<std::uint16_t>(type), 2);
  putLittleEndian(record, static_cast<std::uint32_t>(id), 4);
  return record;
}

bool ConfLog::fromRecord(std::string_view record) {
  if (record.size() < kRecordLength) return false;
  time = littleEndianAt(record, 0, 4);
  type = static_cast<std::int16_t>(littleEndianAt(record, 4, 2));
  id = static_cast<std::int32_t>(littleEndianAt(record, 6, 4));
  return true;
}

VString ConfLog::typeName(std::int16_t type) {
  bool known = type >= 0 && type <= kLastType;
  return VString(resString(known ? static_cast<std::uint16_t>(kFirstTypeText + type) : kUnknownText));
}

V_REGISTER(ConfLog, "ConfLog", vCreate<ConfLog>, &VObject::classRecord());
