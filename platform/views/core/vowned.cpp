// Freeing owned objects with their contents.
#include "platform/views/core/vowned.h"

#include "platform/views/core/vcollect.h"

// Frees depth first: what a container or pair holds goes through this same function, then the
// container is emptied, and only then is the object itself deleted. Null is allowed, so empty
// slots need no test in the loops. An object that is none of the four container kinds is simply
// deleted.
void freeWithContents(VObject* object) {
  if (!object) return;
  if (object->isKindOf(VOrdCollect::classRecord())) {
    auto* list = static_cast<VOrdCollect*>(object);
    for (VObject* element : *list) freeWithContents(element);
    list->clear();
  } else if (object->isKindOf(VObjArray::classRecord())) {
    auto* array = static_cast<VObjArray*>(object);
    for (VObject* element : array->elements()) freeWithContents(element);
    array->clear();
  } else if (object->isKindOf(VDictionary::classRecord())) {
    auto* dictionary = static_cast<VDictionary*>(object);
    for (std::size_t i = 0; i < dictionary->count(); ++i) {
      VAssoc* pair = dictionary->pairAt(i);
      freeWithContents(pair->key);
      freeWithContents(pair->value);
      // Nulled once freed, so the pair holds no pointer to a deleted object when the dictionary is
      // cleared.
      pair->key = pair->value = nullptr;
    }
    dictionary->clear(false);
  } else if (object->isKindOf(VAssoc::classRecord())) {
    auto* pair = static_cast<VAssoc*>(object);
    freeWithContents(pair->key);
    freeWithContents(pair->value);
    pair->key = pair->value = nullptr;
  }
  delete object;
}
