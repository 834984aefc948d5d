// _AFXOLESTREAMIMPL: the OLE 1 stream over an open file, through which an
// object is written to a mail attachment and read back from one. It lives
// on the stack of the conversion that uses it.
#pragma once

#include "platform/ole2/oleconvert.h"

class VFile;

struct _AFXOLESTREAMIMPL : OLESTREAM {
  // The file stays the caller's.
  explicit _AFXOLESTREAMIMPL(VFile* file);

  // The count the file read, or -1 when it gave nothing.
  static DWORD Get(OLESTREAM* stream, void* buffer, DWORD count);
  // The count the file really wrote.
  static DWORD Put(OLESTREAM* stream, const void* buffer, DWORD count);

  VFile* file;
};
