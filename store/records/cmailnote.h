// CMailNote: one of the PostMaster's own records of its work, kept with
// the manager's control records: a short text under a kind letter and a
// key, with the time it was written.
#pragma once

#include <cstdint>

#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class CMailNote : public VObject {
  V_CLASS(CMailNote);

  CMailNote() = default;
  CMailNote(char kind, VString key, std::uint32_t written, VString text)
      : kind(kind), key(std::move(key)), written(written), text(std::move(text)) {}
  ~CMailNote() override;

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  char kind = 0;
  // The note's key once more, so that a walk over the notes can name each.
  VString key;
  std::uint32_t written = 0;  // seconds since 1970
  VString text;
};
