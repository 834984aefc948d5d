// Database streams: byte streams with random access, a size and byte-range
// locks, kept in a logical file of 256-byte records named after the
// stream's value. Embedded objects keep their data in them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/thandle.h"
#include "foundation/database/tliveobject.h"
#include "foundation/tmessageable.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"

class TDatabase;

// A closed range of numbers; empty when first > last.
class TIntegerRange : public VObject {
  V_CLASS(TIntegerRange);

  TIntegerRange() = default;
  TIntegerRange(std::int32_t first, std::int32_t last) : first(first), last(last) {}
  ~TIntegerRange() override;

  bool isEqual(const VObject* other) const override;
  // By first, then last; -1 against another class.
  int compare(const VObject* other) const override;
  bool overlaps(const TIntegerRange& other) const { return first <= other.last && other.first <= last; }
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t first = 1;
  std::int32_t last = 0;
};

struct TStreamStat {
  std::uint32_t size = 0;
  std::uint32_t modified = 0, created = 0, accessed = 0;
  std::uint32_t mode = 0;
};

// A stream is what live pictures of embedded objects stand for.
class TDBStream : public VObject, public TMessageable, public TLiveObject {
  V_CLASS(TDBStream);

  TDBStream() = default;
  explicit TDBStream(const TSHandle& handle) : handle_(handle) {}
  ~TDBStream() override;

  virtual bool open() = 0;
  // Deletes the stream's file; false while another has it open.
  bool remove() override = 0;
  virtual bool stat(TStreamStat& status) = 0;
  virtual bool unLockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) = 0;
  virtual bool lockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) = 0;
  virtual bool setSize(std::uint32_t size) = 0;
  virtual bool flush() = 0;
  virtual bool writeAt(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* written) = 0;
  virtual bool readAt(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
  virtual bool close() = 0;
  virtual bool isOpen() const = 0;
  // Groups the writes that follow into one durable commit of the store, so
  // that they land whole or not at all; 0 when the group began, and 0 when
  // it ended as asked. Ending without commit forgets the group's writes
  // here too.
  virtual int beginBatch() { return -1; }
  virtual int endBatch(bool) { return -1; }

  const TSHandle& handle() const override { return handle_; }

 protected:
  TSHandle handle_;
  std::uint16_t flags_ = 0;  // bit 0: the held block was changed
};

class TDBStreamFunc : public TDBStream {
  V_CLASS(TDBStreamFunc);

  static constexpr std::uint32_t kBlock = 256;

  TDBStreamFunc() = default;
  // Opens the stream of the handle; with `create` its file is made first.
  TDBStreamFunc(TDatabase* store, const TSHandle& handle, bool create);
  ~TDBStreamFunc() override;

  bool open() override;
  bool remove() override;
  bool stat(TStreamStat& status) override;
  bool unLockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) override;
  bool lockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) override;
  bool setSize(std::uint32_t size) override;
  bool flush() override;
  bool writeAt(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* written) override;
  bool readAt(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* read) override;
  bool close() override;
  bool isOpen() const override { return fileHandle_ > 0; }
  int beginBatch() override;
  int endBatch(bool commit) override;

  std::uint32_t length() const { return length_; }

 private:
  static std::int32_t blockOf(std::int64_t offset) {
    return static_cast<std::int32_t>(offset < 0 ? 0 : offset / kBlock + 1);
  }
  bool readHeader();
  bool writeHeader();
  void position(std::uint32_t offset);
  bool loadBlock();
  std::uint16_t validBytes(std::int32_t block) const;
  bool checkRange(std::uint32_t& offset, std::uint32_t& count, std::uint32_t type) const;
  // Whether the blocks at the ends of the held range at `index` are locked by
  // its neighbours in the sorted list.
  void sharedEnds(std::size_t index, std::int32_t firstBlock, std::int32_t lastBlock, bool& first, bool& last) const;
  void releaseBlocks(std::int32_t firstBlock, std::int32_t lastBlock, bool sharedFirst, bool sharedLast);
  void pin(bool on);

  VOrdCollect held_;  // owned TIntegerRange, sorted
  std::uint16_t valid_ = 0;
  std::string fileName_;
  std::uint32_t inBlock_ = 0;
  std::uint32_t position_ = 0;
  std::int32_t wanted_ = 0;
  std::int32_t heldBlock_ = -1;
  std::uint32_t length_ = 0;
  std::uint32_t modified_ = 0, created_ = 0, accessed_ = 0;
  std::uint16_t accessMode_ = 0x42;
  std::string buffer_ = std::string(kBlock, '\0');
  std::int32_t fileHandle_ = -1;
  TDatabase* store_ = nullptr;
};
