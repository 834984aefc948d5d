// The file, index and key-segment definitions that creating and rebuilding a
// logical file hand to the record engine.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

// Segment modes the engine understands; any other mode is taken as raw bytes.
enum IsamSegmentMode : std::int16_t {
  kSegmentBytes = 0,   // the bytes as they stand; a short record pads with NULs
  kSegmentSerial = 3,  // the engine writes the record's serial number here, big-endian
  kSegmentText = 4,    // a text up to its NUL, padded with blanks to the length
};

// Data file mode bits the engine looks at.
enum IsamFileMode : std::int16_t {
  kModeExclusive = 0,  // opened alone: refused while another has it open
  kModeShared = 1,     // opened beside others
  kModeVariable = 4,   // variable-length records (else fixed, of the record length)
};

class TCtIsegDef : public VObject {
  V_CLASS(TCtIsegDef);

  TCtIsegDef() = default;
  TCtIsegDef(std::int16_t offset, std::int16_t length, std::int16_t mode)
      : offset(offset), length(length), mode(mode) {}
  ~TCtIsegDef() override;

  std::int16_t offset = 0;
  std::int16_t length = 0;
  std::int16_t mode = 0;
};

class TCtIidxDef : public VObject {
  V_CLASS(TCtIidxDef);

  TCtIidxDef() = default;
  TCtIidxDef(std::int16_t keyLength, std::int16_t keyType, std::int16_t duplicates, std::int16_t nullKey)
      : keyLength(keyLength), keyType(keyType), duplicates(duplicates), nullKey(nullKey) {}
  ~TCtIidxDef() override;

  // Makes the index's one key segment; null when it already has one.
  TCtIsegDef* addSegment(std::int16_t offset, std::int16_t length, std::int16_t mode);

  std::int16_t keyLength = 0;
  std::int16_t keyType = 0;     // keys always compare as unsigned bytes
  std::int16_t duplicates = 0;  // non-zero: several records may share a key value
  std::int16_t nullKey = 0;
  std::int16_t emptyChar = 0;
  std::int16_t segmentCount = 0;
  std::unique_ptr<TCtIsegDef> segment;
};

class TCtIFileDef : public VObject {
  V_CLASS(TCtIFileDef);

  TCtIFileDef();
  // Takes the name over; `name` points at its text.
  TCtIFileDef(std::unique_ptr<VString> nameString, std::int16_t recordLength, std::int16_t dataExtent,
              std::int16_t dataFileMode, std::int16_t indexExtent, std::int16_t indexFileMode);
  ~TCtIFileDef() override;

  // Makes the one index definition; null when the definition already has one.
  TCtIidxDef* addIndex(std::int16_t keyLength, std::int16_t keyType, std::int16_t duplicates, std::int16_t nullKey);

  const char* name = "";
  std::int16_t dataFileNumber = -1;  // -1: the engine chooses
  std::int16_t recordLength = 0;     // fixed record, or the fixed part of a variable one
  std::int16_t dataExtent = 0;
  std::int16_t dataFileMode = 0;
  std::int16_t indexCount = 0;
  std::int16_t indexExtent = 0;
  std::int16_t indexFileMode = 0;  // also the mode in which create opens the new file
  std::unique_ptr<TCtIidxDef> index;
  std::unique_ptr<VString> nameString;
};
