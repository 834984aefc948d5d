// Byte streams over memory and files.
#include "platform/views/core/vstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Serves reads and writes at one shared position, from a memory buffer or from a system file.
// VFile's overrides each look at fd_ first: with a file open they make system calls, without one
// they fall back to the buffer of VStream. The byte and line helpers are built on the virtual read
// and write, so they work over both. Opening or closing a file leaves the memory buffer as it is.
VStream::~VStream() = default;

std::size_t VStream::read(void* into, std::size_t n) {
  std::size_t count = std::min(n, remaining());
  if (count) std::memcpy(into, data_.data() + position_, count);
  position_ += count;
  return count;
}

std::size_t VStream::write(const void* from, std::size_t n) {
  if (n == 0) return 0;
  // Grows only by what passes the end: with 10 bytes of data and position 8, writing 4 makes the
  // size 12, while writing 2 leaves it at 10.
  if (position_ + n > data_.size()) data_.resize(position_ + n);
  std::memcpy(data_.data() + position_, from, n);
  position_ += n;
  if (data_.size() > capacity_) capacity_ = data_.size();
  return n;
}

bool VStream::seek(std::size_t position) {
  // The end itself is a valid position; a write there appends.
  if (position > data_.size()) return false;
  position_ = position;
  return true;
}

int VStream::getByte() {
  std::uint8_t byte;
  return read(&byte, 1) == 1 ? byte : -1;
}

void VStream::putLine(std::string_view text) {
  write(text.data(), text.size());
  if (text.empty() || (text.back() != '\r' && text.back() != '\n')) write("\r\n", 2);
}

std::string VStream::getLine(std::size_t count) {
  std::string line;
  // The line end counts towards `count`. An empty result can mean an empty line as well as the end
  // of the data.
  while (line.size() < count) {
    int c = getByte();
    if (c < 0) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void VStream::setCapacity(std::size_t capacity) {
  capacity_ = capacity;
  // Reserves memory without changing the size; a capacity below the present size cuts nothing off.
  data_.reserve(capacity + 1);
}

void VStream::assign(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  data_.assign(bytes, bytes + n);
  capacity_ = std::max(capacity_, n);
  position_ = 0;
}

V_REGISTER(VStream, "VStream", vCreate<VStream>, &VObject::classRecord());

VFile::~VFile() { close(); }

bool VFile::open(const std::string& path, Mode mode) {
  // Releases the file held so far, whose descriptor would otherwise be lost. If the open then
  // fails, the stream works on memory.
  close();
  int flags = mode == ReadOnly    ? O_RDONLY
              : mode == ReadWrite ? O_RDWR
              : mode == Create    ? (O_RDWR | O_CREAT | O_TRUNC)
                                  : (O_RDWR | O_CREAT | O_EXCL);
  // The umask decides who else may write a new file: in a database
  // directory shared by a group, the other workstations' users must.
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void VFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t VFile::read(void* into, std::size_t n) {
  if (fd_ < 0) return VStream::read(into, n);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd_, static_cast<char*>(into) + done, n - done);
    // One system call may deliver less than asked, so the loop goes on until n bytes are in. The
    // end of the file (0) and an error (negative) both end it and show only as a short count.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t VFile::write(const void* from, std::size_t n) {
  if (fd_ < 0) return VStream::write(from, n);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd_, static_cast<const char*>(from) + done, n - done);
    // As in read, partial writes are continued; a result below n tells the caller that not all was
    // written.
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

bool VFile::seek(std::size_t position) {
  if (fd_ < 0) return VStream::seek(position);
  // Unlike the memory stream, a file accepts a position past its end.
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

std::size_t VFile::position() const {
  if (fd_ < 0) return VStream::position();
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<std::size_t>(at);
}

std::size_t VFile::size() const {
  if (fd_ < 0) return VStream::size();
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

V_REGISTER(VFile, "VFile", vCreate<VFile>, &VStream::classRecord());
