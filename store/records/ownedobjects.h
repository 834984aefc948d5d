// Objects that a stored record owns whole: freeing them with their
// contents, reading one of a given class, copying one through an archive.
#pragma once

#include <memory>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vobject.h"

// Deletes the object and, inside the class library's containers (arrays,
// ordered collections, dictionaries and their pairs), every element, at any
// depth. Only for objects that own their elements alone.
void freeWithContents(VObject* object);

struct FreeWithContents {
  void operator()(VObject* object) const { freeWithContents(object); }
};
// An object read from an image, freed with whatever it holds.
using OwnedObject = std::unique_ptr<VObject, FreeWithContents>;

// Reads one object and keeps it when it is a T (or derived); anything else
// the image held is freed with its contents.
template <typename T>
std::unique_ptr<T> takeObjectOf(VArchiver& archive) {
  VObject* object = archive.getObject();
  // A back-reference hands out an object that already has its owner.
  if (!object || !archive.lastReadWasNew()) return nullptr;
  if (object->isKindOf(T::classRecord())) return std::unique_ptr<T>(static_cast<T*>(object));
  freeWithContents(object);
  return nullptr;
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
