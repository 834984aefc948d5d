/*
 * Adapts the 64-bit byte-array calls of OLE storage to a stream with 32-bit offsets and bool
 * results. A call is logged first, then its range is checked where it has one, and only then does
 * it reach the stream; a refusal or stream failure is logged again and turned into a storage error
 * code. The batch interface is a member object that hands its reference calls back to the owner,
 * so both interfaces live and die by one count.
 */
#include "ole/tolelockbytes.h"

#include <ctime>

#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "platform/win/winstring.h"

namespace {

constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
// The stream takes lock ranges modulo 2^31: one at or above would lock a
// range near 0 instead.
constexpr std::uint64_t kLockLimit = 0x80000000u;

// "text; offset = hhhh:llll, count = n" with the count's low 16 bits.
std::string callLine(const char* text, std::uint64_t offset, std::uint64_t count) {
  // Only the low half of the offset is logged: 0x12345678 prints as 1234:5678, and 0x100000000 as
  // 0000:0000. The count is read as a signed 16-bit number, so 40000 prints as -25536 and 65536 as
  // 0. This affects the log text alone.
  auto low = static_cast<std::uint32_t>(offset);
  return wsprintf(256, "%s; offset = %04X:%04X, count = %d", text, low >> 16, low & 0xFFFF,
                  static_cast<int>(static_cast<std::int16_t>(count & 0xFFFF)));
}

const char* lockName(DWORD type) {
  switch (type) {
    case LOCK_TYPE_WRITE:
      return "WRITE";
    case LOCK_EXCLUSIVE:
      return "EXCLUSIVE";
    case LOCK_ONLYONCE:
      return "ONLYONCE";
    default:
      // Any other value, including a combination of flags, logs empty parentheses.
      return "";
  }
}

// A stream's time stamp (seconds since 1970) as a file time, through the
// local DOS date and time words.
FILETIME fileTimeOf(std::uint32_t stamp) {
  std::time_t t = stamp;
  std::tm local{};
  localtime_r(&t, &local);
  // The date word holds years since 1980 from bit 9, the month from bit 5 and the day below.
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections: 15 March 2000 gives 20 *
  // 512 + 3 * 32 + 15 = 10351.
  auto date = static_cast<std::uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
  // Seconds are kept in steps of two, so an odd second is lost: 13:45:31 gives 26624 + 1440 + 15 =
  // 28079, which reads back as 13:45:30.
  auto clock = static_cast<std::uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
  FILETIME time;
  CoDosDateTimeToFileTime(date, clock, &time);
  return time;
}

}  // namespace

TOleLockBytes::TOleLockBytes(TDBStream* stream) : stream_(stream) {}

// The stream is left alone here, neither flushed nor released.
TOleLockBytes::~TOleLockBytes() = default;

HRESULT TOleLockBytes::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  // The chosen text also serves as the support test: null means the interface is not offered.
  const char* line = iid == IID_IUnknown          ? "TOleLockBytes::QueryInterface; IID_IUnknown requested"
                     : iid == IID_ILockBytes      ? "TOleLockBytes::QueryInterface; IID_ILockBytes requested"
                     : iid == IID_ILockBytesBatch ? "TOleLockBytes::QueryInterface; IID_ILockBytesBatch requested"
                                                  : nullptr;
  if (!line) {
    *out = nullptr;
    oleLog("TOleLockBytes::QueryInterface; unimplemented IID requested");
    return E_NOINTERFACE;
  }
  // Opens a log level so that the line AddRef writes appears indented beneath the request; every
  // path from here must reach oleLogCloseLevel.
  oleLog(line, true);
  *out = iid == IID_ILockBytesBatch ? static_cast<void*>(static_cast<ILockBytesBatch*>(&batch_))
                                    : static_cast<void*>(static_cast<ILockBytes*>(this));
  AddRef();
  oleLogCloseLevel();
  return S_OK;
}

ULONG TOleLockBytes::AddRef() {
  ++refs_;
  oleLog(wsprintf(64, "TOleLockBytes::AddRef; refCount = %d", static_cast<int>(refs_)));
  return refs_;
}

ULONG TOleLockBytes::Release() {
  // The count is kept in a local because refs_ must not be read once the object has deleted
  // itself.
  ULONG left = --refs_;
  oleLog(wsprintf(64, "TOleLockBytes::Release; refCount = %d", static_cast<int>(left)));
  if (left == 0) delete this;
  return left;
}

