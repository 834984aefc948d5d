// Names as the administration dialogs take them from their edit lines:
// without blanks at either end and, where they are stored, in upper case.
#pragma once

#include "platform/views/core/vstring.h"

VString trimmedText(const VString& text);
VString upperText(const VString& text);
