// What the tests of the kinds of object share: files and pictures, a
// compound file in memory, a storage's elements, a sink that records
// notifications, and a recording stand-in for the desktop's opener.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "tests/support/tempdir.h"

namespace olekinds_testing {

namespace fs = std::filesystem;

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

inline std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void writeAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::string pngBytes(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A compound file in memory, or one opened read-only over the same bytes.
struct MemoryStorage {
  MemoryStorage() {
    CreateILockBytesOnMemory(&bytes);
    StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &storage);
  }
  ~MemoryStorage() {
    OleStdRelease(storage);
    OleStdRelease(bytes);
  }
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
};

inline bool hasStream(IStorage* storage, const char* name) {
  IStream* stream = nullptr;
  if (failed(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return false;
  stream->Release();
  return true;
}

// Every element under the storage by its path: a stream's bytes, a
// storage's class.
inline void collect(IStorage* storage, const std::string& prefix, std::map<std::string, std::string>& into) {
  STATSTG self;
  ASSERT_EQ(storage->Stat(&self, STATFLAG_NONAME), S_OK);
  auto id = guidBytes(self.clsid);
  into[prefix + "/"] = std::string(id.begin(), id.end());
  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &elements), S_OK);
  STATSTG element;
  while (elements->Next(1, &element, nullptr) == S_OK) {
    const std::string path = prefix + "/" + element.name;
    if (element.type == STGTY_STREAM) {
      IStream* stream = nullptr;
      ASSERT_EQ(storage->OpenStream(element.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
      std::string bytes(static_cast<std::size_t>(element.cbSize), '\0');
      ULONG read = 0;
      stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
      stream->Release();
      into[path] = bytes;
    } else {
      IStorage* inner = nullptr;
      ASSERT_EQ(
          storage->OpenStorage(element.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner),
          S_OK);
      collect(inner, path, into);
      inner->Release();
    }
  }
  elements->Release();
}
inline std::map<std::string, std::string> contents(IStorage* storage) {
  std::map<std::string, std::string> all;
  collect(storage, "", all);
  return all;
}

// Records what an object tells its container.
class RecordingSink final : public IAdviseSink {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override { return queryOnly(this, IID_IAdviseSink, iid, out); }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  void OnDataChange(FORMATETC*, STGMEDIUM*) override { calls.push_back("OnDataChange"); }
  void OnViewChange(DWORD, LONG) override { calls.push_back("OnViewChange"); }
  void OnRename(IMoniker*) override { calls.push_back("OnRename"); }
  void OnSave() override { calls.push_back("OnSave"); }
  void OnClose() override { calls.push_back("OnClose"); }
  ULONG refs = 1;
  std::vector<std::string> calls;
};

// The desktop's opener for one test: a script first in PATH that writes
// the path it got to a file and exits; the private copies go to a runtime
// directory of the test's.
class RecordingOpener {
 public:
  RecordingOpener() : dir_("olefilekinds") {
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    writeAll(dir_ / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record() + "'\n");
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    save("PATH", (dir_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    save("XDG_RUNTIME_DIR", (dir_ / "runtime").string());
  }
  ~RecordingOpener() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  std::string record() const { return (dir_ / "opened").string(); }
  fs::path runtime() const { return dir_ / "runtime"; }
  // The paths the opener was given, waited for (at most a few seconds)
  // when `expected` are due.
  std::vector<std::string> opened(std::size_t expected) const {
    QElapsedTimer timer;
    timer.start();
    std::vector<std::string> lines;
    do {
      lines.clear();
      std::istringstream in(readAll(record()));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= expected) break;
      QThread::msleep(20);
    } while (timer.elapsed() < 5000);
    return lines;
  }

 private:
  void save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name.c_str(), value.c_str(), 1);
  }
  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Waits, running the event loop, until `done` holds or a few seconds
// passed; whether it held.
inline bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return done();
}

// What the object drew of its aspect into the rectangle of a white 20 by
// 20 bitmap (a null image when the drawing failed), and one pixel of it (0
// then).
inline QImage drawnImage(IUnknown* object, DWORD aspect, RECT bounds) {
  VBitMap target(20, 20, false);
  QImage white(20, 20, QImage::Format_RGB32);
  white.fill(Qt::white);
  target.setImage(white, 24);
  VPort port(&target);
  if (failed(OleDraw(object, aspect, &port, &bounds))) return {};
  return *target.image();
}
inline QRgb drawnPixel(IUnknown* object, DWORD aspect, RECT bounds, int x, int y) {
  QImage image = drawnImage(object, aspect, bounds);
  return image.isNull() ? 0 : image.pixel(x, y);
}

}  // namespace olekinds_testing
