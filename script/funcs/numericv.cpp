// NumericV and its archive form.
#include "script/funcs/numericv.h"

#include "platform/views/core/varchiver.h"

// Archives a number as one bare double, so getFrom and putTo must change together or stored values
// are misread.
NumericV::~NumericV() = default;

void NumericV::getFrom(VArchiver& archive) { value = archive.getDouble(); }

void NumericV::putTo(VArchiver& archive) const { archive.putDouble(value); }

V_REGISTER(NumericV, "NumericV", vCreate<NumericV>, &VObject::classRecord());
