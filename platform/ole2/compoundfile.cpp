// Reading and writing compound-file images. The layout written: the header,
// the data of the large streams, the mini stream, the mini FAT, the
// directory, then the FAT and its DIFAT sectors; each storage's children
// form a red-black tree ordered by compareNames.
#include "platform/ole2/detail/compoundfile.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/views/core/vstring.h"

namespace cfb {

namespace {

// Reader caps its sector count at this value, so a sector number that passes the range check can
// never be one of the marker values below.
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint32_t kMaxNesting = 256;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The casts to unsigned char stop a byte of 0x80 or more from being sign-extended and smearing
// ones over the upper half. Bytes FE FF read as 0xFFFE whatever the machine's own byte order.
std::uint16_t get16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t get32(const char* p) {
  return static_cast<std::uint32_t>(get16(p)) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}
void put16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(char* p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Maps one unit to exactly one unit, so a key is as long as its name and the length-first order of
// compareKeys holds for both. Surrogates pass through unchanged, as does a unit whose capital
// would not fit in 16 bits.
char16_t upperUnit(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  // Made once and kept for the life of the process. Naming the locale here keeps the process's own
  // locale from changing how names compare; if it can't be made, units from 0x80 up stay as they
  // are.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!locale) return c;
  auto up = static_cast<wint_t>(towupper_l(static_cast<wint_t>(c), locale));
  return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

// Writes one to four bytes by the size of the code point. U+20AC takes the three-byte branch:
// 0xE0|2, 0x80|2, 0x80|0x2C, which is E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// --- reading -----------------------------------------------------------------

class Reader {
 public:
  // Keeps a view, not a copy, so the image must stay alive until run returns. The tree it fills
  // holds its own copies of names and data.
  explicit Reader(std::string_view image) : image_(image) {}

  // The steps build on each other: the FAT is needed to follow any chain, the directory's first
  // entry gives the mini stream, and stream contents need the mini FAT and the mini stream.
  // buildTree therefore comes last. On failure the root may be left partly filled.
  HRESULT run(Node& root) {
    // The size test comes first because the header fields below are read at fixed offsets without
    // further checks.
    if (image_.size() < kSectorSize || std::memcmp(image_.data(), kSignature, 8) != 0) return STG_E_INVALIDHEADER;
    const char* h = image_.data();
    std::uint16_t major = get16(h + 26), order = get16(h + 28), shift = get16(h + 30), miniShift = get16(h + 32);
    if (order != 0xFFFE || miniShift != 6) return STG_E_INVALIDHEADER;
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return STG_E_INVALIDHEADER;
    // streamData picks between the two tables by the constant kMiniCutoff, so an image with
    // another cutoff would have its streams looked up in the wrong table.
    if (get32(h + 56) != kMiniCutoff) return STG_E_INVALIDHEADER;
    sectorSize_ = 1u << shift;
    // The header takes up a whole sector, so with 4096-byte sectors an image that passed the
    // 512-byte test can still be too short. The subtraction below relies on this.
    if (image_.size() < sectorSize_) return STG_E_DOCFILECORRUPT;
    // A last sector cut short reads as if padded with zeros.
    sectors_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((image_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_, kMaxRegSect));
    major_ = major;

    if (HRESULT hr = readFat(); failed(hr)) return hr;
    std::string directory;
    // The directory's length is known only from its chain, so no limit is given; the check for
    // repeated sectors in chainBytes still ends a loop.
    if (HRESULT hr = chainBytes(fat_, get32(h + 48), directory, sectorSize_, UINT32_MAX); failed(hr)) return hr;
    entries_ = static_cast<std::uint32_t>(directory.size() / kEntrySize);
    directory_ = std::move(directory);
    if (entries_ == 0) return STG_E_DOCFILECORRUPT;

    const char* rootEntry = entry(0);
    if (static_cast<std::uint8_t>(rootEntry[66]) != 5) return STG_E_DOCFILECORRUPT;
    std::string miniFatBytes;
    std::uint32_t miniFatCount = get32(h + 64);
    if (miniFatCount > sectors_) return STG_E_DOCFILECORRUPT;
    if (HRESULT hr = chainBytes(fat_, get32(h + 60), miniFatBytes, sectorSize_, miniFatCount); failed(hr)) return hr;
    for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(get32(miniFatBytes.data() + i));
    std::uint64_t miniSize = streamSize(rootEntry);
    if (miniSize > 0) {
      if (HRESULT hr = chainBytes(fat_, get32(rootEntry + 116), miniStream_, sectorSize_, UINT32_MAX); failed(hr))
        return hr;
      // The chain comes in whole sectors, so it may be longer than the size in the root entry and
      // is cut to it, but it must not be shorter.
      if (miniStream_.size() < miniSize) return STG_E_DOCFILECORRUPT;
      miniStream_.resize(miniSize);
    }
    used_.assign(entries_, false);
    // The root is taken from the start, so a link back to entry 0 is refused like any other
    // repeat.
    used_[0] = true;
    if (HRESULT hr = fill(root, rootEntry); failed(hr)) return hr;
    root.kind = Kind::root;
    return buildTree(root);
  }

 private:
  // A sector's bytes; sectors past the image's end are refused by callers.
  std::string_view sector(std::uint32_t number) const {
    // Sector 0 begins after the header, hence the plus one: with 512-byte sectors, sector 2 starts
    // at byte 1536. The product is taken in 64 bits so that large sector numbers don't wrap.
    std::uint64_t at = static_cast<std::uint64_t>(number + 1) * sectorSize_;
    std::uint64_t len = std::min<std::uint64_t>(sectorSize_, image_.size() - at);
    return image_.substr(at, len);
  }

  // Appends a full sector even when the image ends inside it, so callers can index up to
  // sectorSize_ without checking again.
  void copySector(std::uint32_t number, std::string& out) const {
    std::string_view bytes = sector(number);
    out.append(bytes);
    out.append(sectorSize_ - bytes.size(), '\0');
  }

  // Gathers the numbers of the FAT's sectors, first from the 109 slots in the header and then from
  // the DIFAT chain, and joins the contents of those sectors into fat_.
  HRESULT readFat() {
    const char* h = image_.data();
    std::uint32_t fatCount = get32(h + 44), difatCount = get32(h + 72);
    // Both counts come from the image; bounding them by its sector count keeps a false count from
    // driving large allocations.
    if (fatCount > sectors_ || difatCount > sectors_) return STG_E_DOCFILECORRUPT;
    std::vector<std::uint32_t> fatSectors;
    for (std::uint32_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i) {
      fatSectors.push_back(get32(h + 76 + 4 * i));
    }
    std::uint32_t next = get32(h + 68);
    std::vector<bool> seen(sectors_, false);
    // The last slot of a DIFAT sector links to the next one, so a 512-byte sector holds 127 FAT
    // sector numbers, not 128.
    const std::uint32_t perDifat = sectorSize_ / 4 - 1;
    for (std::uint32_t d = 0; fatSectors.size() < fatCount; ++d) {
      if (d >= difatCount || next >= sectors_ || seen[next]) return STG_E_DOCFILECORRUPT;
      seen[next] = true;
      std::string bytes;
      copySector(next, bytes);
      for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i) {
        fatSectors.push_back(get32(bytes.data() + 4 * i));
      }
      next = get32(bytes.data() + 4 * perDifat);
    }
    for (std::uint32_t s : fatSectors) {
      if (s >= sectors_) return STG_E_DOCFILECORRUPT;
      std::string bytes;
      copySector(s, bytes);
      for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(get32(bytes.data() + 4 * i));
    }
    return S_OK;
  }

  // The bytes of a chain of sectors in `table`, at most `limit` sectors
  // long. A chain that loops, leaves the table or the image is corrupt.
  HRESULT chainBytes(const std::vector<std::uint32_t>& table, std::uint32_t start, std::string& out, std::uint32_t unit,
                     std::uint32_t limit) const {
    const bool mini = unit == kMiniSectorSize;
    const std::uint64_t available = mini ? miniStream_.size() / kMiniSectorSize : sectors_;
    // Sized to the smaller of the table and the sectors present, so the one test of s against
    // seen.size() guards both the lookup in the table and the read of the sector. The free and end
    // markers are too large to pass it.
    std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(available, table.size())), false);
    std::uint32_t n = 0;
    for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
      // With a limit of 0, any start other than the end marker is corrupt. A chain shorter than
      // its limit is not refused here; streamData compares the byte count afterwards.
      if (s >= seen.size() || seen[s] || n >= limit) return STG_E_DOCFILECORRUPT;
      seen[s] = true;
      ++n;
      if (mini) {
        out.append(miniStream_, static_cast<std::size_t>(s) * kMiniSectorSize, kMiniSectorSize);
      } else {
        copySector(s, out);
      }
    }
    return S_OK;
  }

