// Program identifiers of the kinds of object this layer knows, in place of
// the system's registry of classes.
#pragma once

#include "platform/ole2/olebase.h"

constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);

// The identifier of a class ("Konferra.Note"), the caller's to free with
// OleStdFreeString; REGDB_E_CLASSNOTREG for a class no kind has.
HRESULT ProgIDFromCLSID(const CLSID& clsid, char** progId);
// The class of an identifier (compared exactly); CO_E_CLASSSTRING, and
// CLSID_NULL, for one no kind has.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
