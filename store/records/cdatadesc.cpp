// Described data records.
#include "store/records/detail/cdatadesc.h"

#include "platform/views/core/varchiver.h"

// Archives a record of three strings and a flag word after a version number, and reads them back
// in the same order.
CDataDesc::~CDataDesc() = default;

void CDataDesc::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putObject(&first, true);
  archive.putObject(&second, true);
  archive.putObject(&third, true);
  archive.putLong(flags);
}

void CDataDesc::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // the version: one form so far
  for (VString* field : {&first, &second, &third}) {
    // A string that cannot be read is emptied, so no text from before the call remains.
    if (!archive.getObject(field)) field->reset();
  }
  flags = static_cast<std::uint16_t>(archive.getLong());
}

V_REGISTER(CDataDesc, "CDataDesc", vCreate<CDataDesc>, &VObject::classRecord());
