// The OLE user interface's dialogs, Insert Object, Paste Special and
// Convert, with their request records, and the registry calls that go
// with them: user types, program identifiers, converting a storage to
// another kind and activating one kind as another. An icon picture is the
// name of a picture resource (as OleStdSwitchDisplayAspect takes it),
// handed out as a string the caller frees with OleUIMetafilePictIconFree.
#pragma once

#include <cstdint>

#include "platform/ole2/oleclient.h"

// --- results ------------------------------------------------------------------

constexpr unsigned OLEUI_FALSE = 0;
constexpr unsigned OLEUI_OK = 1;
constexpr unsigned OLEUI_CANCEL = 2;
constexpr unsigned OLEUI_ERR_STRUCTURENULL = 101;
constexpr unsigned OLEUI_ERR_CBSTRUCTINCORRECT = 103;
constexpr unsigned OLEUI_ERR_HWNDOWNERINVALID = 104;
// Insert Object: no file buffer, or one too small to hold a path.
constexpr unsigned OLEUI_IOERR_LPSZFILEINVALID = 116;
constexpr unsigned OLEUI_IOERR_CCHFILEINVALID = 119;
// Paste Special: no data object, or no paste entries.
constexpr unsigned OLEUI_IOERR_SRCDATAOBJECTINVALID = 116;
constexpr unsigned OLEUI_IOERR_ARRPASTEENTRIESINVALID = 117;

// The registered message a dialog's Help button sends to its owner, with
// the dialog's number below as the message's value.
constexpr const char* SZOLEUI_MSG_HELP = "OLEUI_MSG_HELP";
constexpr std::intptr_t IDD_INSERTOBJECT = 1000;
constexpr std::intptr_t IDD_CONVERT = 1002;
constexpr std::intptr_t IDD_PASTESPECIAL = 1003;

// --- Insert Object ------------------------------------------------------------

constexpr DWORD IOF_SHOWHELP = 0x0001;
constexpr DWORD IOF_SELECTCREATENEW = 0x0002;
constexpr DWORD IOF_SELECTCREATEFROMFILE = 0x0004;
constexpr DWORD IOF_CHECKLINK = 0x0008;
constexpr DWORD IOF_CHECKDISPLAYASICON = 0x0010;
constexpr DWORD IOF_DISABLELINK = 0x0100;
constexpr DWORD IOF_DISABLEDISPLAYASICON = 0x0400;

struct OLEUIINSERTOBJECT {
  DWORD cbStruct = 0;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char* lpszCaption = nullptr;
  // Out: the kind chosen for a new object.
  CLSID clsid;
  // In and out: the file of Create from File, NUL-terminated, in a buffer
  // of cchFile bytes of the caller's.
  char* lpszFile = nullptr;
  std::uint32_t cchFile = 0;
  // Kinds not to list.
  std::uint32_t cClsidExclude = 0;
  const CLSID* lpClsidExclude = nullptr;
  // Out: the icon to show the object as, with Display as Icon.
  char* hMetaPict = nullptr;
};

unsigned OleUIInsertObject(OLEUIINSERTOBJECT* request);

// --- Paste Special ------------------------------------------------------------

constexpr DWORD PSF_SHOWHELP = 0x0001;
constexpr DWORD PSF_SELECTPASTE = 0x0002;
constexpr DWORD PSF_SELECTPASTELINK = 0x0004;
constexpr DWORD PSF_CHECKDISPLAYASICON = 0x0008;
constexpr DWORD PSF_DISABLEDISPLAYASICON = 0x0010;

struct OLEUIPASTESPECIAL {
  DWORD cbStruct = 0;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char* lpszCaption = nullptr;
  IDataObject* lpSrcDataObj = nullptr;
  // The formats in the order of preference; an entry is offered when the
  // data object has its format (or, for a link entry, a link type).
  const OLEUIPASTEENTRY* arrPasteEntries = nullptr;
  int cPasteEntries = 0;
  const CLIPFORMAT* arrLinkTypes = nullptr;
  int cLinkTypes = 0;
  // Out: the chosen entry's index in arrPasteEntries, whether to paste a
  // link, and the icon with Display as Icon.
  int nSelectedIndex = -1;
  BOOL fLink = FALSE;
  char* hMetaPict = nullptr;
};

unsigned OleUIPasteSpecial(OLEUIPASTESPECIAL* request);

// --- Convert --------------------------------------------------------------------

constexpr DWORD CF_SHOWHELPBUTTON = 0x0001;
constexpr DWORD CF_SETCONVERTDEFAULT = 0x0002;
constexpr DWORD CF_SETACTIVATEDEFAULT = 0x0004;
constexpr DWORD CF_SELECTCONVERTTO = 0x0008;
constexpr DWORD CF_SELECTACTIVATEAS = 0x0010;
constexpr DWORD CF_DISABLEDISPLAYASICON = 0x0020;
constexpr DWORD CF_DISABLEACTIVATEAS = 0x0040;

struct OLEUICONVERT {
  DWORD cbStruct = 0;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char* lpszCaption = nullptr;
  // The object's kind, its clipboard format and user type as stored.
  CLSID clsid;
  CLSID clsidConvertDefault;
  CLSID clsidActivateDefault;
  // Out: the kind chosen.
  CLSID clsidNew;
  // In: the aspect shown now; out: the one chosen.
  DWORD dvAspect = DVASPECT_CONTENT;
  CLIPFORMAT wFormat = 0;
  // A link keeps its kind: only its display can change.
  BOOL fIsLinkedObject = FALSE;
  // In and out: the icon; the dialog replaces it (and says so) when the
  // object is to show another kind's icon.
  char* hMetaPict = nullptr;
  char* lpszUserType = nullptr;
  BOOL fObjectsIconChanged = FALSE;
};

unsigned OleUIConvert(OLEUICONVERT* request);

// --- the registry ---------------------------------------------------------------

// The kind's user type in the form asked for; the caller frees it with
// OleStdFreeString. REGDB_E_CLASSNOTREG for a kind nobody knows.
HRESULT OleRegGetUserType(const CLSID& clsid, DWORD form, char** userType);
// Objects of the old-style library do not exist here.
inline BOOL CoIsOle1Class(const CLSID&) { return FALSE; }
// The full user type copied into the buffer (cut to fit); its length, 0
// for an unknown kind.
unsigned OleStdGetUserTypeOfClass(const CLSID& clsid, char* buffer, unsigned size, void* key);
inline char* OleStdCopyString(const char* text) { return text ? oleStrDup(text) : nullptr; }
// The kind's icon as an icon picture, or null.
char* OleGetIconOfClass(const CLSID& clsid);
void OleUIMetafilePictIconFree(char* icon);
// The storage made to hold the other kind: its class, format and user
// type rewritten. The caller loads the object again.
HRESULT OleStdDoConvert(IStorage* storage, const CLSID& newClass);
// Objects of the old kind are made as the new kind from now on (the same
// kind again undoes it); the user type is the old kind's, for the record.
HRESULT OleStdDoTreatAsClass(const char* userType, const CLSID& oldClass, const CLSID& newClass);
// The kind that objects of the class are made as (the class itself when
// none is set).
CLSID oleTreatAsClass(const CLSID& clsid);
// Puts the icon into the object's cache for the icon aspect.
HRESULT OleStdSetIconInCache(IOleObject* object, const char* icon);
