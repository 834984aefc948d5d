// Verifies compound files kept in database streams: the lock-bytes adapter
// method by method with its log lines, offsets and lock ranges the stream
// cannot hold, sharing between two workstations (real processes), and a
// commit killed at chosen points, which must leave one whole version.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "ole/tolelockbytes.h"
#include "platform/ole2/olestorage.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/child.h"
#include "tests/ole/oletestparts.h"
#include "tests/support/tempdir.h"

namespace {

// Supplies the handle each new stream is stored under. The pre-increment makes 901 the first value
// and no two calls on one Owner return the same handle; the other three fields stay 1, 2, 3.
// Stores that open existing streams and create none get a null owner instead.
class Owner : public TDatabaseOwner {
 public:
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
  std::int32_t next = 900;
};

std::unique_ptr<TDbCtree> openStore(const DatabaseDir& dir, TDatabaseOwner* owner) {
  return std::make_unique<TDbCtree>(VString(dir.config()), owner);
}

class OleStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripted before the store opens, so a question raised from here on is answered yes instead
    // of waiting for a user.
    boxes_.answer(IDYES);
    store_ = openStore(dir_, &owner_);
    ASSERT_EQ(store_->getError(), 0);
    stream_ = store_->createStream();
    ASSERT_NE(stream_, nullptr);
  }
  // The stream was made by the store and works through it, so it has to go first.
  void TearDown() override {
    stream_.reset();
    store_.reset();
  }

  // A new adapter with the creator's reference.
  TOleLockBytes* adapter() {
    auto* bytes = new TOleLockBytes(stream_.get());
    // The count starts at 0, so this call brings it to 1 and the caller's last Release returns 0.
    // The adapter borrows the stream by plain pointer: stream_ must stay alive until that Release.
    bytes->AddRef();
    return bytes;
  }

  // Members are destroyed in reverse order, so the directory, declared first, outlasts the store
  // and stream whose files it holds.
  DatabaseDir dir_{"olestreams"};
  ScriptedMessageBoxes boxes_;
  Owner owner_;
  std::unique_ptr<TDbCtree> store_;
  std::unique_ptr<TDBStream> stream_;
};

// The first offset that needs a 33rd bit. Its low 32 bits are 0, so k4G + n cut to 32 bits would
// land on byte n, which is what the refusal rows look for.
constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

