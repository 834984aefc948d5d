// The engine interface's out-of-line parts.
#include "platform/isam/isamengine.h"

IsamEngine::~IsamEngine() = default;
