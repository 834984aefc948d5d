// Byte streams: VStream over a growable memory buffer, VFile over a named
// file or, when none is open, the same memory buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/core/vobject.h"

class VStream : public VObject {
  V_CLASS(VStream);

  VStream() = default;
  ~VStream() override;

  // Reads up to n bytes at the position; returns the count read.
  virtual std::size_t read(void* into, std::size_t n);
  // Writes n bytes at the position, growing the data; returns n on success.
  virtual std::size_t write(const void* from, std::size_t n);
  virtual bool seek(std::size_t position);
  virtual std::size_t position() const { return position_; }
  virtual std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return size() > position() ? size() - position() : 0; }

  // One byte, or -1 at the end of the data.
  int getByte();
  void putByte(std::uint8_t byte) { write(&byte, 1); }

  // The text followed by CR LF unless it already ends with CR or LF.
  void putLine(std::string_view text);
  // Bytes up to and including LF, at most `count` of them, without the
  // trailing CR and LF.
  std::string getLine(std::size_t count);

  bool isText() const { return text_; }
  void setText(bool text) { text_ = text; }

  // The memory buffer (the whole data of a memory stream).
  const std::vector<std::uint8_t>& buffer() const { return data_; }
  std::vector<std::uint8_t>& buffer() { return data_; }
  std::size_t capacity() const { return capacity_; }
  void setCapacity(std::size_t capacity);
  // Replaces the data and seeks to 0.
  void assign(const void* data, std::size_t n);

 protected:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
  std::size_t capacity_ = 0;
  bool text_ = false;
};

class VFile : public VStream {
  V_CLASS(VFile);

  // Create truncates an existing file; CreateNew refuses one.
  enum Mode { ReadOnly, ReadWrite, Create, CreateNew };

  VFile() = default;
  ~VFile() override;
  VFile(const VFile&) = delete;
  VFile& operator=(const VFile&) = delete;

  // Opens a named file (Create truncates or makes it); true on success.
  bool open(const std::string& path, Mode mode);
  virtual void close();
  bool isOpen() const { return fd_ >= 0; }
  // The system handle of the open file, -1 when none.
  int fd() const { return fd_; }

  std::size_t read(void* into, std::size_t n) override;
  std::size_t write(const void* from, std::size_t n) override;
  bool seek(std::size_t position) override;
  std::size_t position() const override;
  std::size_t size() const override;

 private:
  int fd_ = -1;
};
