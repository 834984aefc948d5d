// The kinds built into this layer.
#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/kinds/olefilelink.h"
#include "platform/ole2/kinds/olenote.h"
#include "platform/ole2/kinds/olepackage.h"

std::vector<OleKind> builtinOleKinds() {
  return {oleNoteKind(), olePackageKind(), olePictureKind(), oleFileLinkKind()};
}
