// The display base.
#include "platform/views/pictures/vdisplay.h"

VDisplay::~VDisplay() = default;

V_REGISTER(VDisplay, "VDisplay", nullptr, &VObject::classRecord());
