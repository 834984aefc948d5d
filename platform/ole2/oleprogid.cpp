// Program identifiers from the registry of kinds.
#include "platform/ole2/oleprogid.h"

#include "platform/ole2/olekinds.h"

HRESULT ProgIDFromCLSID(const CLSID& clsid, char** progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  const OleKind* kind = oleKindOf(clsid);
  if (!kind || kind->progId.empty()) return REGDB_E_CLASSNOTREG;
  *progId = oleStrDup(kind->progId);
  return S_OK;
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  const OleKind* kind = progId && *progId ? oleKindOfProgId(progId) : nullptr;
  if (!kind) return CO_E_CLASSSTRING;
  *clsid = kind->clsid;
  return S_OK;
}
