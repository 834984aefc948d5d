// Item handles: the lasting identity of a stored user or group (THandle), a
// topic (CHandle) and a database byte stream (TSHandle).
#pragma once

#include <cstdint>
#include <string>

#include "platform/views/core/vobject.h"

class THandle : public VObject {
  V_CLASS(THandle);

  THandle() = default;
  THandle(std::int32_t first, std::int32_t second, std::int32_t third) : first(first), second(second), third(third) {}
  ~THandle() override;

  // All three numbers 0: no item.
  bool isEmpty() const { return first == 0 && second == 0 && third == 0; }

  bool isEqual(const VObject* other) const override;
  // Orders by third, then second, then first (signed).
  int compare(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;

 protected:
  int compareNumbers(const THandle& other) const;
  bool sameNumbers(const THandle& other) const {
    return first == other.first && second == other.second && third == other.third;
  }
  // The embedded THandle record of CHandle and TSHandle.
  void putNumbers(VArchiver& archive) const;
  void getNumbers(VArchiver& archive);
};

class CHandle : public THandle {
  V_CLASS(CHandle);

  CHandle() = default;
  CHandle(std::int32_t itemNumber, std::int32_t first, std::int32_t second, std::int32_t third)
      : THandle(first, second, third), itemNumber(itemNumber) {}
  ~CHandle() override;

  bool isEmpty() const { return THandle::isEmpty() && itemNumber == 0; }
  bool isEqual(const VObject* other) const override;
  int compare(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t itemNumber = 0;
};

class TSHandle : public THandle {
  V_CLASS(TSHandle);

  TSHandle() = default;
  TSHandle(std::int32_t value, std::int32_t first, std::int32_t second, std::int32_t third)
      : THandle(first, second, third), value(value) {}
  ~TSHandle() override;

  bool isEmpty() const { return THandle::isEmpty() && value == 0; }
  // Compares like THandle: stream handles that differ only in value
  // compare as 0, while isEqual tells them apart.
  bool isEqual(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t value = 0;
};

// The 12 key bytes of a handle: second, third, first, each big-endian.
std::string handleKey(const THandle& handle);
// The 13-byte record key: the handle's key bytes and a record-type letter.
std::string handleKey(const THandle& handle, char recordType);