  const char* entry(std::uint32_t id) const { return directory_.data() + static_cast<std::size_t>(id) * kEntrySize; }

  std::uint64_t streamSize(const char* e) const {
    std::uint64_t low = get32(e + 120);
    // Version 3 files may carry anything in the high half.
    return major_ == 3 ? low : low | static_cast<std::uint64_t>(get32(e + 124)) << 32;
  }

  // Fills in what storages, streams and the root have in common; the caller sets the kind, and
  // streamData the contents.
  HRESULT fill(Node& node, const char* e) const {
    std::uint16_t nameBytes = get16(e + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0) return STG_E_DOCFILECORRUPT;
    std::u16string units;
    // The stored length counts the closing zero unit, which the loop leaves out: a length of 6
    // gives the two units at offsets 0 and 2. A length of 0 or 2 gives an empty name, which
    // buildTree refuses for children.
    for (unsigned i = 0; i + 2 < nameBytes; i += 2) units += static_cast<char16_t>(get16(e + i));
    node.setName(utf8Of(units));
    node.clsid = guidFromBytes(reinterpret_cast<const std::uint8_t*>(e + 80));
    node.stateBits = get32(e + 96);
    node.created = {get32(e + 100), get32(e + 104)};
    node.modified = {get32(e + 108), get32(e + 112)};
    return S_OK;
  }

