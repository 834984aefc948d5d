// TDbQueue: a first-in, first-out queue of archived objects in one data file
// of the store (the update events of the conference manager).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/core/vobject.h"

class TDatabase;

class TDbQueue : public VObject {
  V_CLASS(TDbQueue);

  TDbQueue() = default;
  TDbQueue(TDatabase* store, std::int32_t file) : file_(file), store_(store) {}
  ~TDbQueue() override;

  // Adds one entry behind the others; the store's code.
  int push(const VObject& object);
  // The first entry, taken off the queue; null when empty (903) or on failure.
  std::unique_ptr<VObject> pop();
  // The first entry, left in the queue.
  std::unique_ptr<VObject> front();
  void reset() override {}

 private:
  std::int32_t file_ = -1;
  TDatabase* store_ = nullptr;
};
