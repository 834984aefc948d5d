// The interfaces' destructors.
#include "script/host/tscripthost.h"

TTraceOutput::~TTraceOutput() = default;
TScriptHost::~TScriptHost() = default;
