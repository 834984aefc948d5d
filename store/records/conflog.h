// ConfLog: one entry of the change log: what kind of change, of which
// topic (or user, or start number), and when. The log stores it as a fixed
// 10-byte record, never archived.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/views/core/vstring.h"

class ConfLog : public VObject {
  V_CLASS(ConfLog);

  static constexpr std::size_t kRecordLength = 10;

  ConfLog() = default;
  ConfLog(std::int16_t type, std::int32_t id, std::uint32_t time) : type(type), id(id), time(time) {}
  ~ConfLog() override;

  // The record: time (4 bytes), type (2), id (4), little-endian.
  std::string toRecord() const;
  // False, and the entry unchanged, for a record shorter than 10 bytes.
  bool fromRecord(std::string_view record);

  // The display name of a change type; "Unknown" for any other. A copy,
  // so later calls leave it alone.
  static VString typeName(std::int16_t type);

  std::int16_t type = 0;
  std::int32_t id = 0;     // the topic, the user (group change) or the start number
  std::uint32_t time = 0;  // seconds since 1970
};
