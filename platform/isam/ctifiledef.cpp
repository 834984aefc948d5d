// File, index and key-segment definitions.
#include "platform/isam/ctifiledef.h"

// Builds the definitions as a chain of ownership: a file definition holds at most one index, which
// holds at most one segment, so destroying the file definition frees them all. The add methods
// return plain pointers that stay the owner's, and refuse a second call with null, leaving the
// first definition as it was.
TCtIsegDef::~TCtIsegDef() = default;
TCtIidxDef::~TCtIidxDef() = default;

TCtIsegDef* TCtIidxDef::addSegment(std::int16_t offset, std::int16_t length, std::int16_t mode) {
  if (segment) return nullptr;
  segment = std::make_unique<TCtIsegDef>(offset, length, mode);
  segmentCount = 1;
  return segment.get();
}

TCtIFileDef::TCtIFileDef() = default;

TCtIFileDef::TCtIFileDef(std::unique_ptr<VString> nameString, std::int16_t recordLength, std::int16_t dataExtent,
                         std::int16_t dataFileMode, std::int16_t indexExtent, std::int16_t indexFileMode)
    : recordLength(recordLength),
      dataExtent(dataExtent),
      dataFileMode(dataFileMode),
      indexExtent(indexExtent),
      indexFileMode(indexFileMode),
      nameString(std::move(nameString)) {
  // The parameter of the same name has been moved from by now, so this-> is needed to reach the
  // member. Without a string, name stays "".
  if (this->nameString) name = this->nameString->gets();
}

TCtIFileDef::~TCtIFileDef() = default;

TCtIidxDef* TCtIFileDef::addIndex(std::int16_t keyLength, std::int16_t keyType, std::int16_t duplicates,
                                  std::int16_t nullKey) {
  if (index) return nullptr;
  index = std::make_unique<TCtIidxDef>(keyLength, keyType, duplicates, nullKey);
  indexCount = 1;
  return index.get();
}

V_REGISTER(TCtIsegDef, "TCtIsegDef", vCreate<TCtIsegDef>, &VObject::classRecord());
V_REGISTER(TCtIidxDef, "TCtIidxDef", vCreate<TCtIidxDef>, &VObject::classRecord());
V_REGISTER(TCtIFileDef, "TCtIFileDef", vCreate<TCtIFileDef>, &VObject::classRecord());
