// The PostMaster's own records.
#include "store/records/cmailnote.h"

#include "platform/views/core/varchiver.h"

// Archives a note as five values led by a version number; getFrom must take them in the order
// putTo writes them.
CMailNote::~CMailNote() = default;

void CMailNote::putTo(VArchiver& archive) const {
  VTextMode mode(archive);
  archive.putLong(0);
  archive.putLong(kind);
  archive.putString(key.view());
  // Times above 2147483647 go out negative and the cast in getFrom restores them: 3000000000 is
  // written as -1294967296.
  archive.putLong(static_cast<std::int32_t>(written));
  archive.putString(text.view());
}

void CMailNote::getFrom(VArchiver& archive) {
  VTextMode mode(archive);
  archive.getLong();  // the version: one form so far
  kind = static_cast<char>(archive.getLong());
  key = VString(archive.getString());
  written = static_cast<std::uint32_t>(archive.getLong());
  text = VString(archive.getString());
}

V_REGISTER(CMailNote, "CMailNote", vCreate<CMailNote>, &VObject::classRecord());
