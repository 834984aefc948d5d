// The object a live picture stands for: data kept in the database under a
// stream handle.
#pragma once

#include "foundation/thandle.h"

// What a live graphic needs of the stored object behind it (a database
// stream): its identity and the removal of its stored data. Deleting it
// closes it.
class TLiveObject {
 public:
  virtual ~TLiveObject() = default;
  virtual const TSHandle& handle() const = 0;
  // Deletes the stored data; true when it is gone.
  virtual bool remove() = 0;
};
