// String changers: the encipherer and the compressor that the record store
// attaches to an archive so that the strings of a record are stored changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vobject.h"

class TDataChanger : public VObject, public VDataChanger {
  V_CLASS(TDataChanger);

  enum : std::uint16_t { kNone = 0, kEncipher = 1, kCompress = 2 };

  TDataChanger() = default;
  explicit TDataChanger(std::uint16_t type) : changeType_(type) {}
  ~TDataChanger() override;

  std::uint16_t changeType() const override { return changeType_; }
  void setChangeType(std::uint16_t type) override;
  // Frees the old tables and builds those the type calls for.
  virtual void buildTables() {}
  virtual void freeTables() {}
  void reset() override { buildTables(); }

 protected:
  std::uint16_t changeType_ = kNone;
};

class TEncrypter;

// Change type 2: a 6-bit packing of digits, letters, blank, comma and full
// stop; other characters are escaped.
class TCompressor : public TDataChanger {
  V_CLASS(TCompressor);

  TCompressor() = default;
  // A reading changer: type 0, tables not built, the key kept for
  // enciphered strings.
  explicit TCompressor(std::int32_t key) : key_(key) {}
  // A changer of the given type with its tables built.
  TCompressor(std::uint16_t type, std::int32_t key);
  ~TCompressor() override;

  void buildTables() override;
  void freeTables() override { hasTables_ = false; }
  void putString(const char* text, std::uint32_t length, VArchiver& archive) override;
  void getString(char* buffer, std::uint32_t length, VArchiver& archive) override;

 private:
  std::int32_t key_ = 0;
  bool hasTables_ = false;
  bool built_ = false;  // the tables are filled in (they depend on nothing)
  std::array<std::uint8_t, 64> decodeTable_{};
  std::array<std::uint8_t, 256> encodeTable_{};
  // Enciphered strings met by a reader, deciphered with the key.
  std::unique_ptr<TEncrypter> decipher_;
};

// Change type 1: a keyed substitution with a running key, so the strings of
// a file cannot be read without the file's key.
class TEncrypter : public TDataChanger {
  V_CLASS(TEncrypter);

  TEncrypter() = default;
  TEncrypter(std::uint16_t type, std::int32_t key);
  // A reading changer: type 0, tables not built, the key kept.
  explicit TEncrypter(std::int32_t key) : key_(key) {}
  ~TEncrypter() override;

  void buildTables() override;
  void freeTables() override { hasTables_ = false; }
  void putString(const char* text, std::uint32_t length, VArchiver& archive) override;
  void getString(char* buffer, std::uint32_t length, VArchiver& archive) override;

 private:
  std::int32_t key_ = 0;
  bool hasTables_ = false;
  bool built_ = false;  // the tables hold the key's (they depend on it alone)
  std::array<std::uint8_t, 256> substitutionTable_{};
  std::array<std::uint8_t, 256> inverseTable_{};
  std::array<std::uint8_t, 32> runningKey_{};
};
