// A database stream as the byte array under a compound file. Each method
// forwards to one stream operation and logs it; nothing is cached here.
// Offsets, sizes and lock ranges the stream cannot hold are refused before
// they reach it, and the stream's store batches make a commit whole.
#pragma once

#include "platform/ole2/olestorage.h"

class TDBStream;

class TOleLockBytes : public ILockBytes {
 public:
  // The stream stays the caller's and must outlive every reference. The
  // count starts at 0: the creator takes the first reference.
  explicit TOleLockBytes(TDBStream* stream);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT ReadAt(std::uint64_t offset, void* buffer, ULONG count, ULONG* read) override;
  HRESULT WriteAt(std::uint64_t offset, const void* buffer, ULONG count, ULONG* written) override;
  HRESULT Flush() override;
  HRESULT SetSize(std::uint64_t size) override;
  HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) override;
  HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) override;
  HRESULT Stat(STATSTG* status, DWORD statFlag) override;

  ULONG refCount() const { return refs_; }

 private:
  virtual ~TOleLockBytes();

  // The store batch behind a compound file's commit, as a part of this
  // object sharing its count.
  class Batch : public ILockBytesBatch {
   public:
    explicit Batch(TOleLockBytes& owner) : owner_(owner) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return owner_.QueryInterface(iid, out); }
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT BeginBatch() override;
    HRESULT EndBatch(BOOL commit) override;

   private:
    TOleLockBytes& owner_;
  };

  TDBStream* stream_;
  ULONG refs_ = 0;
  Batch batch_{*this};
};
