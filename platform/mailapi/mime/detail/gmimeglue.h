// What the message reader and writer share of GMime: starting it once and
// holding its objects by reference.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <type_traits>

namespace mailmime::detail {

// GMime is started on first use and left running for the rest of the run.
void startGMime();

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
// One reference to a GObject, dropped with the holder.
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

}  // namespace mailmime::detail
