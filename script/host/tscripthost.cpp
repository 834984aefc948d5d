// The interfaces' destructors.
#include "script/host/tscripthost.h"

// Lets a host that does not override interruption run scripts without stopping.
TTraceOutput::~TTraceOutput() = default;
TScriptHost::~TScriptHost() = default;

TScriptHost::Interruption TScriptHost::interruption() { return Interruption::kNone; }
