// Compound files in database streams against plain database streams, in
// one run over a fresh database: saving an object of 64,000 bytes and
// reading it back, and committing an object as it grows from 1 KB to 1 MB
// (doubling), each against writing the same bytes straight into a stream
// in one batch. Prints the two ratios, whose goal is at most 2. Then
// drawing: a conversation of comments each holding one embedded picture
// object, opened and painted, against the same conversation with plain
// pictures; the ratio's goal is at most 1.5. The exit code is 1 when an
// object reads back other than it was written or an embedded picture does
// not draw as one.
//
//   olestorage [--rounds N] [--largest BYTES] [--comments N] [--runs N]
//              (defaults 20, 1048576, 100 and 15)
#include <QApplication>
#include <QImage>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchserver.h"
#include "editor/twineditor.h"
#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tbitmap.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/tolelockbytes.h"
#include "ole/toleobject.h"
#include "platform/ole2/olestorage.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "windows/conversation/cconfviewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stands in as the store's source of stream handles. The counter is raised before use, so the
// first handle carries 101, the next 102, and no two streams of one run share a handle. That
// matters because the timed loops find a stream again by its handle alone.
class Owner : public TDatabaseOwner {
 public:
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
  std::int32_t next = 100;
};

// Byte i is seed + 13i + i/1024, cut to eight bits. The first two terms repeat every 256 bytes,
// and the last moves the pattern on by one each KB: byte 0 is the seed, and byte 1024 is seed +
// 13312 + 1, which is seed + 1 since 13312 is 52 times 256. A block read back from a neighbouring
// KB therefore fails the comparison.
std::string bytesOf(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 13 + (i >> 10));
  return s;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// kNew goes with creating a compound file on a stream, kReadOnly with opening one again to check
// it, and kWrite with the stream inside it.
constexpr DWORD kNew = 0x1012, kWrite = 0x12, kReadOnly = 0x20;

// STGM_CREATE replaces a CONTENTS stream left by an earlier call, so the growing test can call
// this again and again on one open root. Nothing is committed here: the caller commits the root,
// after the inner stream has been released.
bool writeContents(IStorage* root, const std::string& data) {
  IStream* s = nullptr;
  if (failed(root->CreateStream("CONTENTS", STGM_CREATE | kWrite, 0, 0, &s))) return false;
  ULONG n = 0;
  bool ok = succeeded(s->Write(data.data(), static_cast<ULONG>(data.size()), &n));
  s->Release();
  return ok;
}

// The length comes from the stream itself, so a wrong stored size shows up when the caller
// compares the bytes. STATFLAG_NONAME keeps Stat from allocating a name that would have to be
// freed. A read shorter than the stated size counts as failure.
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

// The reference taken here lasts only over the call; on success the storage in out holds its own
// and keeps the lock bytes alive. The database stream stays the caller's, so the caller must
// release the storage before letting the stream go.
HRESULT storageOn(TDBStream* stream, DWORD mode, bool create, IStorage** out) {
  auto* bytes = new TOleLockBytes(stream);
  bytes->AddRef();
  HRESULT hr = create ? StgCreateDocfileOnILockBytes(bytes, mode, 0, out)
                      : StgOpenStorageOnILockBytes(bytes, nullptr, mode, nullptr, 0, out);
  bytes->Release();
  return hr;
}

// Each write starts at offset 0, so in the growing test a larger object overwrites the smaller one
// before it. The closing of the batch is part of the result, not just the write.
bool plainWrite(TDBStream& stream, const std::string& data) {
  std::uint32_t n = 0;
  return stream.beginBatch() == 0 && stream.writeAt(0, data.data(), static_cast<std::uint32_t>(data.size()), &n) &&
         stream.endBatch(true) == 0;
}

// --- drawing ----------------------------------------------------------------------