  HRESULT streamData(Node& node, const char* e) const {
    std::uint64_t size = streamSize(e);
    if (size == 0) return S_OK;
    // Checked before any chain is followed, so a false size can't ask for more memory than the
    // image could fill.
    if (size > image_.size()) return STG_E_DOCFILECORRUPT;
    std::string bytes;
    if (size < kMiniCutoff) {
      // Rounds up to whole mini sectors: 100 bytes need (100 + 63) / 64 = 2, and a third sector in
      // the chain makes the stream corrupt.
      std::uint32_t limit = static_cast<std::uint32_t>((size + kMiniSectorSize - 1) / kMiniSectorSize);
      if (HRESULT hr = chainBytes(miniFat_, get32(e + 116), bytes, kMiniSectorSize, limit); failed(hr)) return hr;
    } else {
      std::uint32_t limit = static_cast<std::uint32_t>((size + sectorSize_ - 1) / sectorSize_);
      if (HRESULT hr = chainBytes(fat_, get32(e + 116), bytes, sectorSize_, limit); failed(hr)) return hr;
    }
    if (bytes.size() < size) return STG_E_DOCFILECORRUPT;
    bytes.resize(size);
    node.data = std::move(bytes);
    return S_OK;
  }

  // Every storage's children come from walking its own tree, iteratively,
  // each entry at most once: loops and shared subtrees are corrupt, and a
  // tree thousands deep costs no stack.
  HRESULT buildTree(Node& root) {
    struct Pending {
      Node* storage;
      std::uint32_t child;
      std::uint32_t depth;
    };
    std::vector<Pending> storages{{&root, get32(entry(0) + 76), 0}};
    while (!storages.empty()) {
      Pending p = storages.back();
      storages.pop_back();
      std::vector<std::uint32_t> stack;
      if (p.child != kNoStream) stack.push_back(p.child);
      while (!stack.empty()) {
        std::uint32_t id = stack.back();
        stack.pop_back();
        if (id >= entries_ || used_[id]) return STG_E_DOCFILECORRUPT;
        used_[id] = true;
        const char* e = entry(id);
        // Left and right links lead to siblings, so they go on this storage's stack; the child
        // link at offset 76 waits in storages. The order and colours of the stored tree are not
        // relied on.
        for (std::uint32_t link : {get32(e + 68), get32(e + 72)}) {
          if (link != kNoStream) stack.push_back(link);
        }
        auto type = static_cast<std::uint8_t>(e[66]);
        if (type != 1 && type != 2) return STG_E_DOCFILECORRUPT;
        auto node = std::make_unique<Node>();
        if (HRESULT hr = fill(*node, e); failed(hr)) return hr;
        if (node->name.empty()) return STG_E_DOCFILECORRUPT;
        // Two children of one name: the second could never be found.
        for (const auto& other : p.storage->children) {
          if (other->key == node->key) return STG_E_DOCFILECORRUPT;
        }
        if (type == 2) {
          node->kind = Kind::stream;
          if (HRESULT hr = streamData(*node, e); failed(hr)) return hr;
        } else {
          node->kind = Kind::storage;
          // Storages nest no deeper than a tree can be taken apart again
          // without exhausting the stack.
          if (p.depth + 1 > kMaxNesting) return STG_E_DOCFILECORRUPT;
          // The pointer stays good after the node moves into its parent's children, because the
          // move hands over the unique_ptr and leaves the Node where it is.
          storages.push_back({node.get(), get32(e + 76), p.depth + 1});
        }
        p.storage->children.push_back(std::move(node));
      }
    }
    return S_OK;
  }