HRESULT TOleLockBytes::ReadAt(std::uint64_t offset, void* buffer, ULONG count, ULONG* read) {
  oleLog(callLine("TOleLockBytes::ReadAt called", offset, count));
  // Must come before the cast below, which would turn offset 0x100000000 into 0 and read the wrong
  // bytes. The largest offset let through is 0xFFFFFFFF.
  if (offset > kLow32) {
    if (read) *read = 0;
    oleLog("TOleLockBytes::ReadAt refused an offset beyond 32 bits");
    return STG_E_ACCESSDENIED;
  }
  if (!stream_->readAt(static_cast<std::uint32_t>(offset), buffer, count, read)) {
    oleLog("TOleLockBytes::ReadAt call to TDBStream::readAt failed");
    return STG_E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT TOleLockBytes::WriteAt(std::uint64_t offset, const void* buffer, ULONG count, ULONG* written) {
  oleLog(callLine("TOleLockBytes::WriteAt called", offset, count));
  // As in ReadAt, a truncated offset would land near the start, here overwriting data. The
  // caller's count is zeroed because the stream, which otherwise receives that pointer, is not
  // called.
  if (offset > kLow32) {
    if (written) *written = 0;
    oleLog("TOleLockBytes::WriteAt refused an offset beyond 32 bits");
    return STG_E_ACCESSDENIED;
  }
  if (!stream_->writeAt(static_cast<std::uint32_t>(offset), buffer, count, written)) {
    oleLog("TOleLockBytes::WriteAt call to TDBStream::writeAt failed");
    return STG_E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT TOleLockBytes::Flush() {
  oleLog("TOleLockBytes::Flush");
  if (!stream_->flush()) {
    oleLog("TOleLockBytes::Flush call to TDBStream::flush failed");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT TOleLockBytes::SetSize(std::uint64_t size) {
  oleLog("TOleLockBytes::SetSize");
  // Without this test a size of 0x100000000 would be cut to 0 and empty the stream.
  if (size > kLow32) {
    oleLog("TOleLockBytes::SetSize refused a size beyond 32 bits");
    return STG_E_MEDIUMFULL;
  }
  if (!stream_->setSize(static_cast<std::uint32_t>(size))) {
    oleLog("TOleLockBytes::SetSize call to TDBStream::setSize failed");
    return STG_E_MEDIUMFULL;
  }
  return S_OK;
}

HRESULT TOleLockBytes::LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) {
  oleLog(callLine(wsprintf(64, "TOleLockBytes::LockRegion called (%s)", lockName(lockType)).c_str(), offset, count));
  // The end is tested by subtraction because offset + count could wrap in 64 bits. The offset test
  // must come first, or the subtraction itself would wrap. A range may end exactly at the limit:
  // offset 0x7FFFFFFF with count 1 passes, with count 2 it is refused.
  if (offset >= kLockLimit || count > kLockLimit - offset) {
    oleLog("TOleLockBytes::LockRegion refused a range at or above 2^31");
    return STG_E_LOCKVIOLATION;
  }
  if (!stream_->lockRegion(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(count), lockType)) {
    oleLog("TOleLockBytes::LockRegion call to TDBStream::lockRegion failed");
    return STG_E_LOCKVIOLATION;
  }
  return S_OK;
}

HRESULT TOleLockBytes::UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) {
  oleLog(callLine(wsprintf(64, "TOleLockBytes::UnLockRegion called (%s)", lockName(lockType)).c_str(), offset, count));
  // The same bounds as in LockRegion, so any range accepted there is accepted here as well.
  if (offset >= kLockLimit || count > kLockLimit - offset) {
    oleLog("TOleLockBytes::UnLockRegion refused a range at or above 2^31");
    return STG_E_LOCKVIOLATION;
  }
  if (!stream_->unLockRegion(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(count), lockType)) {
    oleLog("TOleLockBytes::UnLockRegion call to TDBStream::unLockRegion failed");
    return STG_E_LOCKVIOLATION;
  }
  return S_OK;
}

HRESULT TOleLockBytes::Stat(STATSTG* status, DWORD) {
  oleLog("TOleLockBytes::Stat");
  if (!status) return E_FAIL;
  *status = STATSTG{};
  TStreamStat stream;
  // The caller's structure is already cleared at this point, so a failure leaves it zeroed rather
  // than half filled.
  if (!stream_->stat(stream)) {
    oleLog("TOleLockBytes::Stat call to TDBStream::stat failed");
    return E_FAIL;
  }
  // No name is handed out, whatever the flag asks.
  status->pwcsName = nullptr;
  status->type = STGTY_LOCKBYTES;
  status->cbSize = stream.size;
  status->mtime = fileTimeOf(stream.modified);
  status->ctime = fileTimeOf(stream.created);
  status->atime = fileTimeOf(stream.accessed);
  status->grfMode = stream.mode;
  status->grfLocksSupported = LOCK_EXCLUSIVE;
  status->clsid = CLSID_NULL;
  return S_OK;
}

HRESULT TOleLockBytes::Batch::BeginBatch() {
  oleLog("TOleLockBytes::BeginBatch");
  // The stream's batch calls report success as 0, unlike its other operations, which return true.
  return owner_.stream_->beginBatch() == 0 ? S_OK : STG_E_WRITEFAULT;
}

HRESULT TOleLockBytes::Batch::EndBatch(BOOL commit) {
  oleLog(commit ? "TOleLockBytes::EndBatch committing" : "TOleLockBytes::EndBatch rolling back");
  int result = owner_.stream_->endBatch(commit != 0);
  // Only a failed commit is reported. After a rollback the caller gets S_OK whatever the stream
  // returned.
  if (commit && result != 0) {
    oleLog("TOleLockBytes::EndBatch call to TDBStream::endBatch failed");
    return STG_E_WRITEFAULT;
  }
  return S_OK;
}