// An embedded picture of the file, stored in a new stream of the topic as
// a sent comment's object is.
std::unique_ptr<TOleObject> storedPicture(Conference& topic, const fs::path& file) {
  auto item = std::make_unique<TOleObject>(nullptr, nullptr);
  auto* site =
      new TOleContainer(nullptr, gOleApp->appDocument(), item.get(), DVASPECT_CONTENT, item->objectName().str());
  // This reference keeps the site alive until the Release below, whatever the object and the calls
  // in between do with theirs.
  site->AddRef();
  site->setBound(true);
  IOleObject* object = nullptr;
  if (succeeded(OleCreateFromFile(CLSID_NULL, file.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, site,
                                  site->getStorage(), reinterpret_cast<void**>(&object)))) {
    site->setObject(object, nullptr, false);
    // SaveObject puts the object's state into the site's storage, and the commit then makes it
    // permanent there, so the commit has to come second and only after a save that succeeded.
    if (succeeded(site->SaveObject())) site->getStorage()->Commit(STGC_OVERWRITE);
  }
  site->closeObject();
  site->releasePointers();
  site->Release();
  // The loader holds the topic by reference, so the topic must outlive the item.
  item->setSource(
      nullptr,
      [&topic](std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
        live = topic.openObjectStream(handle);
      },
      0);
  if (!item->save()) return nullptr;
  return item;
}

// The callback runs once per comment, so each comment gets an object of its own, which the
// callback gives up to the content. When it returns null the comment is still added, with its text
// alone.
void addComments(Conference& topic, int count, const std::function<VObject*()>& picture) {
  for (int i = 0; i < count; ++i) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("BENCH"));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Bench"));
    auto content = std::make_unique<VOrdCollect>();
    content->add(new VString("Comment " + std::to_string(i + 1) + " with the chart:\r\n"));
    if (VObject* item = picture()) content->add(item);
    content->add(new VString("\r\n"));
    comment->insertPart(CAppend::kContent, std::move(content));
    topic.addAppend(std::move(comment));
  }
}

// Whether the topic's first comment's object, loaded from its stream as
// another workstation would, draws the chart's pixels.
bool drawsAsChart(Conference& topic, const QImage& chart) {
  std::unique_ptr<VOrdCollect> read = topic.getAppends(1, 1);
  auto* content = read && read->count() == 1
                      ? dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(0))->part(CAppend::kContent))
                      : nullptr;
  bool same = false;
  for (std::size_t i = 0; content && i < content->count(); ++i) {
    auto* object = dynamic_cast<TOleObject*>(content->at(i));
    if (!object) continue;
    // An object read from a comment needs its loader before it is drawn, since drawing is what
    // brings its data in from the topic's stream.
    object->setSource(
        nullptr,
        [&topic](std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
          live = topic.openObjectStream(handle);
        },
        0);
    VBitMap target(chart.width(), chart.height(), false);
    // A white ground makes a missing picture visible: the chart is blue at (10, 10), its yellow
    // dots lying on row 60 only, so an undrawn target fails the pixel test.
    QImage white(chart.width(), chart.height(), QImage::Format_RGB32);
    white.fill(Qt::white);
    target.setImage(white, 24);
    VPort port(&target);
    // isLoaded is asked after the drawing, so a right pixel counts only when the live object was
    // really loaded.
    same = object->drawDIB(&port, 0, 0) && object->isLoaded() && target.image()->pixel(10, 10) == chart.pixel(10, 10);
  }
  // The comments are freed last because content points into one of them.
  if (read) read->deleteAll();
  return same;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: of four times, the third smallest. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The conversation opened on its last screen and painted, then every
