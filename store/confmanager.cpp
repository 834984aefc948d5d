// The conference manager interface.
#include "store/confmanager.h"

ConfManager::~ConfManager() = default;

V_REGISTER(ConfManager, "ConfManager", nullptr, &VObject::classRecord(), &TMessageable::classRecord());
