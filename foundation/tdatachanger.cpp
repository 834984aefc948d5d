// String changers.
#include "foundation/tdatachanger.h"

#include <cstring>

namespace {

constexpr std::uint8_t kEscape = 63;

// Plain form: the characters and their NUL.
void putPlain(const char* text, std::uint32_t length, VArchiver& archive) {
  archive.write(text, length);
  archive.putByte(0);
}

void getPlain(char* buffer, std::uint32_t length, VArchiver& archive) {
  std::size_t got = archive.read(buffer, length + 1);
  for (std::size_t i = got; i <= length; ++i) buffer[i] = 0;
  buffer[length] = 0;
}

}  // namespace

TDataChanger::~TDataChanger() = default;

void TDataChanger::setChangeType(std::uint16_t type) {
  changeType_ = type;
  buildTables();
}

V_REGISTER(TDataChanger, "TDataChanger", nullptr, &VObject::classRecord());

// --- TCompressor ----------------------------------------------------------

TCompressor::TCompressor(std::uint16_t type, std::int32_t key) : TDataChanger(type), key_(key) { buildTables(); }

TCompressor::~TCompressor() { freeTables(); }

void TCompressor::buildTables() {
  freeTables();
  if (changeType_ != kCompress) return;
  // A reader kept for many records is set to each record's type in turn.
  hasTables_ = true;
  if (built_) return;
  built_ = true;
  encodeTable_.fill(kEscape);
  decodeTable_.fill(0);
  std::uint8_t code = 1;
  auto assign = [&](char first, char last) {
    for (char c = first; c <= last; ++c) {
      encodeTable_[static_cast<std::uint8_t>(c)] = code;
      decodeTable_[code++] = static_cast<std::uint8_t>(c);
    }
  };
  assign('0', '9');
  assign('A', 'Z');
  assign('a', 'z');
  // Three rare capitals give their codes to the blank, the comma and the
  // full stop, and are escaped instead.
  const struct {
    std::uint8_t code;
    char takenBy;
    char from;
  } swaps[] = {{36, ' ', 'Z'}, {20, ',', 'J'}, {27, '.', 'Q'}};
  for (const auto& swap : swaps) {
    encodeTable_[static_cast<std::uint8_t>(swap.from)] = kEscape;
    encodeTable_[static_cast<std::uint8_t>(swap.takenBy)] = swap.code;
    decodeTable_[swap.code] = static_cast<std::uint8_t>(swap.takenBy);
  }
}

void TCompressor::putString(const char* text, std::uint32_t length, VArchiver& archive) {
  if (!hasTables_) {
    putPlain(text, length, archive);
    return;
  }
  bool packing = true;
  int phase = 0;
  std::uint8_t pending = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    auto c = static_cast<std::uint8_t>(text[i]);
    std::uint8_t k = encodeTable_[c];
    if (!packing) {
      if (k == kEscape) {
        archive.putByte(c);
        continue;
      }
      archive.putByte('0');
      packing = true;
    }
    switch (phase) {
      case 0:
        pending = static_cast<std::uint8_t>(k << 2);
        break;
      case 1:
        archive.putByte(static_cast<std::uint8_t>(pending + (k >> 4)));
        pending = static_cast<std::uint8_t>(k << 4);
        break;
      case 2:
        archive.putByte(static_cast<std::uint8_t>(pending + (k >> 2)));
        pending = static_cast<std::uint8_t>(k << 6);
        break;
      case 3:
        archive.putByte(static_cast<std::uint8_t>(pending + k));
        break;
    }
    phase = (phase + 1) % 4;
    if (k == kEscape) {
      packing = false;
      if (phase != 0) {
        archive.putByte(pending);
        phase = 0;
      }
      archive.putByte(c);
    }
  }
  if (phase != 0) archive.putByte(pending);
  archive.putByte(0);
}

