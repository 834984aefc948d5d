// Verifies the object item and mail attachment files on the run's real
// application document: each kind of object (Package, Picture, File link,
// Note) written as an OLE 1 file and read back into the same storage,
// element by element, unloaded until first drawn; the file adapter's
// counts; objects that cannot be loaded or files that cannot be written;
// files that are no OLE 1 stream kept as objects of their contents; a
// storage that cannot be made; files that cannot be read at all (7501
// with 5066); and mutated streams, each an object or the fallback, never a
// crash.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ole/afxolestream.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/core/vstream.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "tests/ole/objectmaking.h"
#include "tests/ole/oletestparts.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using olekinds_testing::contents;
using olekinds_testing::readAll;
using olekinds_testing::writeAll;

// Contains NUL bytes, so it must be turned into a string with its length of 8 given; taken as a
// plain C string it would end after two bytes.
constexpr const char* kOle1Head = "\x01\x05\x00\x00\x02\x00\x00\x00";

class ObjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A global bare pointer to a member of the fixture. It is set before the storage is made, and
    // TearDown clears it before app_ is destroyed.
    gOleApp = &app_;
    ASSERT_EQ(app_.createRootStorage(), TOleApp::kStarted);
    writeAll(files_ / "report.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n");
    writeAll(files_ / "chart.png", olekinds_testing::pngBytes(40, 30, qRgb(200, 40, 30)));
    writeAll(files_ / "notes.txt", "Minutes of the meeting.\n");
  }
  void TearDown() override { gOleApp = nullptr; }

  // The pointer is borrowed from the document: the callers here use it without releasing it.
  IStorage* appStorage() { return app_.appDocument()->getStorage(); }
  // The elements of an object's storage in the application document.
  std::map<std::string, std::string> stored(const TOleObject& item) {
    IStorage* child = nullptr;
    // A storage that cannot be opened gives an empty map, the same as one without elements. Tests
    // that compare two maps must therefore check first that one of them has something in it.
    if (failed(appStorage()->OpenStorage(item.objectName().str().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                         nullptr, 0, &child)))
      return {};
    auto all = contents(child);
    child->Release();
    return all;
  }
  using Make = MakeObject;
  std::unique_ptr<TOleObject> objectMadeBy(const Make& make) {
    // The leading colons reach the free function of the same name, which this member hides;
    // without them the call would look for the overload in this class. No editor is passed.
    return ::objectMadeBy(nullptr, app_.appDocument(), make);
  }
  // Draws the item on white; whether it drew.
  bool draw(TOleObject& item, const std::string& shot = "") {
    // The target starts out white and the item is drawn at (10,10). The picture is saved, when a
    // name is given, even if drawing failed, so that a failure can be looked at.
    VBitMap target(240, 160, false);
    QImage white(240, 160, QImage::Format_RGB32);
    white.fill(Qt::white);
    target.setImage(white, 24);
    VPort port(&target);
    bool drawn = item.drawDIB(&port, 10, 10);
    if (!shot.empty()) target.image()->save(QString::fromStdString(std::string(KONFERRA_SHOTS_DIR) + "/" + shot));
    return drawn;
  }
  std::string progId(TOleObject& item) {
    std::unique_ptr<VString> id = item.getProgID();
    // An item that is not loaded has no program id and gives the marker "(null)". Asking does not
    // load the item, which the tests use to tell the two states apart.
    return id ? id->str() : "(null)";
  }
  std::string objectBytes(TOleObject& item) {
    IStorage* storage = item.container() ? item.container()->getStorage() : nullptr;
    IStream* stream = nullptr;
    if (!storage || failed(storage->OpenStream("Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
      return "(none)";
    // Reads up to 1 MiB and cuts the buffer to what was read; longer contents would come back
    // short. An empty stream gives an empty string, whereas a missing container or stream gives
    // "(none)".
    std::string bytes(1 << 20, '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Release();
    bytes.resize(read);
    return bytes;
  }
  fs::path logPath() const { return user_.state() / "konferra" / "tolelog.log"; }

  // The order of these members matters: the user directories, files and scripted boxes exist
  // before app_ is constructed and are still there while it is destroyed.
  UserDirs user_{"olefiles"};
  TempDir files_{"olefiles"};
  ScriptedMessageBoxes boxes_;
  TOleApp app_;
};

TEST_F(ObjectFiles, EachKindGoesThroughAnOle1FileAndComesBackTheSameUnloadedUntilDrawn) {
  // The lambdas in the cases capture these paths by reference, so they have to stay alive for the
  // whole loop.
  const std::string pdf = files_.file("report.pdf"), png = files_.file("chart.png");
  struct Case {
    const char* name;
    const char* shot;
    Make make;
    std::string progId;
  } cases[] = {
      {"package", "package",
       [&](TOleContainer* site, void** out) {
         return OleCreateFromFile(CLSID_NULL, pdf.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, site,
                                  site->getStorage(), out);
       },
       "Konferra.Package"},
      {"picture", "picture",
       [&](TOleContainer* site, void** out) {
         return OleCreateFromFile(CLSID_NULL, png.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, site,
                                  site->getStorage(), out);
       },
       "Konferra.Picture"},
      {"file link", "filelink",
       [&](TOleContainer* site, void** out) {
         site->setLink(true);
         return OleCreateLinkToFile(png.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, site, site->getStorage(),
                                    out);
       },
       "Konferra.FileLink"},
      {"note", "note",
       [&](TOleContainer* site, void** out) {
         // The note is not created through a factory call: its class and its Contents stream are
         // written by hand, and OleLoad then brings the object up from that storage.
         WriteClassStg(site->getStorage(), CLSID_KonferraNote);
         writeOleStream(site->getStorage(), "Contents", "<p>Lunch moves to <b>Friday</b>.</p>");
         return OleLoad(site->getStorage(), IID_IOleObject, site, out);
       },
       "Konferra.Note"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(oleKindOfProgId(c.progId), nullptr) << c.progId;
    std::unique_ptr<TOleObject> item = objectMadeBy(c.make);
    const auto before = stored(*item);
    // Without this check the later comparison could pass with two empty maps.
    ASSERT_FALSE(before.empty()) << c.name;
    const std::string file = files_.file(std::string("FILE01-") + c.shot + ".OLE");
    EXPECT_EQ(item->fileType()->str(), "OLE");
    // The mail code writes every picture through TBitMap.
    ASSERT_TRUE(static_cast<TBitMap&>(*item).writeFile(file)) << c.name;
    // The file was written through a TBitMap reference, so this header shows that the call reached
    // the object's own OLE 1 writer and not a picture writer.
    EXPECT_EQ(readAll(file).substr(0, 8), std::string(kOle1Head, 8)) << c.name;
    EXPECT_EQ(progId(*item), c.progId) << c.name << ": loaded on the way";

    TOleObject back(file.c_str(), true);
    EXPECT_NE(back.objectName().str(), item->objectName().str());
    EXPECT_FALSE(back.isLoaded()) << c.name;
    EXPECT_FALSE(back.hasContainer()) << c.name;
    EXPECT_FALSE(back.isDetached());
    EXPECT_EQ(progId(back), "(null)") << c.name << ": never loaded";
    // Compared before the first drawing, while the converted storage is still as the constructor
    // left it and no object has been loaded from it.
    EXPECT_EQ(stored(back), before) << c.name << ": the same storage, element by element";
    EXPECT_TRUE(draw(back, std::string("ole1-file-") + c.shot + ".png")) << c.name;
    EXPECT_TRUE(back.isLoaded()) << c.name << ": loaded by its first drawing";
    EXPECT_EQ(progId(back), c.progId) << c.name;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ObjectFiles, AnObjectThatCannotBeLoadedWritesNoFileAfterItsLoadError) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TOleObject>()> make;
  } cases[] = {
      {"an editor's object whose storage is gone", [] { return std::make_unique<TOleObject>(nullptr, nullptr); }},
      {"a stored comment's object without a stream", [] { return std::make_unique<TOleObject>(); }},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the two counts below concern one item: the first save shows the
    // load error, the second adds nothing.
    boxes_.boxes.clear();
    std::unique_ptr<TOleObject> item = c.make();
    const std::string file = files_.file("FILE02.OLE");
    EXPECT_FALSE(item->saveToFile(file.c_str())) << c.name;
    EXPECT_FALSE(fs::exists(file)) << c.name;
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.name;
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Could not load OLE object", 0), 0u) << boxes_.boxes[0].text;
    EXPECT_FALSE(item->saveToFile(file.c_str())) << c.name;
    EXPECT_EQ(boxes_.boxes.size(), 1u) << c.name << ": the placeholder does not try again";
    EXPECT_EQ(progId(*item), "(null)");
  }
}

TEST_F(ObjectFiles, AFileThatCannotBeWrittenGivesFalse) {
  const std::string txt = files_.file("notes.txt");
  TOleObject item(txt.c_str(), false);
  ASSERT_TRUE(item.hasContainer());
  // The parent directories do not exist, so the file cannot be opened at all. The next path,
  // /dev/full, opens normally but refuses every write for want of space, which covers a failure
  // after the open.
  const std::string nowhere = files_.file("no/such/FILE01.OLE");
  EXPECT_FALSE(item.saveToFile(nowhere.c_str()));
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_FALSE(item.saveToFile("/dev/full")) << "every write refused";
  EXPECT_FALSE(item.saveToFile(nullptr));
  EXPECT_TRUE(boxes_.boxes.empty()) << "the mail code tells of a failed attachment";
}

TEST_F(ObjectFiles, FilesThatAreNoOle1StreamBecomeObjectsOfTheirContents) {
  std::unique_ptr<TOleObject> note = objectMadeBy([](TOleContainer* site, void** out) {
    return OleCreate(CLSID_KonferraNote, IID_IOleObject, OLERENDER_DRAW, nullptr, site, site->getStorage(), out);
  });
  const std::string ole1 = files_.file("FILE01.OLE");
  ASSERT_TRUE(note->saveToFile(ole1.c_str()));
  const std::string stream = readAll(ole1);
  // Half of a valid stream keeps the correct head but ends too early, so conversion starts and
  // then runs out of data.
  writeAll(files_ / "cut.OLE", stream.substr(0, stream.size() / 2));
  writeAll(files_ / "empty.OLE", "");
  struct Case {
    const char* name;
    std::string file;
    // The flag alone decides whether conversion is tried. A valid OLE 1 stream opened without it
    // is not recognised by its bytes and becomes a Package of them.
    bool ole1;
    std::string progId;
  } cases[] = {
      {"a text with the flag", files_.file("notes.txt"), true, "Konferra.Package"},
      {"a text without it", files_.file("notes.txt"), false, "Konferra.Package"},
      {"a picture with the flag", files_.file("chart.png"), true, "Konferra.Picture"},
      {"an OLE 1 stream without the flag", ole1, false, "Konferra.Package"},
      {"an OLE 1 stream cut in half", files_.file("cut.OLE"), true, "Konferra.Package"},
      {"an empty file", files_.file("empty.OLE"), true, "Konferra.Package"},
  };
  // Opened before the items are made, since their constructors write the lines checked below, and
  // closed before the file is read back.
  ASSERT_TRUE(app_.openLog("c:\\tolelog.log"));
  for (const Case& c : cases) {
    TOleObject item(c.file.c_str(), c.ole1);
    EXPECT_TRUE(item.hasContainer()) << c.name;
    EXPECT_TRUE(item.isLoaded()) << c.name;
    EXPECT_EQ(progId(item), c.progId) << c.name;
    // A failed conversion must not lose what it had already read: the fallback holds the file from
    // its first byte.
    EXPECT_EQ(objectBytes(item), readAll(c.file)) << c.name << ": the file's bytes, whole";
    EXPECT_TRUE(draw(item)) << c.name;
  }
  app_.closeLog();
  EXPECT_TRUE(boxes_.boxes.empty());
  const std::vector<std::string> lines = logLines(logPath());
  auto logged = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  // The log prints the result code in two halves, so 0x800401C2 appears as 8004:01C2. That code
  // means a stream of the wrong format; the cut file gives 01C0, a failed read from the stream.
  EXPECT_TRUE(
      logged("TOleObject constructor couldn't convert OLE 1 stream " + files_.file("notes.txt") + "; HR = 8004:01C2"));
  EXPECT_TRUE(
      logged("TOleObject constructor couldn't convert OLE 1 stream " + files_.file("cut.OLE") + "; HR = 8004:01C0"));
  EXPECT_TRUE(logged("TOleObject constructor saving " + files_.file("notes.txt") + " object."));
}

TEST_F(ObjectFiles, AStorageThatCannotBeMadeIsLoggedAndTheFileKeptAsItsContents) {
  std::unique_ptr<TOleObject> note = objectMadeBy([](TOleContainer* site, void** out) {
    return OleCreate(CLSID_KonferraNote, IID_IOleObject, OLERENDER_DRAW, nullptr, site, site->getStorage(), out);
  });
  const std::string ole1 = files_.file("FILE01.OLE");
  ASSERT_TRUE(note->saveToFile(ole1.c_str()));
  // The next item's name, taken in the document beforehand.
  std::string taken = TOleObject().objectName().str();
  // Works out the next name from a throwaway item's: the number after the last space is raised by
  // one, so a name ending in 7 leads to one ending in 8. No other item may be made between here
  // and the one tested, or the guess would be off.
  const std::size_t number = taken.rfind(' ') + 1;
  taken = taken.substr(0, number) + std::to_string(std::stoi(taken.substr(number)) + 1);
  IStorage* squatter = OleStdCreateChildStorage(appStorage(), taken.c_str());
  ASSERT_NE(squatter, nullptr);
  // Releasing closes the storage, but its element stays in the document, so the name remains
  // taken.
  squatter->Release();
  ASSERT_TRUE(app_.openLog("c:\\tolelog.log"));
  TOleObject item(ole1.c_str(), true);
  app_.closeLog();
  // Confirms the guessed name. Were it wrong, there would be no collision and the checks after it
  // would test something else.
  EXPECT_EQ(item.objectName().str(), taken);
  EXPECT_TRUE(item.hasContainer());
  EXPECT_EQ(progId(item), "Konferra.Package");
  EXPECT_EQ(objectBytes(item), readAll(ole1));
  const std::vector<std::string> lines = logLines(logPath());
  // The code is 0x80030050, the storage error for a name that already exists. The stream itself is
  // valid here, so the failure comes from the storage and not from the conversion.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "TOleObject constructor couldn't create object from stream " + ole1 + "; HR = 8003:0050"),
            lines.end());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ObjectFiles, AFileThatCannotBeReadAtAllShowsThatNoObjectCouldBeMade) {
  fs::create_directories(files_ / "folder");
  struct Case {
    const char* name;
    std::string file;
    bool ole1;
  } cases[] = {
      {"a missing file with the flag", files_.file("gone.OLE"), true},
      {"a missing file without it", files_.file("gone.txt"), false},
      {"a directory", files_.file("folder"), true},
  };
  for (const Case& c : cases) {
    boxes_.boxes.clear();
    TOleObject item(c.file.c_str(), c.ole1);
    // The message comes from the constructor itself, before anything is drawn, and it comes once
    // even with the flag, where conversion and the fallback both fail.
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.boxes[0].text, "Could not create OLE object `" + c.file + "`. ") << c.name;
    EXPECT_FALSE(item.hasContainer()) << c.name;
    EXPECT_FALSE(item.isLoaded()) << c.name;
    // Drawing still reports success because a placeholder is drawn, so the result of draw does not
    // tell whether an object exists.
    EXPECT_TRUE(draw(item)) << c.name << ": the placeholder";
    EXPECT_FALSE(item.isLoaded()) << c.name;
  }
}

TEST_F(ObjectFiles, TheFileAdapterAnswersWhatTheFileReallyReadAndWrote) {
  writeAll(files_ / "four", "abcd");
  VFile file;
  ASSERT_TRUE(file.open(files_.file("four"), VFile::ReadWrite));
  // The adapter keeps the pointer it is given, so the file is declared first and outlives it.
  _AFXOLESTREAMIMPL stream(&file);
  EXPECT_EQ(stream.file, &file);
  char buffer[10] = {};
  EXPECT_EQ(stream.lpstbl->Get(&stream, buffer, 10), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // The end of the file is answered with -1 as a DWORD, not with 0, while a short read before it
  // gives the true count: 4 of the 10 bytes asked for.
  EXPECT_EQ(stream.lpstbl->Get(&stream, buffer, 10), static_cast<DWORD>(-1)) << "nothing left";
  EXPECT_EQ(stream.lpstbl->Put(&stream, "efg", 3), 3u);
  // Closed before reading back, so that the bytes written are in the file. The two reads left the
  // position at 4, which is why "efg" lands behind "abcd".
  file.close();
  EXPECT_EQ(readAll(files_ / "four"), "abcdefg");

  VFile full;
  ASSERT_TRUE(full.open("/dev/full", VFile::ReadWrite));
  _AFXOLESTREAMIMPL refusing(&full);
  EXPECT_EQ(refusing.lpstbl->Put(&refusing, "efg", 3), 0u);
}

TEST_F(ObjectFiles, MutatedStreamsGiveAnObjectOrTheFallbackNeverACrash) {
  std::unique_ptr<TOleObject> note = objectMadeBy([](TOleContainer* site, void** out) {
    return OleCreate(CLSID_KonferraNote, IID_IOleObject, OLERENDER_DRAW, nullptr, site, site->getStorage(), out);
  });
  const std::string ole1 = files_.file("FILE01.OLE");
  ASSERT_TRUE(note->saveToFile(ole1.c_str()));
  const std::string valid = readAll(ole1);
  // The seed is fixed, so a failing round number can be reproduced with the same standard library.
  std::mt19937 random(1227);
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 would wrap round to the largest size.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int converted = 0, fallen = 0;
  const std::string file = files_.file("FILE09.OLE");
  for (int round = 0; round < 300; ++round) {
    std::string bytes = valid;
    // Every third round, 100 of the 300, cuts the stream to a random shorter length, possibly
    // none; the others change bytes in place.
    if (round % 3 == 0) {
      bytes.resize(below(bytes.size()));
    } else {
      // Makes one to six changes. The mask is 1 to 255 and so alters the byte it hits, though two
      // hits on one place may cancel out.
      for (std::size_t n = 1 + below(6); n > 0; --n) bytes[below(bytes.size())] ^= static_cast<char>(1 + below(255));
    }
    writeAll(file, bytes);
    boxes_.boxes.clear();
    TOleObject item(file.c_str(), true);
    // Tells the two outcomes apart: the fallback makes its object in the constructor and has a
    // container at once, while a converted item stays unloaded, with just its storage filled.
    if (item.hasContainer()) {
      ++fallen;
      EXPECT_EQ(progId(item), "Konferra.Package") << round;
      EXPECT_EQ(objectBytes(item), bytes) << round;
    } else {
      ++converted;
      EXPECT_FALSE(stored(item).empty()) << round;
    }
    // The result is ignored on purpose: damage that passed conversion may show up as a load error
    // on drawing. Such a message is allowed below; one saying that no object could be created is
    // not.
    draw(item);
    for (const auto& box : boxes_.boxes)
      EXPECT_NE(box.text.rfind("Could not create", 0), 0u) << round << ": the file always gives an object";
  }
  // Both outcomes must occur at least once, otherwise the mutations would exercise just one of the
  // two paths.
  EXPECT_GT(converted, 0);
  EXPECT_GT(fallen, 0);
}

}  // namespace
