// The kinds built into this layer.
#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/kinds/olepackage.h"

std::vector<OleKind> builtinOleKinds() { return {olePackageKind(), olePictureKind()}; }

HRESULT bindFileSource(const std::string&, const IID&, void** out) {
  if (out) *out = nullptr;
  return MK_E_UNAVAILABLE;
}