  std::string_view image_;
  std::uint32_t sectorSize_ = kSectorSize;
  std::uint32_t sectors_ = 0;
  std::uint16_t major_ = 3;
  // Indexed by sector number: fat_[s] is the sector after s, or a marker. miniFat_ does the same
  // for the 64-byte pieces of miniStream_.
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::string directory_;
  std::uint32_t entries_ = 0;
  std::string miniStream_;
  // One flag for each directory entry, shared by all storages, so an entry claimed by one storage
  // can't turn up again in another.
  std::vector<bool> used_;
};

// --- writing -------------------------------------------------------------------

struct Entry {
  const Node* node;
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint8_t color = 1;  // black
  std::uint32_t start = kEndOfChain;
  std::uint32_t size = 0;
};

// Turns a tree into an image in three steps: list the entries, give out sectors, copy bytes. The
// node pointers must stay valid throughout, and the tables only grow, so a Writer serves for one
// run.
class Writer {
 public:
  std::string run(const Node& root) {
    entries_.push_back({&root});
    // The list grows while it is walked, as addChildren appends to it; an index survives the
    // reallocation that would break an iterator. Parents thus come before their children, and the
    // root is entry 0.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].node->kind != Kind::stream) addChildren(i);
    }
    layOut();
    return image();
  }

 private:
  // The children of a storage, as a balanced tree: black, with the nodes
  // of an incomplete deepest level red, so every path holds as many blacks.
  void addChildren(std::size_t parent) {
    std::vector<const Node*> sorted;
    for (const auto& c : entries_[parent].node->children) sorted.push_back(c.get());
    std::sort(sorted.begin(), sorted.end(),
              [](const Node* a, const Node* b) { return compareKeys(a->key, b->key) < 0; });
    if (sorted.empty()) return;
    std::uint32_t first = static_cast<std::uint32_t>(entries_.size());
    for (const Node* n : sorted) entries_.push_back({n});
    // Finds the deepest level, counting from 0: levels 0 to depth hold (2 << depth) - 1 nodes.
    // Five children give depth 2, since 3 < 5 <= 7, and 5 is not 7, so the last level is
    // incomplete.
    int depth = 0;
    while ((std::size_t{2} << depth) - 1 < sorted.size()) ++depth;
    bool complete = (std::size_t{2} << depth) - 1 == sorted.size();
    std::function<std::uint32_t(std::size_t, std::size_t, int)> build = [&](std::size_t lo, std::size_t hi,
                                                                            int level) -> std::uint32_t {
      if (lo >= hi) return kNoStream;
      // The middle element becomes the parent of both halves. With five children, 2 is on top, 1
      // and 4 are below it, and 0 and 3 at level 2 are red.
      std::size_t mid = lo + (hi - lo) / 2;
      Entry& e = entries_[first + mid];
      e.color = (!complete && level == depth) ? 0 : 1;
      std::uint32_t left = build(lo, mid, level + 1);
      std::uint32_t right = build(mid + 1, hi, level + 1);
      entries_[first + mid].left = left;
      entries_[first + mid].right = right;
      return static_cast<std::uint32_t>(first + mid);
    };
    std::uint32_t top = build(0, sorted.size(), 0);
    entries_[parent].child = top;
  }

  // Adds a chain of consecutive sectors at the end of the FAT. With 5 sectors taken, a count of 3
  // links 5 to 6 to 7, ends there and returns 5. The order of calls is therefore the order in the
  // file.
  std::uint32_t allocate(std::uint32_t count) {
    std::uint32_t start = static_cast<std::uint32_t>(fat_.size());
    for (std::uint32_t i = 0; i < count; ++i) fat_.push_back(i + 1 < count ? start + i + 1 : kEndOfChain);
    return count ? start : kEndOfChain;
  }

  void layOut() {
    // Large streams first, then the mini stream and its table.
    std::uint32_t miniSectors = 0;
    for (Entry& e : entries_) {
      if (e.node->kind != Kind::stream) continue;
      e.size = static_cast<std::uint32_t>(e.node->data.size());
      if (e.size >= kMiniCutoff) {
        e.start = allocate((e.size + kSectorSize - 1) / kSectorSize);
      } else if (e.size > 0) {
        std::uint32_t n = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
        // The start of a small stream counts mini sectors within the mini stream, not sectors of
        // the file.
        e.start = miniSectors;
        for (std::uint32_t i = 0; i < n; ++i) miniFat_.push_back(i + 1 < n ? miniSectors + i + 1 : kEndOfChain);
        miniSectors += n;
      }
    }
    std::uint64_t miniBytes = std::uint64_t{miniSectors} * kMiniSectorSize;
    if (miniSectors > 0) {
      // The root entry carries the place and size of the mini stream, which is how Reader finds it
      // again.
      entries_[0].start = allocate(static_cast<std::uint32_t>((miniBytes + kSectorSize - 1) / kSectorSize));
      entries_[0].size = static_cast<std::uint32_t>(miniBytes);
    }
    miniFatCount_ = static_cast<std::uint32_t>((miniFat_.size() * 4 + kSectorSize - 1) / kSectorSize);
    miniFatStart_ = allocate(miniFatCount_);
    dirCount_ = static_cast<std::uint32_t>((entries_.size() * kEntrySize + kSectorSize - 1) / kSectorSize);
    dirStart_ = allocate(dirCount_);
    // The FAT must also map its own sectors and the DIFAT's.
    std::uint32_t data = static_cast<std::uint32_t>(fat_.size());
    // Adding FAT sectors adds sectors to map, so the count is raised until it holds. For 128 data
    // sectors the first pass needs 1, the second (128 + 1 + 127) / 128 = 2, and the third still 2.
    // DIFAT sectors join in from the 110th FAT sector.
    for (;;) {
      std::uint32_t difat = fatCount_ > kHeaderDifat ? (fatCount_ - kHeaderDifat + 126) / 127 : 0;
      std::uint32_t need = (data + fatCount_ + difat + 127) / 128;
      if (need <= fatCount_) {
        difatCount_ = difat;
        break;
      }
      fatCount_ = need;
    }
    fatStart_ = static_cast<std::uint32_t>(fat_.size());
    for (std::uint32_t i = 0; i < fatCount_; ++i) fat_.push_back(kFatSect);
    difatStart_ = difatCount_ ? static_cast<std::uint32_t>(fat_.size()) : kEndOfChain;
    for (std::uint32_t i = 0; i < difatCount_; ++i) fat_.push_back(kDifSect);
    // Taken before the resize: the free entries that pad the last FAT sector stand for no sector
    // in the image.
    sectors_ = static_cast<std::uint32_t>(fat_.size());
    fat_.resize(std::size_t{fatCount_} * 128, kFreeSect);
  }

  char* at(std::string& out, std::uint32_t sector, std::uint32_t offset = 0) {
    return out.data() + (std::size_t{sector} + 1) * kSectorSize + offset;
  }

  std::string image() {
    // Allocated once at full size, so pointers from at() stay valid, and zeroed, so the unused
    // ends of sectors need no further writing.
    std::string out((std::size_t{sectors_} + 1) * kSectorSize, '\0');
    char* h = out.data();
    std::memcpy(h, kSignature, 8);
    put16(h + 24, 0x003E);
    put16(h + 26, 3);
    put16(h + 28, 0xFFFE);
    put16(h + 30, 9);
    put16(h + 32, 6);
    put32(h + 44, fatCount_);
    put32(h + 48, dirStart_);
    put32(h + 56, kMiniCutoff);
    put32(h + 60, miniFatCount_ ? miniFatStart_ : kEndOfChain);
    put32(h + 64, miniFatCount_);
    put32(h + 68, difatStart_);
    put32(h + 72, difatCount_);
    for (std::uint32_t i = 0; i < kHeaderDifat; ++i) put32(h + 76 + 4 * i, i < fatCount_ ? fatStart_ + i : kFreeSect);
    for (std::uint32_t d = 0; d < difatCount_; ++d) {
      char* s = at(out, difatStart_ + d);
      for (std::uint32_t i = 0; i < 127; ++i) {
        // Carries on where the header's slots stop: the first slot of the second DIFAT sector has
        // index 109 + 127 = 236.
        std::uint32_t index = kHeaderDifat + d * 127 + i;
        put32(s + 4 * i, index < fatCount_ ? fatStart_ + index : kFreeSect);
      }
      put32(s + 508, d + 1 < difatCount_ ? difatStart_ + d + 1 : kEndOfChain);
    }
    // A sector holds 128 entries, so entry 300 goes to the third FAT sector at offset 4 * 44 =
    // 176.
    for (std::uint32_t i = 0; i < fat_.size(); ++i) put32(at(out, fatStart_ + i / 128, 4 * (i % 128)), fat_[i]);

    std::string mini(entries_[0].size, '\0');
    std::vector<std::uint32_t> miniTable = miniFat_;
    miniTable.resize(std::size_t{miniFatCount_} * 128, kFreeSect);
    for (std::uint32_t i = 0; i < miniTable.size(); ++i)
      put32(at(out, miniFatStart_ + i / 128, 4 * (i % 128)), miniTable[i]);
    for (const Entry& e : entries_) {
      if (e.node->kind != Kind::stream || e.size == 0) continue;
      if (e.size >= kMiniCutoff) {
        std::memcpy(at(out, e.start), e.node->data.data(), e.size);
      } else {
        std::memcpy(mini.data() + std::size_t{e.start} * kMiniSectorSize, e.node->data.data(), e.size);
      }
    }
    if (!mini.empty()) std::memcpy(at(out, entries_[0].start), mini.data(), mini.size());

    // Runs over all slots of the directory's sectors, four to a sector. Unused slots also get
    // empty links, because a zero there would point at entry 0.
    for (std::size_t i = 0; i < std::size_t{dirCount_} * 4; ++i) {
      char* d = at(out, dirStart_ + static_cast<std::uint32_t>(i / 4), static_cast<std::uint32_t>(i % 4) * kEntrySize);
      put32(d + 68, kNoStream);
      put32(d + 72, kNoStream);
      put32(d + 76, kNoStream);
      if (i >= entries_.size()) continue;
      const Entry& e = entries_[i];
      std::u16string units;
      nameUnits(i == 0 ? std::string_view("Root Entry") : std::string_view(e.node->name), units);
      // 31 units and the closing zero fill the 64-byte name field; a longer name would run into
      // the fields after it.
      units.resize(std::min(units.size(), kMaxNameUnits));
      for (std::size_t u = 0; u < units.size(); ++u) put16(d + 2 * u, units[u]);
      put16(d + 64, static_cast<std::uint32_t>((units.size() + 1) * 2));
      d[66] = static_cast<char>(i == 0 ? 5 : static_cast<int>(e.node->kind));
      d[67] = static_cast<char>(e.color);
      put32(d + 68, e.left);
      put32(d + 72, e.right);
      put32(d + 76, e.child);
      auto id = guidBytes(e.node->clsid);
      std::memcpy(d + 80, id.data(), 16);
      put32(d + 96, e.node->stateBits);
      // Streams carry no times, and a root no creation time.
      if (e.node->kind != Kind::stream) {
        if (i != 0) {
          put32(d + 100, e.node->created.dwLowDateTime);
          put32(d + 104, e.node->created.dwHighDateTime);
        }
        put32(d + 108, e.node->modified.dwLowDateTime);
        put32(d + 112, e.node->modified.dwHighDateTime);
      }
      // The root has to have Kind::root here. As a plain storage it would lose the start and size
      // of the mini stream, and with them the small streams.
      put32(d + 116, e.node->kind == Kind::storage ? 0 : e.start);
      put32(d + 120, e.node->kind == Kind::storage ? 0 : e.size);
    }
    return out;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::uint32_t miniFatCount_ = 0, miniFatStart_ = kEndOfChain;
  std::uint32_t dirCount_ = 0, dirStart_ = kEndOfChain;
  std::uint32_t fatCount_ = 0, fatStart_ = 0;
  std::uint32_t difatCount_ = 0, difatStart_ = kEndOfChain;
  std::uint32_t sectors_ = 0;
};

}  // namespace

