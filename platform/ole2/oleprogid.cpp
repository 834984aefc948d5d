// Program identifiers, from the registry of kinds.
#include "platform/ole2/olekinds.h"

// A kind without an identifier counts as unregistered; past the argument check, failure leaves the
// output null.
HRESULT ProgIDFromCLSID(const CLSID& clsid, char** progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  const OleKind* kind = oleKindOf(clsid);
  if (!kind || kind->progId.empty()) return REGDB_E_CLASSNOTREG;
  *progId = oleStrDup(kind->progId);
  return S_OK;
}

// Both arguments are checked before either is used, and an unknown identifier also clears the
// caller's class.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  const OleKind* kind = oleKindOfProgId(progId);
  if (!kind) {
    *clsid = CLSID_NULL;
    return hresult(0x800401F3);  // CO_E_CLASSSTRING
  }
  *clsid = kind->clsid;
  return S_OK;
}
