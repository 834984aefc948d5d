// The compound-file format, version 3: a whole file's image read into a
// tree of storages and streams and written back out. Reading checks every
// sector number, chain and tree link it follows, so a damaged image gives
// STG_E_DOCFILECORRUPT or STG_E_INVALIDHEADER and never more work than its
// size allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole2/olebase.h"

constexpr HRESULT STG_E_DOCFILECORRUPT = hresult(0x80030109);

namespace cfb {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::size_t kMaxNameUnits = 31;

enum class Kind : std::uint8_t { storage = 1, stream = 2, root = 5 };

struct Node {
  std::string name;    // UTF-8
  std::u16string key;  // the name upper-cased, as names are compared
  Kind kind = Kind::storage;
  CLSID clsid;
  DWORD stateBits = 0;
  FILETIME created, modified;
  std::string data;  // a stream's bytes
  std::vector<std::unique_ptr<Node>> children;

  void setName(std::string_view newName);
  // The child of that name (compared as the format compares), or null.
  Node* find(std::string_view childName) const;
  std::unique_ptr<Node> clone() const;
};

// The format's order of names: shorter first, then by upper-cased UTF-16
// code units. 0 when the two names are the same element.
int compareNames(std::string_view a, std::string_view b);
// The key that orders a name: its UTF-16 units upper-cased.
std::u16string nameKey(std::string_view name);
// The order of two keys: shorter first, then by unit.
int compareKeys(const std::u16string& a, const std::u16string& b);
// UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8Of(const std::u16string& units);
// The UTF-16 length of a UTF-8 name; false when it holds invalid UTF-8.
bool nameUnits(std::string_view name, std::u16string& units);
// Whether a name may be an element's: 1 to 31 UTF-16 units, none of the
// characters the format reserves.
bool validName(std::string_view name);

// Reads an image into `root`; S_OK or why not.
HRESULT read(std::string_view image, Node& root);
// The image of a tree, sectors laid out afresh.
std::string write(const Node& root);

}  // namespace cfb
