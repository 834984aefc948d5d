// VArchiver: writes objects of registered classes onto a byte stream and
// reads them back, keeping each object's class and the sharing of objects
// written more than once. The byte format binds every stored record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/views/core/vstream.h"

class VArchiver;

// A transformation of the characters of every string an archive writes,
// undone on reading. The archive only refers to it; its maker owns it.
class VDataChanger {
 public:
  virtual ~VDataChanger();
  virtual std::uint16_t changeType() const = 0;
  // Sets the type and rebuilds the changer's tables.
  virtual void setChangeType(std::uint16_t type) = 0;
  // Writes `length` characters in changed form through the archive's bytes.
  virtual void putString(const char* text, std::uint32_t length, VArchiver& archive) = 0;
  // Fills `buffer` (length + 1 bytes) with the characters and a NUL.
  virtual void getString(char* buffer, std::uint32_t length, VArchiver& archive) = 0;
};

// A container whose element buffer the archive writes and reads as a block.
class VElementBuffer {
 public:
  virtual ~VElementBuffer();
  virtual std::size_t elementSize() const = 0;
  virtual std::size_t elementCapacity() const = 0;
  virtual void growTo(std::size_t elements) = 0;
  virtual std::uint8_t* elementData() = 0;
};

class VArchiver : public VFile {
  V_CLASS(VArchiver);

  VArchiver();
  ~VArchiver() override;

  // One object record; null writes '0'. An unshared object takes a number
  // but is never found again by identity.
  bool putObject(const VObject* object, bool unshared = false);
  // One object record, into `fill` or into a new object from the class's
  // factory; null on failure. The result belongs to the caller. A
  // back-reference gives the outermost caller the object it was given
  // before; anywhere else (inside an object body, or into `fill`) it gives
  // a copy read again from the referred object's bytes, so no object gets
  // two owners and no repeat is lost.
  VObject* getObject(VObject* fill = nullptr);
  // Reads an object that the archive keeps alive until rewind or close
  // (embedded temporaries); back-references to such objects resolve.
  VObject* getTemporary();

  void putLong(std::int32_t value);
  std::int32_t getLong();
  void putDouble(double value);
  double getDouble();
  void putChar(std::uint8_t c);
  std::uint8_t getChar();
  void putBlock(const void* data, std::uint32_t count);
  void getBlock(void* data, std::uint32_t count);
  void putString(std::string_view text);
  std::string getString();
  // The same into `text`, whose room is kept for the next string.
  void getString(std::string& text);
  void putArray(VElementBuffer& container, std::uint32_t count);
  void getArray(VElementBuffer& container, std::uint32_t count);

  void setDataChanger(VDataChanger* changer);
  VDataChanger* dataChanger() const { return changer_; }
  // The change type named by the last 'E' record read.
  std::uint16_t changeTypeRead() const { return changeTypeRead_; }
  void reserve(std::uint32_t length);
  // Back to position 0 with no tables and no changer; the data stays.
  void rewind();
  void close() override;

  // Set when the image is damaged: it ends before the object being read
  // does, or claims more than it holds (a length, a count, a nesting or
  // copies beyond reason). Every later read then sees the end of the data
  // and the object being read comes back null.
  bool isBad() const { return bad_; }
  void markBad() { bad_ = true; }
  // True when `count` items of at least `minBytes` each can still follow;
  // marks the archive bad otherwise.
  bool checkCount(std::int64_t count, std::size_t minBytes);

  // True when the last getObject made or filled an object rather than
  // resolving a back-reference to one read before.
  bool lastReadWasNew() const { return lastReadNew_; }
  // The class that the record being read names, for an object that its
  // getFrom is filling; null outside a body. A reader filling a stand-in
  // object learns from it how the body reads.
  const VClass* classBeingRead() const { return reading_; }

  std::size_t read(void* into, std::size_t n) override;
  // Up to n of the bytes that follow, without moving past them.
  std::size_t peek(void* into, std::size_t n);

 private:
  struct ReadEntry {
    VObject* object;
    bool archiveOwned;  // a temporary the archive keeps
    bool topLevel;      // handed to the outermost caller
    // Where its body was read, to read a copy of it again.
    const VClass* klass;
    std::size_t body;
    std::size_t end;
    std::size_t classes;  // the class list's length at the body
    bool text;
    bool done;  // false while its body is being read
  };
  // A line of a text image, as VStream::getLine reads it.
  std::string textLine(std::size_t count);
  // The same of an image in memory, as a view of its bytes.
  std::string_view lineInPlace(std::size_t count);
  int nextByte();
  VObject* readRecord(VObject* fill, bool temporary);
  void readBody(VObject* object);
  VObject* copyOf(std::size_t n, VObject* fill, bool temporary);
  void resetTables();

  VDataChanger* changer_ = nullptr;
  std::uint16_t pendingChangeType_ = 0;
  std::uint16_t changeTypeRead_ = 0;
  bool writeTables_ = false;
  bool readTables_ = false;
  std::unordered_map<const VClass*, std::int32_t> writeClasses_;
  std::unordered_map<const VObject*, std::int32_t> writeObjects_;
  std::vector<const VClass*> readClasses_;
  std::vector<ReadEntry> readObjects_;
  std::vector<std::unique_ptr<VObject>> temporaries_;
  std::int32_t classCount_ = 0;
  std::int32_t objectCount_ = 0;
  int depth_ = 0;
  std::size_t copied_ = 0;  // bytes read again for copies
  bool bad_ = false;
  bool inRecord_ = false;  // between a record's first byte and its body
  bool lastReadNew_ = false;
  const VClass* reading_ = nullptr;
};

// Classes whose data are numbers write them in text mode: the guard sets
// the mode for its lifetime and puts the previous one back.
class VTextMode {
 public:
  explicit VTextMode(VArchiver& archive) : archive_(archive), was_(archive.isText()) { archive.setText(true); }
  ~VTextMode() { archive_.setText(was_); }
  VTextMode(const VTextMode&) = delete;
  VTextMode& operator=(const VTextMode&) = delete;

 private:
  VArchiver& archive_;
  bool was_;
};
