// Objects owned whole: an object read from an archive or a record belongs
// to its reader with everything it holds. Taking one over as a class, and
// freeing one with its contents.
#pragma once

#include <memory>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vobject.h"

// Deletes the object and, inside the class library's containers (arrays,
// ordered collections, dictionaries and their pairs), every element, at any
// depth. Only for objects that own their elements alone, as everything read
// from an archive does.
void freeWithContents(VObject* object);

struct FreeWithContents {
  void operator()(VObject* object) const { freeWithContents(object); }
};
// An object read from an image, freed with whatever it holds.
using OwnedObject = std::unique_ptr<VObject, FreeWithContents>;

// Takes over an object that was read (from an archive or a record) as a T:
// a T (or derived) comes back owned; anything else is freed with its
// contents and null returned.
template <typename T>
std::unique_ptr<T> takeObjectOf(VObject* object) {
  if (object && object->isKindOf(T::classRecord())) return std::unique_ptr<T>(static_cast<T*>(object));
  freeWithContents(object);
  return nullptr;
}

template <typename T>
std::unique_ptr<T> takeObjectOf(std::unique_ptr<VObject> object) {
  return takeObjectOf<T>(object.release());
}

// Reads one object and takes it over as a T. A back-reference hands out an
// object that already has its owner, so it gives null.
template <typename T>
std::unique_ptr<T> takeObjectOf(VArchiver& archive) {
  VObject* object = archive.getObject();
  if (!object || !archive.lastReadWasNew()) return nullptr;
  return takeObjectOf<T>(object);
}

// Reads one object and frees it with its contents.
inline void discardObject(VArchiver& archive) {
  VObject* object = archive.getObject();
  if (object && archive.lastReadWasNew()) freeWithContents(object);
}

// A copy made by writing the object into a fresh archive and reading it
// back; null when the image does not read back as a T.
template <typename T>
std::unique_ptr<T> copyThroughArchive(const T& object) {
  VArchiver archive;
  archive.putObject(&object);
  archive.rewind();
  return takeObjectOf<T>(archive);
}
