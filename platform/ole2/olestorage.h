// Structured storage: byte arrays with locks (ILockBytes), streams and
// storages of compound files, and the library calls that make and open
// them. Compound files are written in the public compound-file format,
// version 3 (512-byte sectors); names are UTF-8 here and UTF-16 on disk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ole2/olebase.h"

// Access and sharing modes.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_PRIORITY = 0x00040000;
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_CONVERT = 0x00020000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

// The write lock's usual name is a macro of <fcntl.h> on Linux.
constexpr DWORD LOCK_TYPE_WRITE = 1;
constexpr DWORD LOCK_EXCLUSIVE = 2;
constexpr DWORD LOCK_ONLYONCE = 4;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;

// What Stat reports of a lock-bytes array, stream or storage. The name,
// when asked for, is the callee's copy in `name` (pwcsName stays null:
// nothing here hands out memory the caller must free).
struct STATSTG {
  const char* pwcsName = nullptr;
  std::string name;
  DWORD type = 0;
  std::uint64_t cbSize = 0;
  FILETIME mtime, ctime, atime;
  DWORD grfMode = 0;
  DWORD grfLocksSupported = 0;
  CLSID clsid;
  DWORD grfStateBits = 0;
  DWORD reserved = 0;
};

class ILockBytes : public IUnknown {
 public:
  virtual HRESULT ReadAt(std::uint64_t offset, void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT WriteAt(std::uint64_t offset, const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* status, DWORD statFlag) = 0;

 protected:
  ~ILockBytes() = default;
};

// Lock bytes whose writes can be grouped so that a group lands whole or not
// at all (a compound file's commit). Found through QueryInterface; the
// compound file writes without a group where there is none.
class ILockBytesBatch : public IUnknown {
 public:
  virtual HRESULT BeginBatch() = 0;
  virtual HRESULT EndBatch(BOOL commit) = 0;

 protected:
  ~ILockBytesBatch() = default;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* status, DWORD statFlag) = 0;
  virtual HRESULT Clone(IStream** out) = 0;

 protected:
  ~IStream() = default;
};

class IEnumSTATSTG : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** out) = 0;

 protected:
  ~IEnumSTATSTG() = default;
};

class IStorage : public IUnknown {
 public:
  virtual HRESULT CreateStream(const char* name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT OpenStream(const char* name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT CreateStorage(const char* name, DWORD mode, DWORD reserved1, DWORD reserved2, IStorage** out) = 0;
  virtual HRESULT OpenStorage(const char* name, IStorage* priority, DWORD mode, const char* const* exclude,
                              DWORD reserved, IStorage** out) = 0;
  virtual HRESULT CopyTo(DWORD excludeCount, const IID* exclude, const char* const* excludeNames, IStorage* target) = 0;
  virtual HRESULT MoveElementTo(const char* name, IStorage* target, const char* newName, DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out) = 0;
  virtual HRESULT DestroyElement(const char* name) = 0;
  virtual HRESULT RenameElement(const char* oldName, const char* newName) = 0;
  virtual HRESULT SetElementTimes(const char* name, const FILETIME* created, const FILETIME* accessed,
                                  const FILETIME* modified) = 0;
  virtual HRESULT SetClass(const CLSID& clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(STATSTG* status, DWORD statFlag) = 0;

 protected:
  ~IStorage() = default;
};

// A compound file in a named file; with no name a temporary one in the
// user's runtime directory (mode 0600), which needs STGM_DELETEONRELEASE.
HRESULT StgCreateDocfile(const char* name, DWORD mode, DWORD reserved, IStorage** out);
HRESULT StgOpenStorage(const char* name, IStorage* priority, DWORD mode, const char* const* exclude, DWORD reserved,
                       IStorage** out);
// A compound file on a byte array of the caller's.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** out);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, const char* const* exclude,
                                   DWORD reserved, IStorage** out);
// S_OK when the bytes begin like a compound file, S_FALSE otherwise.
HRESULT StgIsStorageILockBytes(ILockBytes* bytes);
// Lock bytes in memory, for storages that need no file.
HRESULT CreateILockBytesOnMemory(ILockBytes** out);
// The bytes a memory array holds now (empty for other lock bytes).
std::string memoryLockBytesContents(ILockBytes* bytes);

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
// The class's clipboard format and user type, in the storage's "\1CompObj"
// stream.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, const char* userType);
HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, std::string* userType);

// Where a compound file on lock bytes keeps the locks behind its sharing
// modes: one 256-byte record each, well under 2^31 (see compoundfile.cpp).
constexpr std::uint64_t kShareLockBase = 0x7F000000;
constexpr ULONG kShareLockReaders = 32;
