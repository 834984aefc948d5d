// The object archive: object records, longs, doubles, chars, blocks and
// strings in text or binary mode.
#include "platform/views/core/varchiver.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/views/core/vbyteorder.h"

namespace {

// Nesting beyond this is no image the program wrote; it would only exhaust
// the stack.
constexpr int kMaxDepth = 600;

// Copies for back-references may read the image again, but a few nested
// repeats must not grow into reading it millions of times.
constexpr std::size_t kCopyFactor = 16;
constexpr std::size_t kCopyAllowance = 64 * 1024;

// atol without its undefined overflow: leading blanks, a sign, digits; the
// low 32 bits of the value.
std::int32_t parseLong(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  std::uint32_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(line[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace

VDataChanger::~VDataChanger() = default;
VElementBuffer::~VElementBuffer() = default;

VArchiver::VArchiver() = default;

VArchiver::~VArchiver() { close(); }

void VArchiver::resetTables() {
  writeTables_ = readTables_ = false;
  writeClasses_.clear();
  writeObjects_.clear();
  readClasses_.clear();
  readObjects_.clear();
  temporaries_.clear();
  classCount_ = objectCount_ = 0;
  copied_ = 0;
}

void VArchiver::rewind() {
  resetTables();
  changer_ = nullptr;
  pendingChangeType_ = 0;
  changeTypeRead_ = 0;
  bad_ = false;
  seek(0);
}

void VArchiver::close() {
  resetTables();
  VFile::close();
}

void VArchiver::reserve(std::uint32_t length) {
  std::size_t want = length;
  if (want > capacity_) want += 1000;
  data_.reserve(want + 1);
  capacity_ = want;
}

void VArchiver::setDataChanger(VDataChanger* changer) {
  changer_ = changer;
  pendingChangeType_ = changer ? changer->changeType() : 0;
}

bool VArchiver::checkCount(std::int64_t count, std::size_t minBytes) {
  if (bad_ || count < 0 || static_cast<std::uint64_t>(count) * (minBytes ? minBytes : 1) > remaining()) {
    bad_ = true;
    return false;
  }
  return true;
}

std::size_t VArchiver::read(void* into, std::size_t n) {
  if (bad_) return 0;
  std::size_t got = VFile::read(into, n);
  // Every byte an object reads must be in the image: one that ends inside
  // an object is damaged, not an object with empty parts.
  if (got < n && (depth_ > 0 || inRecord_)) bad_ = true;
  return got;
}

std::string VArchiver::textLine(std::size_t count) {
  if (isOpen()) return getLine(count);
  return std::string(lineInPlace(count));
}

std::string_view VArchiver::lineInPlace(std::size_t count) {
  if (bad_) return {};
  // An image in memory is read in place rather than a byte at a time: a
  // tree of many topics is thousands of lines. The line ends as getLine's
  // would, and so does a read past the end.
  std::size_t at = std::min(position_, data_.size());
  std::size_t limit = at + std::min(count, data_.size() - at);
  const auto* newline =
      limit > at ? static_cast<const std::uint8_t*>(std::memchr(data_.data() + at, '\n', limit - at)) : nullptr;
  std::size_t end = newline ? static_cast<std::size_t>(newline - data_.data()) + 1 : limit;
  if (!newline && end - at < count && (depth_ > 0 || inRecord_)) bad_ = true;
  position_ = std::max(position_, end);
  std::string_view line(reinterpret_cast<const char*>(data_.data()) + at, end - at);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

int VArchiver::nextByte() {
  // A byte of an image in memory is taken in place; anything else (a file,
  // the end, a damaged image) goes the way of every read.
  if (!bad_ && !isOpen() && position_ < data_.size()) return data_[position_++];
  return getByte();
}

std::size_t VArchiver::peek(void* into, std::size_t n) {
  if (bad_) return 0;
  std::size_t at = position();
  std::size_t got = VFile::read(into, n);
  seek(at);
  return got;
}

bool VArchiver::putObject(const VObject* object, bool unshared) {
  writeTables_ = true;
  if (!object) {
    putByte('0');
    return true;
  }
  putByte(isText() ? 'A' : 'B');
  if (pendingChangeType_ != 0) {
    putByte('E');
    putLong(pendingChangeType_);
    pendingChangeType_ = 0;
  }
  if (!unshared) {
    auto known = writeObjects_.find(object);
    if (known != writeObjects_.end()) {
      putByte('O');
      putLong(known->second);
      return true;
    }
  }
  std::int32_t number = objectCount_++;
  if (!unshared) writeObjects_[object] = number;
  const VClass* c = object->isA();
  auto klass = writeClasses_.find(c);
  if (klass != writeClasses_.end()) {
    putByte('C');
    putLong(klass->second);
  } else {
    writeClasses_[c] = classCount_++;
    putByte('c');
    putLine(c->name());
  }
  putByte('o');
  object->putTo(*this);
  return true;
}

VObject* VArchiver::getObject(VObject* fill) { return readRecord(fill, false); }

VObject* VArchiver::getTemporary() { return readRecord(nullptr, true); }

VObject* VArchiver::readRecord(VObject* fill, bool temporary) {
  readTables_ = true;
  lastReadNew_ = false;
  if (bad_) return nullptr;
  const VClass* klass = nullptr;
  // An image may end before a record, never inside one.
  struct InRecord {
    bool& flag;
    bool was;
    ~InRecord() { flag = was; }
  } inRecord{inRecord_, inRecord_};
  for (;;) {
    int tag = nextByte();
    inRecord_ = true;
    switch (tag) {
      case '0':
        return nullptr;
      case 'A':
        setText(true);
        continue;
      case 'B':
        setText(false);
        continue;
      case 'E': {
        changeTypeRead_ = static_cast<std::uint16_t>(getLong());
        if (changer_) changer_->setChangeType(changeTypeRead_);
        continue;
      }
      case 'O': {
        std::int32_t n = getLong();
        if (bad_ || n < 0 || static_cast<std::size_t>(n) >= readObjects_.size()) return nullptr;
        const ReadEntry& entry = readObjects_[static_cast<std::size_t>(n)];
        // Temporaries are shared, and so are the objects the outermost
        // caller was given; anything else has its owner and is copied.
        if (temporary && entry.archiveOwned) return entry.object;
        if (!temporary && !fill && depth_ == 0 && entry.topLevel) return entry.object;
        VObject* copy = copyOf(static_cast<std::size_t>(n), fill, temporary);
        lastReadNew_ = copy != nullptr;
        return copy;
      }
      case 'c': {
        klass = isOpen() ? VClass::find(textLine(50)) : VClass::find(lineInPlace(50));
        if (!klass) return nullptr;
        readClasses_.push_back(klass);
        break;
      }
      case 'C': {
        std::int32_t k = getLong();
        if (k < 0 || static_cast<std::size_t>(k) >= readClasses_.size()) continue;
        klass = readClasses_[static_cast<std::size_t>(k)];
        break;
      }
      default:
        return nullptr;
    }
    break;
  }
  if (nextByte() != 'o') {
    if (bad_) return nullptr;
    if (fill) fill->error("VArchiver expected an object definition");
    else VObject().error("VArchiver expected an object definition");
    return nullptr;
  }
  if (depth_ >= kMaxDepth) {
    bad_ = true;
    return nullptr;
  }
  VObject* object = fill ? fill : klass->make();
  if (!object) return nullptr;
  if (temporary) temporaries_.emplace_back(object);
  std::size_t first = readObjects_.size();
  readObjects_.push_back(
      {object, temporary, depth_ == 0 && !temporary, klass, position(), 0, readClasses_.size(), isText(), false});
  readBody(object);
  if (bad_ && depth_ == 0) {
    // The image is damaged: nothing of this record survives.
    for (std::size_t i = first; i < readObjects_.size(); ++i) readObjects_[i].object = nullptr;
    if (!fill && !temporary) delete object;
    return nullptr;
  }
  lastReadNew_ = true;
  return object;
}

void VArchiver::readBody(VObject* object) {
  std::size_t entry = readObjects_.size() - 1;
  ++depth_;
  const VClass* outer = reading_;
  reading_ = readObjects_[entry].klass;
  object->getFrom(*this);
  reading_ = outer;
  --depth_;
  readObjects_[entry].end = position();
  readObjects_[entry].done = true;
}

VObject* VArchiver::copyOf(std::size_t n, VObject* fill, bool temporary) {
  ReadEntry entry = readObjects_[n];
  // An object still being read refers to itself: there is nothing whole to
  // copy yet.
  if (!entry.done) return nullptr;
  copied_ += entry.end - entry.body;
  if (copied_ > kCopyFactor * size() + kCopyAllowance || depth_ >= kMaxDepth) {
    bad_ = true;
    return nullptr;
  }
  VObject* copy = fill ? fill : entry.klass->make();
  if (!copy) return nullptr;
  if (temporary) temporaries_.emplace_back(copy);
  // The body is read again as it was first read: the same numbers for the
  // objects inside it, the same classes, the same mode; then the tables and
  // the position are put back.
  std::vector<ReadEntry> objects = readObjects_;
  std::vector<const VClass*> classes = readClasses_;
  std::size_t resume = position();
  bool text = isText();
  readObjects_.resize(n);
  readClasses_.resize(entry.classes);
  readObjects_.push_back({copy, temporary, false, entry.klass, entry.body, 0, entry.classes, entry.text, false});
  seek(entry.body);
  setText(entry.text);
  readBody(copy);
  readObjects_ = std::move(objects);
  readClasses_ = std::move(classes);
  seek(resume);
  setText(text);
  if (bad_) {
    if (!fill && !temporary) delete copy;
    return nullptr;
  }
  return copy;
}

void VArchiver::putLong(std::int32_t value) {
  if (isText()) {
    // The decimal digits as "%d" gives them, without the cost of a format.
    char line[16];
    char* end = std::to_chars(line, line + sizeof line, value).ptr;
    putLine(std::string_view(line, static_cast<std::size_t>(end - line)));
  } else {
    std::uint8_t bytes[4];
    vPutLittleEndian(bytes, static_cast<std::uint32_t>(value));
    write(bytes, 4);
  }
}

std::int32_t VArchiver::getLong() {
  if (isText()) return isOpen() ? parseLong(textLine(20)) : parseLong(lineInPlace(20));
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  read(bytes, 4);
  return static_cast<std::int32_t>(vLittleEndianAt(bytes));
}

void VArchiver::putDouble(double value) {
  if (isText()) {
    // Seventeen digits read back exactly; older images hold six.
    char line[40];
    std::snprintf(line, sizeof line, "%.17g", value);
    putLine(line);
  } else {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::uint8_t bytes[8];
    vPutLittleEndian(bytes, bits, 8);
    write(bytes, 8);
  }
}

double VArchiver::getDouble() {
  if (isText()) {
    std::string line = textLine(30);
    return std::strtod(line.c_str(), nullptr);
  }
  std::uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  read(bytes, 8);
  std::uint64_t bits = vLittleEndianAt(bytes, 8);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void VArchiver::putChar(std::uint8_t c) {
  if (!isText() || (c >= 0x20 && c <= 0x7E && c != '\\')) {
    putByte(c);
    return;
  }
  char escape[4] = {'\\', static_cast<char>('0' + ((c >> 6) & 3)), static_cast<char>('0' + ((c >> 3) & 7)),
                    static_cast<char>('0' + (c & 7))};
  write(escape, 4);
}

std::uint8_t VArchiver::getChar() {
  int c = getByte();
  if (c < 0) return 0;
  if (!isText() || c != '\\') return static_cast<std::uint8_t>(c);
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    int digit = getByte();
    value = (value << 3) | (digit < 0 ? 0 : (digit & 7));
  }
  return static_cast<std::uint8_t>(value);
}

void VArchiver::putBlock(const void* data, std::uint32_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!isText()) {
    write(bytes, count);
  } else if (count % 4 == 0) {
    for (std::uint32_t i = 0; i < count; i += 4) {
      putLong(static_cast<std::int32_t>(vLittleEndianAt(bytes + i)));
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) putChar(bytes[i]);
  }
}

void VArchiver::getBlock(void* data, std::uint32_t count) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (!isText()) {
    std::size_t got = read(bytes, count);
    if (got < count) std::memset(bytes + got, 0, count - got);
  } else if (count % 4 == 0) {
    for (std::uint32_t i = 0; i < count; i += 4) {
      vPutLittleEndian(bytes + i, static_cast<std::uint32_t>(getLong()));
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) bytes[i] = getChar();
  }
}

void VArchiver::putString(std::string_view text) {
  auto length = static_cast<std::uint32_t>(text.size());
  putLong(static_cast<std::int32_t>(length));
  if (length == 0) return;
  if (changer_) {
    changer_->putString(text.data(), length, *this);
  } else {
    write(text.data(), length);
    putByte(0);
  }
}

std::string VArchiver::getString() {
  std::string text;
  getString(text);
  return text;
}

void VArchiver::getString(std::string& text) {
  text.clear();
  std::int32_t length = getLong();
  if (length <= 0) return;
  // A packed string takes at least three bytes for four characters; plain
  // and enciphered ones take the characters and the NUL.
  std::int64_t least = changer_ ? (static_cast<std::int64_t>(length) * 3 + 3) / 4 + 1 : std::int64_t{length} + 1;
  if (!checkCount(least, 1)) return;
  text.resize(static_cast<std::size_t>(length) + 1);
  if (changer_) {
    changer_->getString(text.data(), static_cast<std::uint32_t>(length), *this);
  } else {
    read(text.data(), text.size());
  }
  text.resize(static_cast<std::size_t>(length));
}

void VArchiver::putArray(VElementBuffer& container, std::uint32_t count) {
  putBlock(container.elementData(), static_cast<std::uint32_t>(count * container.elementSize()));
}

void VArchiver::getArray(VElementBuffer& container, std::uint32_t count) {
  if (!checkCount(count, isText() ? 1 : container.elementSize())) return;
  if (container.elementCapacity() < count) container.growTo(count);
  getBlock(container.elementData(), static_cast<std::uint32_t>(count * container.elementSize()));
}

V_REGISTER(VArchiver, "VArchiver", vCreate<VArchiver>, &VFile::classRecord());
