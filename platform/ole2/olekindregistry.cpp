// The registry of object kinds: the kinds built into this layer, then any
// the program or a test adds.
#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/olekinds.h"

namespace {

std::vector<OleKind>& registry() {
  static std::vector<OleKind> kinds = builtinOleKinds();
  return kinds;
}

}  // namespace

const std::vector<OleKind>& oleKinds() { return registry(); }

const OleKind* oleKindOf(const CLSID& clsid) {
  for (const OleKind& kind : registry())
    if (kind.clsid == clsid) return &kind;
  return nullptr;
}

const OleKind* oleKindOfProgId(std::string_view progId) {
  for (const OleKind& kind : registry())
    if (kind.progId == progId) return &kind;
  return nullptr;
}

void addOleKind(OleKind kind) {
  for (OleKind& existing : registry()) {
    if (existing.clsid == kind.clsid) {
      existing = std::move(kind);
      return;
    }
  }
  registry().push_back(std::move(kind));
}
