// Typed names trimmed and upper-cased.
#include "windows/controls/typednames.h"

#include "foundation/tstring.h"

// Each function edits a TString copy and returns a new VString, leaving the argument unchanged.
VString trimmedText(const VString& text) {
  TString copy(text);
  copy.trim(TString::kBoth);
  return VString(copy);
}

VString upperText(const VString& text) {
  TString copy(text);
  copy.toUpper();
  return VString(copy);
}
