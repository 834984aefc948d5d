// Laid-out lines.
#include "editor/layout/teditline.h"

// Registers laid-out lines by class name and defines their destructor.
TEditLine::~TEditLine() = default;

V_REGISTER(TEditLine, "TEditLine", vCreate<TEditLine>, &VObject::classRecord());
