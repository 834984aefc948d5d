// The out-of-memory handler over the standard new-handler.
#include "platform/views/core/vmemory.h"

#include <new>

namespace {

std::function<int()>& handler() {
  static std::function<int()> h;
  return h;
}
bool gInHandler = false;

// Returning makes operator new try the allocation again and come back here if that fails, so a
// handler that keeps answering nonzero must keep freeing memory; throwing ends the loop.
void onFailure() {
  if (gInHandler || !handler()) throw std::bad_alloc();
  gInHandler = true;
  int again = 0;
  try {
    again = handler()();
  } catch (...) {
    gInHandler = false;
    throw;
  }
  gInHandler = false;
  if (!again) throw std::bad_alloc();
}

}  // namespace

void vSetOutOfMemoryHandler(std::function<int()> h) {
  handler() = std::move(h);
  std::set_new_handler(handler() ? onFailure : nullptr);
}