// Joins surrogate pairs: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra
// step of i skips the second half, which would otherwise count as a lone surrogate.
std::string utf8Of(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

// Replaces what units held. On false it keeps the units decoded before the bad byte, so callers
// that need a whole name must test the result.
bool nameUnits(std::string_view name, std::u16string& units) {
  units.clear();
  for (std::size_t i = 0; i < name.size();) {
    VCodePoint c = vDecodeUtf8(name, i);
    if (!c.valid) return false;
    if (c.value >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c.value - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c.value - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c.value);
    }
    i += c.length;
  }
  return true;
}

std::u16string nameKey(std::string_view name) {
  std::u16string units;
  nameUnits(name, units);
  for (char16_t& u : units) u = upperUnit(u);
  return units;
}

// Length decides before content, so "Z" comes before "AA". Writer sorts siblings by this order.
int compareKeys(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int order = a.compare(b);
  return (order > 0) - (order < 0);
}

int compareNames(std::string_view a, std::string_view b) { return compareKeys(nameKey(a), nameKey(b)); }

// The limit counts UTF-16 units, so a character beyond U+FFFF uses up two of the 31.
bool validName(std::string_view name) {
  std::u16string units;
  if (!nameUnits(name, units) || units.empty() || units.size() > kMaxNameUnits) return false;
  return std::none_of(units.begin(), units.end(),
                      [](char16_t c) { return c == '/' || c == '\\' || c == ':' || c == '!'; });
}

