// The object root and the class registry.
#include "platform/views/core/vobject.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

// Hashed, with look-ups by a view: every object record of an image names
// its class.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// A local static is built on first use, so class records constructed during start-up in other
// source files find the map ready whatever the order. Being complete before the first record is,
// it is also destroyed after the static records that erase themselves from it.
std::unordered_map<std::string, const VClass*, NameHash, std::equal_to<>>& registry() {
  static std::unordered_map<std::string, const VClass*, NameHash, std::equal_to<>> classes;
  return classes;
}

void defaultErrorBox(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

VErrorBoxHandler gErrorBox = defaultErrorBox;

}  // namespace

VClass::VClass(const char* name, std::size_t size, Factory factory, std::initializer_list<const VClass*> bases)
    : name_(name), size_(size), factory_(factory) {
  int i = 0;
  for (const VClass* base : bases) {
    // Bases after the third are silently left out, and isKindOf would not see them.
    if (i < 3) bases_[i++] = base;
  }
  auto [it, added] = registry().emplace(name_, this);
  if (!added) {
    std::fprintf(stderr, "class registry: \"%s\" registered twice\n", name);
#ifndef NDEBUG
    std::abort();
#endif
  }
}

VClass::~VClass() {
  auto it = registry().find(name_);
  // A record whose name was already taken never entered the map; the pointer check stops it from
  // removing the first holder's entry.
  if (it != registry().end() && it->second == this) registry().erase(it);
}

bool VClass::isKindOf(const VClass& other) const {
  if (this == &other) return true;
  // Searches each base's own ancestry in turn, so a class several levels up is found too.
  for (const VClass* base : bases_) {
    if (base && base->isKindOf(other)) return true;
  }
  return false;
}

const VClass* VClass::find(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

VObject::~VObject() = default;

const VClass& VObject::classRecord() {
  static const VClass record("VObject", sizeof(VObject), vCreate<VObject>, {});
  return record;
}
const VClass* VObject::isA() const { return &classRecord(); }
// Calling classRecord here puts the root in the registry at start-up, before anything looks it up
// by name.
[[maybe_unused]] static const VClass& VObject_registration = VObject::classRecord();

bool VObject::isEqual(const VObject* other) const { return this == other; }
// Never negative, so sorting objects that keep this compare leaves their order unchanged.
int VObject::compare(const VObject* other) const { return isEqual(other) ? 0 : 1; }
bool VObject::copyFrom(const VObject*) { return false; }
void VObject::getFrom(VArchiver&) {}
void VObject::putTo(VArchiver&) const {}
void VObject::reset() {}
void VObject::error(const char* message) const { gErrorBox("ERROR!", message); }

VErrorBoxHandler vSetErrorBoxHandler(VErrorBoxHandler handler) {
  VErrorBoxHandler old = gErrorBox;
  // Null brings back the standard error output, so gErrorBox can be called without a check.
  gErrorBox = handler ? handler : defaultErrorBox;
  return old;
}
