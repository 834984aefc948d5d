// The engine interface's out-of-line parts.
#include "platform/isam/isamengine.h"

#include <array>

#include "platform/views/core/vbyteorder.h"

IsamEngine::~IsamEngine() = default;

void isamPutSerial(std::string& record, int at, std::int32_t serial) {
  if (record.size() < static_cast<std::size_t>(at) + 4) record.resize(static_cast<std::size_t>(at) + 4, '\0');
  vPut32(record.data() + at, static_cast<std::uint32_t>(serial));
}

int IsamEngine::deleteSet(int keyNumber, int dataFile, std::string_view key, int significant) {
  std::array<char, 64> scratch{};
  firstInSet(keyNumber, key, scratch, significant);
  while (report().error == 0) {
    // A delete that fails is the answer, not the end of the set.
    if (int rc = deleteRecord(dataFile)) return rc;
    nextInSet(keyNumber, scratch);
  }
  return report().error;
}

int IsamEngine::addVRecords(int dataFile, std::span<std::string> records, std::span<const int> serialAt,
                            std::span<std::int32_t> serials, std::size_t& added) {
  added = 0;
  for (std::string& record : records) {
    // A number taken before the add is the one the add uses.
    std::int32_t serial = 0;
    const bool placed = !serialAt.empty();
    if (placed) {
      serial = serialNumber(dataFile);
      if (int rc = report().error) return rc;
      isamPutSerial(record, serialAt[added], serial);
    }
    if (int rc = addVRecord(dataFile, record)) return rc;
    if (!serials.empty()) serials[added] = placed ? serial : serialNumber(dataFile);
    ++added;
  }
  return 0;
}
