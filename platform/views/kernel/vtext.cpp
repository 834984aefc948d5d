// The class library's text source.
#include "platform/views/kernel/vtext.h"

namespace {
// One source serves the whole program; while it is null, vText returns empty strings.
VTextSource gSource = nullptr;
}

VTextSource vSetTextSource(VTextSource source) {
  VTextSource old = gSource;
  gSource = source;
  return old;
}

VString vText(unsigned id) { return gSource ? VString(gSource(id)) : VString(); }