// Runs a table of independent checks. Each row receives an empty stream of its own with an adapter
// whose count is 1, and has to hand the adapter back with that count.
TEST_F(OleStreams, LockBytesForwardToTheStreamAndRefuseWhatItCannotHold) {
  struct Row {
    const char* name;
    std::function<void(TOleLockBytes&, TDBStream&)> check;
  };
  std::vector<Row> rows = {
      {"a read at or past the end gives nothing, one across it the bytes up to it",
       [](TOleLockBytes& b, TDBStream&) {
         ULONG n = 9;
         ASSERT_EQ(b.WriteAt(0, "0123456789", 10, &n), S_OK);
         char buffer[16] = {};
         EXPECT_EQ(b.ReadAt(10, buffer, 4, &n), S_OK);
         EXPECT_EQ(n, 0u);
         // Ten bytes are asked for at offset 7 of a 10-byte stream, so 10 - 7 = 3 arrive. The
         // result is still S_OK: a caller learns of a short read from n alone.
         EXPECT_EQ(b.ReadAt(7, buffer, 10, &n), S_OK);
         EXPECT_EQ(std::string(buffer, n), "789");
       }},
      {"a write past the end grows the stream with zeros",
       [](TOleLockBytes& b, TDBStream&) {
         ULONG n = 0;
         ASSERT_EQ(b.WriteAt(600, "x", 1, &n), S_OK);
         // The buffer starts as question marks so that the 600 zeros must come from the stream.
         // One byte written at offset 600 makes the size 601.
         std::string back(601, '?');
         EXPECT_EQ(b.ReadAt(0, back.data(), 601, &n), S_OK);
         EXPECT_EQ(back, std::string(600, '\0') + "x");
       }},
      {"only exclusive locks of a real range, each once",
       [](TOleLockBytes& b, TDBStream&) {
         // The first three requests fail for their type or their empty range, not for a conflict,
         // since nothing is locked yet. Afterwards a second lock of a held range fails even
         // through the same adapter, and an unlock must name a range that is held.
         EXPECT_EQ(b.LockRegion(0, 10, LOCK_TYPE_WRITE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.LockRegion(0, 10, LOCK_ONLYONCE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.LockRegion(0, 0, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.LockRegion(0, 10, LOCK_EXCLUSIVE), S_OK);
         EXPECT_EQ(b.LockRegion(0, 10, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.UnlockRegion(300, 10, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION) << "never locked";
         EXPECT_EQ(b.UnlockRegion(0, 10, LOCK_EXCLUSIVE), S_OK);
       }},
      {"Stat fills every field",
       [](TOleLockBytes& b, TDBStream& s) {
         ULONG n = 0;
         ASSERT_EQ(b.WriteAt(0, "abc", 3, &n), S_OK);
         STATSTG status;
         // A wrong value set beforehand, so the 3 expected below proves that Stat wrote the field.
         status.cbSize = 99;
         ASSERT_EQ(b.Stat(&status, STATFLAG_DEFAULT), S_OK);
         TStreamStat own;
         s.stat(own);
         EXPECT_EQ(status.pwcsName, nullptr) << "no name, whatever the flag";
         EXPECT_EQ(status.type, STGTY_LOCKBYTES);
         EXPECT_EQ(status.cbSize, 3u);
         EXPECT_EQ(status.grfMode, 0x42u);
         EXPECT_EQ(status.grfLocksSupported, LOCK_EXCLUSIVE);
         EXPECT_EQ(status.clsid, CLSID_NULL);
         EXPECT_EQ(status.grfStateBits, 0u);
         EXPECT_EQ(status.mtime, status.ctime) << "a new stream: all three times are its creation";
         EXPECT_EQ(status.atime, status.ctime);
         std::uint16_t date = 0, time = 0;
         ASSERT_TRUE(CoFileTimeToDosDateTime(&status.ctime, &date, &time));
         std::time_t created = own.created;
         std::tm local{};
         localtime_r(&created, &local);
         // DOS dates pack the year since 1980, the month and the day as year * 512 + month * 32 +
         // day. tm_year counts from 1900, hence - 80, and tm_mon from 0, hence + 1. For 15 March
         // 2024 that is 44 * 512 + 3 * 32 + 15 = 22639. The expected value comes from localtime_r,
         // so the converted stamp must read as local time.
         EXPECT_EQ(date, (local.tm_year - 80) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
         // DOS times hold seconds in steps of two: 13:45:31 becomes 13 * 2048 + 45 * 32 + 15 =
         // 28079, and the odd second is lost.
         EXPECT_EQ(time, local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
       }},
      {"QueryInterface answers for IUnknown and ILockBytes only",
       [](TOleLockBytes& b, TDBStream&) {
         void* out = nullptr;
         ASSERT_EQ(b.QueryInterface(IID_IUnknown, &out), S_OK);
         EXPECT_EQ(out, static_cast<ILockBytes*>(&b));
         EXPECT_EQ(b.refCount(), 2u);
         // A successful QueryInterface added a reference. Giving it back keeps the row's final
         // Release at 0.
         b.Release();
         // Filled with a valid pointer first, so the check below shows that a refused request
         // clears it. The refusal adds no reference, so there is nothing to release.
         out = &b;
         EXPECT_EQ(b.QueryInterface(IID_IStream, &out), E_NOINTERFACE);
         EXPECT_EQ(out, nullptr);
         EXPECT_EQ(b.refCount(), 1u);
       }},
      {"offsets and sizes of 4 GiB or more are refused, not wrapped onto other bytes",
       [](TOleLockBytes& b, TDBStream& s) {
         ULONG n = 0;
         ASSERT_EQ(b.WriteAt(0, "keep", 4, &n), S_OK);
         char buffer[4] = {};
         // A nonzero count set beforehand shows that a refused read reports 0 bytes.
         n = 7;
         // Cut to 32 bits, these three calls would succeed on the wrong bytes: the read would
         // return "eep" from offset 1, the write would replace "keep" at offset 0, and the new
         // size would be 2. The size and contents checked afterwards rule out the last two.
         EXPECT_EQ(b.ReadAt(k4G + 1, buffer, 3, &n), STG_E_ACCESSDENIED);
         EXPECT_EQ(n, 0u);
         EXPECT_EQ(b.WriteAt(k4G, "lost", 4, &n), STG_E_ACCESSDENIED);
         EXPECT_EQ(b.SetSize(k4G + 2), STG_E_MEDIUMFULL);
         TStreamStat status;
         s.stat(status);
         EXPECT_EQ(status.size, 4u);
         ASSERT_EQ(b.ReadAt(0, buffer, 4, &n), S_OK);
         EXPECT_EQ(std::string(buffer, 4), "keep");
       }},
      {"a lock range at or above 2^31 is refused, not taken near 0",
       [](TOleLockBytes& b, TDBStream&) {
         EXPECT_EQ(b.LockRegion(0x80000000u, 16, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         // The start fits below 2^31 but the end does not: 0x7FFFFFF0 + 0x20 = 0x80000010. The
         // range as a whole is tested, not its offset alone.
         EXPECT_EQ(b.LockRegion(0x7FFFFFF0u, 0x20, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.LockRegion(k4G, 16, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.UnlockRegion(0x80000000u, 16, LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
         EXPECT_EQ(b.LockRegion(0, 16, LOCK_EXCLUSIVE), S_OK) << "nothing near 0 was locked";
         EXPECT_EQ(b.UnlockRegion(0, 16, LOCK_EXCLUSIVE), S_OK);
       }},
  };
  // A failed ASSERT inside a row's lambda returns from the lambda only, so the adapter is still
  // released and the next rows still run.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Replacing stream_ destroys the previous row's stream. That row's adapter was released at the
    // end of its pass, so nothing still points to it.
    stream_ = store_->createStream();
    ASSERT_NE(stream_, nullptr);
    TOleLockBytes* bytes = adapter();
    row.check(*bytes, *stream_);
    EXPECT_EQ(bytes->Release(), 0u);
  }
}

// Two adapters are used in turn on one stream object: the second reads what the first wrote, so
// neither the stream nor its data ends with an adapter.
TEST_F(OleStreams, ReleasingTheAdapterLeavesTheStreamOpen) {
  TOleLockBytes* bytes = adapter();
  ULONG n = 0;
  ASSERT_EQ(bytes->WriteAt(0, "still here", 10, &n), S_OK);
  EXPECT_EQ(bytes->Release(), 0u);
  EXPECT_TRUE(stream_->isOpen());
  bytes = adapter();
  char back[10];
  ASSERT_EQ(bytes->ReadAt(0, back, 10, &n), S_OK);
  EXPECT_EQ(std::string(back, n), "still here");
  bytes->Release();
}

TEST_F(OleStreams, EveryCallWritesItsLogLine) {
  UserDirs user("olelog");
  TOleApp app;
  // The adapter logs through this global. It points to a local here, so it is set back to null
  // before app goes out of scope.
  gOleApp = &app;
  // The DOS-style path ends up as a file in the user's state directory, where the lines are read
  // back below.
  ASSERT_TRUE(app.openLog("c:\\tolelog.log"));
  TOleLockBytes* bytes = adapter();
  void* out = nullptr;
  bytes->QueryInterface(IID_ILockBytes, &out);
  // Returns the reference that the successful request above took. The refused request that follows
  // takes none and needs no Release.
  bytes->Release();
  bytes->QueryInterface(IID_IStream, &out);
  ULONG n = 0;
  // Offsets are logged as two 16-bit halves in hex, so 0x12345 appears as 0001:2345.
  bytes->WriteAt(0x12345, "ab", 2, &n);
  // The log shows counts as signed 16-bit numbers: 40000 - 65536 = -25536. The buffer holds the
  // full 40000 bytes because the read itself is not shortened that way.
  std::string buffer(40000, '\0');
  bytes->ReadAt(0x10000, buffer.data(), 40000, &n);
  bytes->LockRegion(512, 4, LOCK_TYPE_WRITE);
  // The value 7 is no single lock type, so the line has empty brackets. Nothing is locked at 512,
  // as the request above was refused, so the failure line follows as well.
  bytes->UnlockRegion(512, 4, 7);
  bytes->SetSize(k4G);
  STATSTG status;
  bytes->Stat(&status, STATFLAG_NONAME);
  bytes->Flush();
  bytes->Release();
  app.closeLog();
  gOleApp = nullptr;

  std::vector<std::string> lines = logLines(user.state() / "konferra" / "tolelog.log");
  // With at least three lines the range taken below is valid; with exactly three it is empty. The
  // closing stamp is the last line but one, so the final line is left unchecked.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().rfind("START OLE LOG AT ", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2].rfind("END OLE LOG AT ", 0), 0u);
  std::vector<std::string> calls(lines.begin() + 1, lines.end() - 2);
  std::vector<std::string> expected = {
      "TOleLockBytes::AddRef; refCount = 1",
      "TOleLockBytes::QueryInterface; IID_ILockBytes requested",
      "   TOleLockBytes::AddRef; refCount = 2",
      "TOleLockBytes::Release; refCount = 1",
      "TOleLockBytes::QueryInterface; unimplemented IID requested",
      "TOleLockBytes::WriteAt called; offset = 0001:2345, count = 2",
      "TOleLockBytes::ReadAt called; offset = 0001:0000, count = -25536",
      "TOleLockBytes::LockRegion called (WRITE); offset = 0000:0200, count = 4",
      "TOleLockBytes::LockRegion call to TDBStream::lockRegion failed",
      "TOleLockBytes::UnLockRegion called (); offset = 0000:0200, count = 4",
      "TOleLockBytes::UnLockRegion call to TDBStream::unLockRegion failed",
      "TOleLockBytes::SetSize",
      "TOleLockBytes::SetSize refused a size beyond 32 bits",
      "TOleLockBytes::Stat",
      "TOleLockBytes::Flush",
      "TOleLockBytes::Release; refCount = 0",
  };
  // Whole lines are compared in order. The three leading spaces of the second AddRef belong to the
  // expected text: it is logged from inside QueryInterface.
  EXPECT_EQ(calls, expected);
}

// --- compound files on streams ---------------------------------------------------------

constexpr DWORD kNew = 0x1012;     // create, share-exclusive, read-write
constexpr DWORD kWrite = 0x12;     // share-exclusive, read-write
constexpr DWORD kReadOnly = 0x20;  // read, deny-write

using Streams = std::map<std::string, std::string>;

// Writes the map into the storage and stops at the first failure, returning its code. A stream of
// the same name is replaced, but streams the map does not name stay, so a caller who wants exactly
// this set must destroy the others first.
HRESULT writeStreams(IStorage* root, const Streams& streams) {
  for (const auto& [name, data] : streams) {
    IStream* s = nullptr;
    if (HRESULT hr = root->CreateStream(name.c_str(), STGM_CREATE | kWrite, 0, 0, &s); failed(hr)) return hr;
    ULONG n = 0;
    HRESULT hr = s->Write(data.data(), static_cast<ULONG>(data.size()), &n);
    // Released before the result is looked at, so a failed write does not leave the stream open.
    s->Release();
    if (failed(hr)) return hr;
  }
  return S_OK;
}

// Collects the storage's streams into a map that can be compared with what was written. A failed
// enumeration gives an empty map and an element that cannot be opened is left out, so both show up
// as a difference in the comparison.
Streams readStreams(IStorage* root) {
  Streams out;
  IEnumSTATSTG* e = nullptr;
  if (failed(root->EnumElements(0, nullptr, 0, &e))) return out;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    IStream* s = nullptr;
    if (failed(root->OpenStream(st.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) continue;
    // Sized from the enumerated length and zero-filled, so a read that falls short leaves zeros at
    // the end instead of shortening the string.
    std::string data(static_cast<std::size_t>(st.cbSize), '\0');
    ULONG n = 0;
    s->Read(data.data(), static_cast<ULONG>(data.size()), &n);
    out[st.name] = data;
    s->Release();
  }
  e->Release();
  return out;
}

// Opens the compound file of a stream; S_OK and the storage, or why not.
HRESULT openOn(TDBStream* stream, DWORD mode, IStorage** out, bool create = false) {
  auto* bytes = new TOleLockBytes(stream);
  bytes->AddRef();
  HRESULT hr = create ? StgCreateDocfileOnILockBytes(bytes, mode, 0, out)
                      : StgOpenStorageOnILockBytes(bytes, nullptr, mode, nullptr, 0, out);
  // Drops the creator's reference. After a success the storage keeps the adapter alive with its
  // own, and after a failure this frees it. The stream is borrowed, so it must outlive the
  // storage.
  bytes->Release();
  return hr;
}

// i * 7 alone repeats every 256 bytes; adding i >> 8 raises each following block by one, so byte 0
// is seed and byte 256 is seed + 1. A block stored in the wrong place therefore does not match.
std::string pattern(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + (i >> 8));
  return s;
}

// The sizes lie on both sides of 4096 bytes, below which a compound file keeps a stream in its
// mini stream. Versions A and B differ in each shared stream, and each has one the other lacks, so
// a mixture equals neither.
const Streams kVersionA = {{"\1CompObj", pattern(80, 'c')}, {"CONTENTS", pattern(20000, 'a')}, {"small", "a"}};
const Streams kVersionB = {
    {"\1CompObj", pattern(90, 'd')}, {"CONTENTS", pattern(45000, 'b')}, {"extra", pattern(6000, 'e')}};

TEST_F(OleStreams, AnObjectSavedInAStreamReopensReadOnlyAndReadWrite) {
  IStorage* root = nullptr;
  ASSERT_EQ(openOn(stream_.get(), kNew, &root, true), S_OK);
  ASSERT_EQ(writeStreams(root, kVersionA), S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root->Release();
  // Copied while the stream is still there: after the reset the handle is the one way back to the
  // stored data.
  TSHandle handle = stream_->handle();
  stream_.reset();

  std::unique_ptr<TDBStream> again = store_->openStream(handle);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(openOn(again.get(), kReadOnly, &root), S_OK);
  EXPECT_EQ(readStreams(root), kVersionA);
  IStream* s = nullptr;
  EXPECT_EQ(root->CreateStream("new", STGM_CREATE | kWrite, 0, 0, &s), STG_E_ACCESSDENIED);
  root->Release();

  ASSERT_EQ(openOn(again.get(), kWrite, &root), S_OK);
  ASSERT_EQ(root->DestroyElement("small"), S_OK);
  ASSERT_EQ(writeStreams(root, {{"CONTENTS", "short now"}}), S_OK);
  root->Release();  // a direct storage writes itself out as it goes
  ASSERT_EQ(openOn(again.get(), kReadOnly, &root), S_OK);
  // "small" is gone, the stream that was not touched is unchanged, and CONTENTS is 9 bytes long
  // with no tail of its former 20000.
  Streams expected = {{"\1CompObj", kVersionA.at("\1CompObj")}, {"CONTENTS", "short now"}};
  EXPECT_EQ(readStreams(root), expected);
  root->Release();
}

// Each call runs in a child process with its own store: another workstation.
int otherWorkstationOpens(const DatabaseDir& dir, const TSHandle& handle, DWORD mode) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDYES);
  auto store = openStore(dir, nullptr);
  store->setShowErrors(false);
  std::unique_ptr<TDBStream> stream = store->openStream(handle);
  // The exit codes keep the causes apart: 2 when the stream itself is not found, 1 when the
  // compound file refuses to open, 0 when it opens. A test expecting 1 is thus not satisfied by a
  // missing stream.
  if (!stream) return 2;
  IStorage* root = nullptr;
  HRESULT hr = openOn(stream.get(), mode, &root);
  if (root) root->Release();
  return succeeded(hr) ? 0 : 1;
}

// This process holds the storage open in one mode while a child tries another, and the child's
// exit code is the answer. After the last Release the same write access that was refused has to
// succeed.
TEST_F(OleStreams, TwoWorkstationsShareReadersAndExcludeWriters) {
  IStorage* root = nullptr;
  ASSERT_EQ(openOn(stream_.get(), kNew, &root, true), S_OK);
  ASSERT_EQ(writeStreams(root, kVersionA), S_OK);
  root->Release();
  const TSHandle handle = stream_->handle();
  auto elsewhere = [&](DWORD mode) {
    Child child([&](int) { return otherWorkstationOpens(dir_, handle, mode); });
    return child.wait();
  };

  ASSERT_EQ(openOn(stream_.get(), kReadOnly, &root), S_OK);
  EXPECT_EQ(elsewhere(kReadOnly), 0) << "every viewer opens its objects read-only";
  EXPECT_EQ(elsewhere(kWrite), 1) << "no writer beside a reader";
  root->Release();

  ASSERT_EQ(openOn(stream_.get(), kWrite, &root), S_OK);
  EXPECT_EQ(elsewhere(kReadOnly), 1) << "share-exclusive holds";
  EXPECT_EQ(elsewhere(kWrite), 1);
  root->Release();
  EXPECT_EQ(elsewhere(kWrite), 0) << "the locks went with the storage";
}

// Lock bytes that kill their process once the n-th write is made, or as
// the commit's batch ends, forwarding everything else.
class KillingBytes final : public ILockBytes, public ILockBytesBatch {
 public:
  KillingBytes(ILockBytes* inner, int killAtWrite, bool killAtEnd)
      : inner_(inner), killAtWrite_(killAtWrite), killAtEnd_(killAtEnd) {
    // Stays null if the inner object offers no batches; the batch methods then report success
    // without doing anything. A reference obtained here is returned in the destructor.
    inner_->QueryInterface(IID_ILockBytesBatch, reinterpret_cast<void**>(&batch_));
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // Answers with this object instead of the inner one. Handing out the inner batch interface
    // would let EndBatch bypass the kill.
    if (iid == IID_ILockBytesBatch) {
      *out = static_cast<ILockBytesBatch*>(this);
      return S_OK;
    }
    *out = static_cast<ILockBytes*>(this);
    return S_OK;
  }
  // The object lives on the child's stack, so the counts are constants and Release never deletes
  // it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ReadAt(std::uint64_t o, void* b, ULONG c, ULONG* r) override { return inner_->ReadAt(o, b, c, r); }
  HRESULT WriteAt(std::uint64_t o, const void* b, ULONG c, ULONG* w) override {
    HRESULT hr = inner_->WriteAt(o, b, c, w);
    inner_->Flush();  // what was written reaches the store before the kill
    // The count is at least 1 when compared, so a killAtWrite of 0 never fires. SIGKILL cannot be
    // caught: no destructor runs and no buffer of the process is written out.
    if (++writes_ == killAtWrite_) kill(getpid(), SIGKILL);
    return hr;
  }
  HRESULT Flush() override { return inner_->Flush(); }
  HRESULT SetSize(std::uint64_t s) override { return inner_->SetSize(s); }
  HRESULT LockRegion(std::uint64_t o, std::uint64_t c, DWORD t) override { return inner_->LockRegion(o, c, t); }
  HRESULT UnlockRegion(std::uint64_t o, std::uint64_t c, DWORD t) override { return inner_->UnlockRegion(o, c, t); }
  HRESULT Stat(STATSTG* s, DWORD f) override { return inner_->Stat(s, f); }
  HRESULT BeginBatch() override { return batch_ ? batch_->BeginBatch() : S_OK; }
  HRESULT EndBatch(BOOL commit) override {
    // Comes before the call is forwarded, so the store has received the writes but not the end of
    // the batch.
    if (killAtEnd_) kill(getpid(), SIGKILL);
    return batch_ ? batch_->EndBatch(commit) : S_OK;
  }
  ~KillingBytes() {
    if (batch_) batch_->Release();
  }

 private:
  ILockBytes* inner_;
  ILockBytesBatch* batch_ = nullptr;
  int killAtWrite_;
  bool killAtEnd_;
  int writes_ = 0;
};

// Version A is committed first, then a child replaces it with B and is killed at the chosen point.
// The two points before the end of the batch must leave A, the one after Commit must leave B.
TEST_F(OleStreams, ACommitKilledAnywhereLeavesOneWholeVersion) {
  struct Point {
    const char* name;
    int killAtWrite;
    bool killAtEnd;
    bool afterCommit;
  } points[] = {
      {"killed after its first write", 1, false, false},
      {"killed with every write made, as the batch ends", 0, true, false},
      {"killed once the commit returned", 0, false, true},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    stream_ = store_->createStream();
    ASSERT_NE(stream_, nullptr);
    IStorage* root = nullptr;
    ASSERT_EQ(openOn(stream_.get(), kNew, &root, true), S_OK);
    ASSERT_EQ(writeStreams(root, kVersionA), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    const TSHandle handle = stream_->handle();

    Child writer([&](int) {
      ScriptedMessageBoxes boxes;
      boxes.answer(IDYES);
      auto store = openStore(dir_, nullptr);
      std::unique_ptr<TDBStream> stream = store->openStream(handle);
      if (!stream) return 2;
      auto* bytes = new TOleLockBytes(stream.get());
      bytes->AddRef();
      KillingBytes killing(bytes, p.killAtWrite, p.killAtEnd);
      IStorage* storage = nullptr;
      if (failed(StgOpenStorageOnILockBytes(&killing, nullptr, kWrite, nullptr, 0, &storage))) return 3;
      // writeStreams leaves unnamed streams alone, so "small" has to be removed for the result to
      // equal version B.
      storage->DestroyElement("small");
      if (failed(writeStreams(storage, kVersionB)) || failed(storage->Commit(STGC_DEFAULT))) return 4;
      // The storage has not been released here, so Commit alone must have made version B lasting.
      if (p.afterCommit) kill(getpid(), SIGKILL);
      return 5;
    });
    // A child ended by a signal is reported as the negative signal number. The codes 2 to 5 mean
    // that it got past or never reached its kill, and they fail here.
    ASSERT_EQ(writer.wait(), -SIGKILL);

    // A viewer opens the object's stream afresh, by the handle it knows.
    std::unique_ptr<TDBStream> viewer = store_->openStream(handle);
    ASSERT_NE(viewer, nullptr) << "the stream keeps its handle";
    ASSERT_EQ(openOn(viewer.get(), kReadOnly, &root), S_OK) << "the stream holds a whole compound file";
    EXPECT_EQ(readStreams(root), p.afterCommit ? kVersionB : kVersionA);
    root->Release();
  }
}

}  // namespace
