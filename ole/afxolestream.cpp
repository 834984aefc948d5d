// The OLE 1 stream over a file.
#include "ole/afxolestream.h"

#include "platform/views/core/vstream.h"

namespace {

// One constant table serves all streams; it must outlast each of them.
const OLESTREAMVTBL kCallbacks = {&_AFXOLESTREAMIMPL::Get, &_AFXOLESTREAMIMPL::Put};

}  // namespace

_AFXOLESTREAMIMPL::_AFXOLESTREAMIMPL(VFile* file) : file(file) { lpstbl = &kCallbacks; }

DWORD _AFXOLESTREAMIMPL::Get(OLESTREAM* stream, void* buffer, DWORD count) {
  // OLE hands back only the base pointer. The cast holds because this table is set by this class's
  // constructor alone.
  auto* self = static_cast<_AFXOLESTREAMIMPL*>(stream);
  if (count == 0) return 0;
  // A short read returns its count; nothing read gives -1.
  std::size_t read = self->file ? self->file->read(buffer, count) : 0;
  return read == 0 ? static_cast<DWORD>(-1) : static_cast<DWORD>(read);
}

DWORD _AFXOLESTREAMIMPL::Put(OLESTREAM* stream, const void* buffer, DWORD count) {
  auto* self = static_cast<_AFXOLESTREAMIMPL*>(stream);
  return self->file ? static_cast<DWORD>(self->file->write(buffer, count)) : 0;
}