void TCompressor::getString(char* buffer, std::uint32_t length, VArchiver& archive) {
  if (changeType_ == kEncipher) {
    if (!decipher_) decipher_ = std::make_unique<TEncrypter>(kEncipher, key_);
    decipher_->getString(buffer, length, archive);
    return;
  }
  if (!hasTables_) {
    getPlain(buffer, length, archive);
    return;
  }
  std::uint32_t made = 0;
  bool packing = true;
  int phase = 0;
  std::uint8_t carry = 0;
  // Takes one decoded code: 0 is padding, 63 ends packing.
  auto take = [&](std::uint8_t code) {
    if (code == 0) return;
    if (code == kEscape) {
      packing = false;
    } else if (made < length) {
      buffer[made++] = static_cast<char>(decodeTable_[code]);
    }
  };
  while (made < length) {
    int next = archive.getByte();
    if (next < 0) break;  // the data ended early: the rest stays empty
    auto e = static_cast<std::uint8_t>(next);
    if (!packing) {
      if (e == '0') {
        packing = true;
        phase = 0;
      } else {
        buffer[made++] = static_cast<char>(e);
      }
      continue;
    }
    switch (phase) {
      case 0:
        take(e >> 2);
        carry = static_cast<std::uint8_t>((e & 3) << 4);
        phase = 1;
        break;
      case 1:
        take(static_cast<std::uint8_t>(carry + (e >> 4)));
        carry = static_cast<std::uint8_t>((e & 15) << 2);
        phase = 2;
        break;
      case 2:
        take(static_cast<std::uint8_t>(carry + (e >> 6)));
        if (packing) take(e & 63);
        phase = 0;
        break;
    }
  }
  for (std::uint32_t i = made; i < length; ++i) buffer[i] = 0;
  archive.getByte();
  buffer[length] = 0;
}

V_REGISTER(TCompressor, "TCompressor", vCreate<TCompressor>, &TDataChanger::classRecord());

// --- TEncrypter -----------------------------------------------------------

TEncrypter::TEncrypter(std::uint16_t type, std::int32_t key) : TDataChanger(type), key_(key) { buildTables(); }

TEncrypter::~TEncrypter() { freeTables(); }

void TEncrypter::buildTables() {
  freeTables();
  if (changeType_ != kEncipher || key_ <= 0) return;
  // A reader kept for many records is set to each record's type in turn.
  hasTables_ = true;
  if (built_) return;
  built_ = true;
  // Stored records depend on these tables: the stepping rule, its constants
  // and the running-key positions must never change.
  std::uint32_t state = static_cast<std::uint32_t>(key_);
  for (int i = 0; i < 256; ++i) substitutionTable_[i] = static_cast<std::uint8_t>(i);
  for (int i = 255; i > 1; --i) {
    state = state * 1103515245u + 12345u;
    int j = 1 + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i));
    std::swap(substitutionTable_[i], substitutionTable_[j]);
  }
  for (int i = 0; i < 256; ++i) inverseTable_[substitutionTable_[i]] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 31; ++i) runningKey_[i] = substitutionTable_[(i * 37 + 11) & 0xFF];
  runningKey_[31] = 0;
}

void TEncrypter::putString(const char* text, std::uint32_t length, VArchiver& archive) {
  if (!hasTables_) {
    putPlain(text, length, archive);
    return;
  }
  for (std::uint32_t i = 0; i <= length; ++i) {
    auto b = i < length ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0};
    if (b == 0) {
      archive.putByte(0);
      continue;
    }
    std::uint8_t rk = runningKey_[i % 32];
    auto sum = static_cast<std::uint8_t>(b + rk);
    if (sum == 0) sum = rk;  // never write a 0 for a character
    archive.putByte(substitutionTable_[sum]);
  }
}

void TEncrypter::getString(char* buffer, std::uint32_t length, VArchiver& archive) {
  if (!hasTables_) {
    getPlain(buffer, length, archive);
    return;
  }
  // Read whole, not byte by byte: a comment's text is most of its record.
  // Bytes past the end of the data count as 0, as a failed byte read does.
  const std::size_t size = std::size_t{length} + 1;
  std::size_t got = archive.read(buffer, size);
  if (got < size) std::memset(buffer + got, 0, size - got);
  // Without branches, a running key's length at a time: most of a
  // comment's reading is here. A 0 stays 0; a character that the key
  // would turn into 0 was written as the key itself.
  auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
  auto decipher = [&](std::size_t i, std::uint8_t rk) {
    const std::uint8_t t = inverseTable_[bytes[i]];
    const auto d = static_cast<std::uint8_t>(t - rk);
    bytes[i] = t == 0 ? std::uint8_t{0} : d == 0 ? static_cast<std::uint8_t>(0 - rk) : d;
  };
  std::size_t i = 0;
  for (; i + runningKey_.size() <= size; i += runningKey_.size()) {
    for (std::size_t k = 0; k < runningKey_.size(); ++k) decipher(i + k, runningKey_[k]);
  }
  for (; i < size; ++i) decipher(i, runningKey_[i % runningKey_.size()]);
  buffer[length] = 0;
}

V_REGISTER(TEncrypter, "TEncrypter", vCreate<TEncrypter>, &TDataChanger::classRecord());