// screen from the first down to the end painted: the median of the runs.
double drawConversation(Conference& topic, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    auto began = Clock::now();
    // Each run builds a new viewer on a clone of the topic, so opening is timed along with
    // painting and the caller's topic stays its own. The viewer is destroyed after the time is
    // taken.
    CConfViewer viewer(std::make_unique<CQuery>(topic.clone()), nullptr, nullptr, VFrame{0, 0, 640, 480});
    viewer.editor()->paintClientNow();
    for (int i = 0; i < viewer.count(); ++i) {
      viewer.showComment(i);
      viewer.editor()->paintClientNow();
    }
    times.push_back(millis(Clock::now() - began));
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform when constructed. The final 0 leaves a
  // value already set in the environment in force.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int rounds = 20, comments = 100, runs = 15;
  std::size_t largest = 1 << 20;
  // Options are read in pairs, so a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--largest")) largest = static_cast<std::size_t>(std::atol(argv[i + 1]));
    if (!std::strcmp(argv[i], "--comments")) comments = std::max(1, std::atoi(argv[i + 1]));
    // At least one run, because median cannot take an empty list.
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  QApplication app(argc, argv);
  // The process number keeps two benchmarks running at once out of each other's files.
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
      // The storage works on the stream, so it goes before the stream is replaced.
      if (root) root->Release();
      // Cleared so that a failed reopening does not release the old pointer a second time below.
      root = nullptr;
      // The handle is taken while the stream object still exists, as the assignment below destroys
      // it.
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
      // Zeroed because back still holds the compound file's copy of the same bytes, which would
      // pass the comparison even if nothing were read.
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
    // Both streams and the root stay open over all sizes, so the loop measures repeated commits to
    // one object, not the making of new ones.
    std::unique_ptr<TDBStream> grown = store.createStream();
    std::unique_ptr<TDBStream> flat = store.createStream();
    IStorage* root = nullptr;
    if (!grown || !flat || failed(storageOn(grown.get(), kNew, true, &root))) return 1;
    std::string data;
    // With the default limit this makes 11 commits, 1,024 to 1,048,576 bytes. A limit between two
    // powers stops at the lower: 5,000 ends with 4,096. The printed times are sums over all sizes.
    for (std::size_t size = 1024; size <= largest; size *= 2) {
      data = bytesOf(size, static_cast<char>(size));
      auto began = Clock::now();
      if (!writeContents(root, data) || failed(root->Commit(STGC_DEFAULT))) exitCode = 1;
      oleGrow += Clock::now() - began;
      began = Clock::now();
      if (!plainWrite(*flat, data)) exitCode = 1;
      plainGrow += Clock::now() - began;
    }
    // The writer is released before the file is opened for reading. Only the last and largest
    // object is compared, which is why data outlives the loop.
    root->Release();
    IStorage* reader = nullptr;
    std::string back;
    if (failed(storageOn(grown.get(), kReadOnly, false, &reader)) || !readContents(reader, back) || back != data)
      exitCode = 1;
    if (reader) reader->Release();
    std::printf("commits growing 1 KB to %zu KB: compound file %.2f ms, plain stream %.2f ms, ratio %.2f\n",
                largest / 1024, millis(oleGrow), millis(plainGrow), millis(oleGrow) / millis(plainGrow));

    // Drawing: the same chart as an embedded picture and as a plain one.
    TOleApp oleApp;
    // Set before any picture is stored, as storedPicture takes its document from this global.
    gOleApp = &oleApp;
    if (oleApp.createRootStorage() != TOleApp::kStarted) return 1;
    QImage chart(160, 120, QImage::Format_RGB32);
    chart.fill(QColor(30, 90, 160));
    for (int x = 0; x < 160; x += 20) chart.setPixelColor(x, 60, QColor(250, 200, 0));
    const fs::path chartFile = dir / "chart.png";
    chart.save(QString::fromStdString(chartFile.string()), "PNG");
    BenchServer server(store, 100000);
    ConfMgrFuncCtree manager(VString("CONFMGR"), &server, true);
    std::unique_ptr<Conference> home = manager.getRootConf();
    std::unique_ptr<Conference> objects =
        home ? manager.createConf(VString("Objects"), home.get(), VString("BENCH")) : nullptr;
    std::unique_ptr<Conference> pictures =
        home ? manager.createConf(VString("Pictures"), home.get(), VString("BENCH")) : nullptr;
    if (!objects || !pictures) return 2;
    bool stored = true;
    addComments(*objects, comments, [&]() -> VObject* {
      std::unique_ptr<TOleObject> item = storedPicture(*objects, chartFile);
      // Once one picture fails, the flag stays false for the rest.
      stored = stored && item;
      return item.release();
    });
    addComments(*pictures, comments, [&]() -> VObject* {
      auto* picture = new TBitMap;
      picture->setImage(chart, 24);
      return picture;
    });
    // Numbers in the new topic start at 1, so the last number equals the count only if every
    // comment was stored.
    if (!stored || objects->lastAppendNumber() != comments || !drawsAsChart(*objects, chart)) exitCode = 1;
    drawConversation(*objects, 1);  // fonts and caches warmed once
    drawConversation(*pictures, 1);
    const double withObjects = drawConversation(*objects, runs), withPictures = drawConversation(*pictures, runs);
    std::printf("draw %d comments, each with one picture: embedded %.2f ms, plain %.2f ms, ratio %.2f (goal 1.5)\n",
                comments, withObjects, withPictures, withObjects / withPictures);
    // Cleared before oleApp is destroyed at the end of the block, so the global never points to a
    // dead object.
    gOleApp = nullptr;
  }
  // The store and all that was built on it ended with the block above, so the directory is removed
  // after they have closed.
  fs::remove_all(dir);
  if (exitCode) std::printf("an object read back other than it was written\n");
  return exitCode;
}