// Sets name and key together. Lookup, sorting and the check for duplicates use the key alone, so
// assigning name directly would leave the node to be found under its old name.
void Node::setName(std::string_view newName) {
  name = newName;
  key = nameKey(newName);
}

// Builds the wanted key once and compares it with the stored ones, so case makes no difference.
// The node returned still belongs to this one.
Node* Node::find(std::string_view childName) const {
  std::u16string wanted = nameKey(childName);
  for (const auto& c : children) {
    if (c->key == wanted) return c.get();
  }
  return nullptr;
}

// Copies the whole subtree, sharing nothing with the source. It calls itself once per level of
// nesting, so stack use grows with depth.
std::unique_ptr<Node> Node::clone() const {
  auto copy = std::make_unique<Node>();
  copy->name = name;
  copy->key = key;
  copy->kind = kind;
  copy->clsid = clsid;
  copy->stateBits = stateBits;
  copy->created = created;
  copy->modified = modified;
  copy->data = data;
  for (const auto& c : children) copy->children.push_back(c->clone());
  return copy;
}

// Children are appended to the root, so pass a node without any, and use the tree only when the
// result is S_OK.
HRESULT read(std::string_view image, Node& root) {
  Reader reader(image);
  return reader.run(root);
}

std::string write(const Node& root) {
  Writer writer;
  return writer.run(root);
}

}  // namespace cfb
