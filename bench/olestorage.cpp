// Compound files in database streams against plain database streams, in
// one run over a fresh database: saving an object of 64,000 bytes and
// reading it back, and committing an object as it grows from 1 KB to 1 MB
// (doubling), each against writing the same bytes straight into a stream
// in one batch. Prints the two ratios, whose goal is at most 2. The exit
// code is 1 when an object reads back other than it was written.
//
//   olestorage [--rounds N] [--largest BYTES]    (defaults 20 and 1048576)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbstream.h"
#include "ole/tolelockbytes.h"
#include "platform/ole2/olestorage.h"
#include "platform/win/winmsgbox.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Owner : public TDatabaseOwner {
 public:
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
  std::int32_t next = 100;
};

std::string bytesOf(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 13 + (i >> 10));
  return s;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr DWORD kNew = 0x1012, kWrite = 0x12, kReadOnly = 0x20;

bool writeContents(IStorage* root, const std::string& data) {
  IStream* s = nullptr;
  if (failed(root->CreateStream("CONTENTS", STGM_CREATE | kWrite, 0, 0, &s))) return false;
  ULONG n = 0;
  bool ok = succeeded(s->Write(data.data(), static_cast<ULONG>(data.size()), &n));
  s->Release();
  return ok;
}

bool readContents(IStorage* root, std::string& data) {
  IStream* s = nullptr;
  if (failed(root->OpenStream("CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return false;
  STATSTG st;
  s->Stat(&st, STATFLAG_NONAME);
  data.assign(static_cast<std::size_t>(st.cbSize), '\0');
  ULONG n = 0;
  bool ok = succeeded(s->Read(data.data(), static_cast<ULONG>(data.size()), &n)) && n == data.size();
  s->Release();
  return ok;
}

HRESULT storageOn(TDBStream* stream, DWORD mode, bool create, IStorage** out) {
  auto* bytes = new TOleLockBytes(stream);
  bytes->AddRef();
  HRESULT hr = create ? StgCreateDocfileOnILockBytes(bytes, mode, 0, out)
                      : StgOpenStorageOnILockBytes(bytes, nullptr, mode, nullptr, 0, out);
  bytes->Release();
  return hr;
}

bool plainWrite(TDBStream& stream, const std::string& data) {
  std::uint32_t n = 0;
  return stream.beginBatch() == 0 && stream.writeAt(0, data.data(), static_cast<std::uint32_t>(data.size()), &n) &&
         stream.endBatch(true) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  std::size_t largest = 1 << 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--largest")) largest = static_cast<std::size_t>(std::atol(argv[i + 1]));
  }
  fs::path dir = fs::temp_directory_path() / ("olestorage-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG");
  int exitCode = 0;
  {
    ScriptedMessageBoxes boxes;
    boxes.answer(IDYES);
    Owner owner;
    TDbCtree store(VString((dir / "QORVCT.CFG").string()), &owner);
    const std::string object = bytesOf(64000, 'o');

    // Save and reopen.
    Clock::duration ole{}, plain{};
    for (int r = 0; r < rounds; ++r) {
      auto began = Clock::now();
      std::unique_ptr<TDBStream> stream = store.createStream();
      IStorage* root = nullptr;
      bool ok = stream && succeeded(storageOn(stream.get(), kNew, true, &root)) && writeContents(root, object) &&
                succeeded(root->Commit(STGC_DEFAULT));
      if (root) root->Release();
      root = nullptr;
      TSHandle handle = stream ? stream->handle() : TSHandle();
      stream = store.openStream(handle);
      std::string back;
      ok = ok && stream && succeeded(storageOn(stream.get(), kReadOnly, false, &root)) && readContents(root, back) &&
           back == object;
      if (root) root->Release();
      ole += Clock::now() - began;
      if (!ok) exitCode = 1;

      began = Clock::now();
      stream = store.createStream();
      ok = stream && plainWrite(*stream, object);
      handle = stream ? stream->handle() : TSHandle();
      stream = store.openStream(handle);
      back.assign(object.size(), '\0');
      std::uint32_t n = 0;
      ok =
          ok && stream && stream->readAt(0, back.data(), static_cast<std::uint32_t>(back.size()), &n) && back == object;
      plain += Clock::now() - began;
      if (!ok) exitCode = 1;
    }
    std::printf("save and reopen 64,000 bytes: compound file %.2f ms, plain stream %.2f ms, ratio %.2f\n",
                millis(ole) / rounds, millis(plain) / rounds, millis(ole) / millis(plain));

    // Commits as the object grows.
    Clock::duration oleGrow{}, plainGrow{};
    std::unique_ptr<TDBStream> grown = store.createStream();
    std::unique_ptr<TDBStream> flat = store.createStream();
    IStorage* root = nullptr;
    if (!grown || !flat || failed(storageOn(grown.get(), kNew, true, &root))) return 1;
    std::string data;
    for (std::size_t size = 1024; size <= largest; size *= 2) {
      data = bytesOf(size, static_cast<char>(size));
      auto began = Clock::now();
      if (!writeContents(root, data) || failed(root->Commit(STGC_DEFAULT))) exitCode = 1;
      oleGrow += Clock::now() - began;
      began = Clock::now();
      if (!plainWrite(*flat, data)) exitCode = 1;
      plainGrow += Clock::now() - began;
    }
    root->Release();
    IStorage* reader = nullptr;
    std::string back;
    if (failed(storageOn(grown.get(), kReadOnly, false, &reader)) || !readContents(reader, back) || back != data)
      exitCode = 1;
    if (reader) reader->Release();
    std::printf("commits growing 1 KB to %zu KB: compound file %.2f ms, plain stream %.2f ms, ratio %.2f\n",
                largest / 1024, millis(oleGrow), millis(plainGrow), millis(oleGrow) / millis(plainGrow));
  }
  fs::remove_all(dir);
  if (exitCode) std::printf("an object read back other than it was written\n");
  return exitCode;
}
