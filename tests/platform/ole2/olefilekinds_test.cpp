// Verifies the Picture and Package kinds: which one a file becomes by its
// content, their extents, the streams they keep and read back with a
// presentation, the icon aspect, and their verbs through a recording
// stand-in for the desktop's opener placed first in PATH: the private copy
// it is given (its directory and mode), files the desktop would run refused
// untouched, and a change saved into the copy of an object being written
// taken back with the notifications the container needs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "tests/support/tempdir.h"
#include "tests/platform/ole2/olekindstesting.h"

namespace fs = std::filesystem;

namespace {

using namespace olekinds_testing;

// Passes no class, so the file itself decides what it becomes. A failure is reported with EXPECT,
// because the ASSERT macros cannot be used in a function that returns a value; the caller then
// gets whatever pointer was set, null at the start. The caller owns the reference and releases it
// while the storage is still there.
IOleObject* createFromFile(const std::string& path, IStorage* storage) {
  void* out = nullptr;
  HRESULT hr =
      OleCreateFromFile(CLSID_NULL, path.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage, &out);
  EXPECT_EQ(hr, S_OK) << path;
  return static_cast<IOleObject*>(out);
}

CLSID classOf(IOleObject* object) {
  CLSID clsid;
  object->GetUserClassID(&clsid);
  return clsid;
}

// The object hands out a string that the caller must free, so it is copied first and freed before
// returning. A failed call gives a text no test expects instead of reading a null pointer.
std::string userType(IOleObject* object, DWORD form) {
  char* text = nullptr;
  if (failed(object->GetUserType(form, &text))) return "(failed)";
  std::string copy = text;
  OleStdFreeString(text);
  return copy;
}

// Sets names against contents: a PNG called .txt must still become a picture, and words called
// .png must not. The damaged file goes one step further, with a correct PNG signature but nothing
// behind it that decodes.
TEST(FileKinds, APictureByContentAnyOtherFileAPackage) {
  TempDir dir("olefilekinds");
  struct Row {
    const char* name;
    // A std::string, so that a row can hold zero bytes; the damaged PNG gives its length of 23 for
    // the same reason.
    std::string bytes;
    bool picture;
  } rows[] = {
      {"photo.png", pngBytes(4, 4, qRgb(255, 0, 0)), true},
      {"named-wrongly.txt", pngBytes(4, 4, qRgb(255, 0, 0)), true},
      {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'/>", true},
      {"not-a-picture.png", "plain words, not a picture", false},
      {"damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR broken", 23), false},
      {"minutes.txt", "plain words", false},
  };
  for (const Row& r : rows) {
    writeAll(dir / r.name, r.bytes);
    MemoryStorage storage;
    IOleObject* object = createFromFile(dir.file(r.name), storage.storage);
    ASSERT_NE(object, nullptr) << r.name;
    EXPECT_EQ(classOf(object), r.picture ? CLSID_KonferraPicture : CLSID_KonferraPackage) << r.name;
    EXPECT_EQ(userType(object, USERCLASSTYPE_SHORT), r.picture ? "Picture" : "Package") << r.name;
    object->Release();
  }
  MemoryStorage storage;
  void* out = nullptr;
  // Called directly, because createFromFile would report the expected failure as an error of the
  // test.
  EXPECT_EQ(OleCreateFromFile(CLSID_NULL, dir.file("absent.txt").c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr,
                              nullptr, storage.storage, &out),
            STG_E_FILENOTFOUND);
}

TEST(FileKinds, ExtentsAreThePicturesSizeOrTheIconBox) {
  TempDir dir("olefilekinds");
  writeAll(dir / "wide.png", pngBytes(96, 48, qRgb(0, 0, 255)));
  writeAll(dir / "notes.txt", "words");
  MemoryStorage a, b;
  IOleObject* picture = createFromFile(dir.file("wide.png"), a.storage);
  IOleObject* package = createFromFile(dir.file("notes.txt"), b.storage);
  // Extents are in hundredths of a millimetre, 2540 to the inch. At 96 dots per inch, 96 pixels
  // make 2540 and 48 make 1270.
  SIZEL size;
  ASSERT_EQ(picture->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size, (SIZEL{2540, 1270})) << "96 by 48 pixels at 96 dots per inch";
  // A container may give a height that counts upwards as negative; the object has to keep its size
  // without the sign.
  SIZEL wanted{5000, -3000};
  EXPECT_EQ(picture->SetExtent(DVASPECT_CONTENT, &wanted), S_OK);
  picture->GetExtent(DVASPECT_CONTENT, &size);
  EXPECT_EQ(size, (SIZEL{5000, 3000})) << "the container's size, a negative height made positive";
  SIZEL content, icon;
  package->GetExtent(DVASPECT_CONTENT, &content);
  package->GetExtent(DVASPECT_ICON, &icon);
  EXPECT_EQ(content, icon) << "a package shows its icon with the name";
  // 32 pixels are 32 * 2540 / 96 = 846.7 hundredths of a millimetre, of which the whole part is
  // taken. The width may equal that, but the height must exceed it because the name takes room
  // below the icon.
  EXPECT_GE(content.cx, 846) << "at least the 32-pixel icon";
  EXPECT_GT(content.cy, 846) << "the icon and the name under it";
  picture->Release();
  package->Release();
}

TEST(FileKinds, ADrawingMeasuresAndDrawsAsItsSvgSays) {
  TempDir dir("olefilekinds");
  writeAll(dir / "box.svg",
           "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
           "<rect width='20' height='10' fill='#ff0000'/></svg>");
  MemoryStorage storage;
  IOleObject* drawing = createFromFile(dir.file("box.svg"), storage.storage);
  SIZEL size;
  drawing->GetExtent(DVASPECT_CONTENT, &size);
  // 20 * 2540 / 96 is 529.2 and 10 * 2540 / 96 is 264.6, so the second value would be 264 if it
  // were cut off instead of rounded.
  EXPECT_EQ(size, (SIZEL{529, 265})) << "20 by 10 pixels at 96 dots per inch, rounded";
  // The drawing is twice as wide as high and the rectangle is square. The pixel at height 15 would
  // be white both at the drawing's own size, which ends at 10, and with its proportions kept in
  // the middle of the square; it is red only when stretched.
  EXPECT_EQ(drawnPixel(drawing, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 15), qRgb(255, 0, 0))
      << "drawn to fill the rectangle";
  drawing->Release();
}

TEST(FileKinds, SavedObjectsLoadBackAndDrawFromTheirStorage) {
  TempDir dir("olefilekinds");
  writeAll(dir / "green.png", pngBytes(8, 8, qRgb(0, 255, 0)));
  MemoryStorage storage;
  IOleObject* object = createFromFile(dir.file("green.png"), storage.storage);
  // The query gives a second reference to the same object, which has to be released besides the
  // object's own.
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
  ASSERT_EQ(OleSave(persist, storage.storage, TRUE), S_OK);
  // Saving into the object's own storage clears the mark of a change. SaveCompleted then ends the
  // save, after which the object may write to its storage again.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  persist->SaveCompleted(nullptr);
  persist->Release();
  object->Release();
  // The leading \1 belongs to the stream's name, as is usual for streams that OLE itself keeps.
  for (const char* stream : {"Contents", "File", "Presentation", "\1CompObj"})
    EXPECT_TRUE(hasStream(storage.storage, stream)) << stream;
  EXPECT_FALSE(hasStream(storage.storage, "Icon")) << "only the aspects cached";
  std::string userType;
  ReadFmtUserTypeStg(storage.storage, nullptr, &userType);
  EXPECT_EQ(userType, "Konferra Picture");

  void* out = nullptr;
  // The first object has been released, so this one has to start from what the save left in the
  // storage.
  ASSERT_EQ(OleLoad(storage.storage, IID_IOleObject, nullptr, &out), S_OK);
  auto* loaded = static_cast<IOleObject*>(out);
  // The picture of 8 by 8 pixels is stretched to the 16 by 16 of the rectangle, which runs from 2
  // to 18. The middle must be green, and the pixel at (1, 1) just outside must stay white.
  EXPECT_EQ(drawnPixel(loaded, DVASPECT_CONTENT, {2, 2, 18, 18}, 10, 10), qRgb(0, 255, 0))
      << "scaled into the rectangle";
  EXPECT_EQ(drawnPixel(loaded, DVASPECT_CONTENT, {2, 2, 18, 18}, 1, 1), qRgb(255, 255, 255)) << "nothing outside it";
  loaded->Release();
}

// Looks at which bytes are kept for drawing. A PNG that needs no scaling is stored as it came,
// while a picture that is too tall or in another format is encoded anew as a PNG.
TEST(FileKinds, APngShownAtItsOwnSizeIsItsOwnPresentation) {
  TempDir dir("olefilekinds");
  // Too tall to be kept at its own size: brought down to 1024 rows, its width becomes 6 * 1024 /
  // 1200 = 5.12, stored as 5. The two small files are cut from its top 6 by 6 pixels.
  QImage tall(6, 1200, QImage::Format_RGB32);
  tall.fill(qRgb(0, 0, 255));
  QByteArray jpeg, stored;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  tall.copy(0, 0, 6, 6).save(&buffer, "JPEG");
  // Uncompressed, so that no encoding of ours could give the same bytes.
  QBuffer storedBuffer(&stored);
  storedBuffer.open(QIODevice::WriteOnly);
  // For PNG, Qt's quality sets the compression, and 100 asks for none; the picture itself is the
  // same at any value.
  tall.copy(0, 0, 6, 6).save(&storedBuffer, "PNG", 100);
  struct Row {
    const char* name;
    std::string bytes;
    bool own;     // the stored presentation is the file itself
    QSize shown;  // the presentation's size as stored
  } rows[] = {
      {"stored.png", stored.toStdString(), true, {6, 6}},
      {"tall.png", pngBytes(6, 1200, qRgb(0, 0, 255)), false, {5, 1024}},
      {"photo.jpg", jpeg.toStdString(), false, {6, 6}},
  };
  for (const Row& r : rows) {
    writeAll(dir / r.name, r.bytes);
    MemoryStorage storage;
    IOleObject* object = createFromFile(dir.file(r.name), storage.storage);
    ASSERT_NE(object, nullptr) << r.name;
    auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
    ASSERT_EQ(OleSave(persist, storage.storage, TRUE), S_OK) << r.name;
    persist->Release();
    object->Release();
    std::string presentation;
    ASSERT_TRUE(readOleStream(storage.storage, "Presentation", &presentation)) << r.name;
    // Compares in both directions: the stored PNG must be kept byte for byte, and the other two
    // must differ from their files.
    EXPECT_EQ(presentation == r.bytes, r.own) << r.name;
    QImage stored = imageOfPng(presentation);
    EXPECT_EQ(stored.size(), r.shown) << r.name << ": a PNG at the presentation's size";
    void* out = nullptr;
    ASSERT_EQ(OleLoad(storage.storage, IID_IOleObject, nullptr, &out), S_OK) << r.name;
    auto* loaded = static_cast<IOleObject*>(out);
    // Blue has no red in it and the white background has 255, so a low red value tells the two
    // apart. The margin up to 32 leaves room for what JPEG and scaling do to the colour.
    EXPECT_LT(qRed(drawnPixel(loaded, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 10)), 32)
        << r.name << ": drawn, not left white";
    loaded->Release();
  }
}

// An object is converted by writing another class into its storage and loading it again. That
// works because the package finds the file in the streams the picture saved.
TEST(FileKinds, APictureConvertsToAPackageOfTheSameFile) {
  // Also fixes that the package is the only class a picture offers to become.
  ASSERT_EQ(oleKindOf(CLSID_KonferraPicture)->convertsTo, std::vector<CLSID>{CLSID_KonferraPackage});
  TempDir dir("olefilekinds");
  writeAll(dir / "green.png", pngBytes(8, 8, qRgb(0, 255, 0)));
  MemoryStorage storage;
  IOleObject* picture = createFromFile(dir.file("green.png"), storage.storage);
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(picture, IID_IPersistStorage));
  // Saved as a picture first, so that the storage holds a green presentation which the package
  // must then leave alone.
  OleSave(persist, storage.storage, TRUE);
  persist->Release();
  picture->Release();
  // The only change made between saving and loading: the streams stay as the picture wrote them.
  WriteClassStg(storage.storage, CLSID_KonferraPackage);
  void* out = nullptr;
  ASSERT_EQ(OleLoad(storage.storage, IID_IOleObject, nullptr, &out), S_OK);
  auto* package = static_cast<IOleObject*>(out);
  EXPECT_EQ(classOf(package), CLSID_KonferraPackage);
  SIZEL content, icon;
  package->GetExtent(DVASPECT_CONTENT, &content);
  package->GetExtent(DVASPECT_ICON, &icon);
  // Equal extents for both aspects are the mark of a package, as in the test of extents above; a
  // picture would answer with its own size for the content.
  EXPECT_EQ(content, icon) << "shown as the file's icon now";
  // The green picture would fill the whole rectangle, so a pixel that is not green shows that
  // something else was drawn.
  EXPECT_NE(drawnPixel(package, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 2), qRgb(0, 255, 0))
      << "drawn as a package, not from the picture's cache";
  package->Release();
}

TEST(FileKinds, SwitchingToTheIconCachesItAndDropsTheContent) {
  TempDir dir("olefilekinds");
  writeAll(dir / "notes.txt", "words");
  MemoryStorage storage;
  IOleObject* object = createFromFile(dir.file("notes.txt"), storage.storage);
  RecordingSink sink;
  DWORD aspect = DVASPECT_CONTENT;
  // Starts as TRUE, so that finding FALSE afterwards proves that the call has written it.
  BOOL mustUpdate = TRUE;
  // The two TRUE arguments ask for the old aspect to be dropped from the cache and for the sink to
  // be connected to the new one. Both are checked below, by the list of cached aspects and by the
  // sink's count.
  ASSERT_EQ(OleStdSwitchDisplayAspect(object, &aspect, DVASPECT_ICON, nullptr, TRUE, TRUE, &sink, &mustUpdate), S_OK);
  EXPECT_EQ(aspect, DVASPECT_ICON);
  EXPECT_FALSE(mustUpdate) << "the object fills its cache itself";
  auto* cache = static_cast<IOleCache*>(OleStdQueryInterface(object, IID_IOleCache));
  IEnumSTATDATA* entries = nullptr;
  cache->EnumCache(&entries);
  std::vector<DWORD> aspects;
  // Asks for one entry at a time until the enumerator answers with something other than S_OK,
  // which marks the end.
  for (STATDATA entry; entries->Next(1, &entry, nullptr) == S_OK;) aspects.push_back(entry.formatetc.dwAspect);
  entries->Release();
  cache->Release();
  EXPECT_EQ(aspects, std::vector<DWORD>{DVASPECT_ICON});
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
  OleSave(persist, storage.storage, TRUE);
  persist->Release();
  // The saved streams follow the cache: the icon is written and the content's presentation is
  // gone, the reverse of an object that was never switched.
  EXPECT_TRUE(hasStream(storage.storage, "Icon"));
  EXPECT_FALSE(hasStream(storage.storage, "Presentation"));
  auto* view = static_cast<IViewObject*>(OleStdQueryInterface(object, IID_IViewObject));
  // Passing no sink undoes the connection made by the switch. The sink is a local variable, so
  // nothing may hold it past the end of the test.
  view->SetAdvise(DVASPECT_ICON, 0, nullptr);
  view->Release();
  object->Release();
  EXPECT_EQ(sink.refs, 1u) << "the object let the sink go";
}

TEST(FileKinds, AnIconOfTheCallersChoiceIsNamedByItsResource) {
  TempDir dir("olefilekinds");
  writeAll(dir / "notes.txt", "words");
  // The row without a name has to stay first: its drawing is the one the others are compared with.
  // A name that is not found gives the same icon as no name at all.
  struct Row {
    const char* icon;
    bool kindsOwn;
  } rows[] = {{nullptr, true}, {"olenote", false}, {"no-such-picture", true}};
  QImage own;
  for (const Row& r : rows) {
    MemoryStorage storage;
    IOleObject* object = createFromFile(dir.file("notes.txt"), storage.storage);
    DWORD aspect = DVASPECT_CONTENT;
    ASSERT_EQ(OleStdSwitchDisplayAspect(object, &aspect, DVASPECT_ICON, r.icon, FALSE, FALSE, nullptr, nullptr), S_OK);
    QImage drawn = drawnImage(object, DVASPECT_ICON, {0, 0, 20, 20});
    object->Release();
    // Two null images compare as equal, so without this check an icon that failed to draw could
    // pass for the kind's own.
    ASSERT_FALSE(drawn.isNull());
    if (!r.icon) own = drawn;
    EXPECT_EQ(drawn == own, r.kindsOwn) << (r.icon ? r.icon : "(none)");
  }
}

// Follows the primary verb from the object to the copy on disk: its name, place, contents and
// modes, and then the running state, which lasts until the object is closed.
TEST(FileKinds, OpenHandsAPrivateCopyToTheDesktop) {
  RecordingOpener opener;
  TempDir dir("olefilekinds");
  writeAll(dir / "minutes.txt", "the minutes");
  MemoryStorage storage;
  IOleObject* object = createFromFile(dir.file("minutes.txt"), storage.storage);
  ASSERT_EQ(object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), S_OK);
  std::vector<std::string> opened = opener.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  fs::path copy = opened[0];
  EXPECT_EQ(copy.filename(), "minutes.txt");
  // Going up twice passes a directory between "objects" and the file, which is what lets the copy
  // keep the plain name it was made from.
  EXPECT_EQ(copy.parent_path().parent_path(), opener.runtime() / "konferra" / "objects");
  EXPECT_EQ(readAll(copy), "the minutes");
  struct stat status {};
  ASSERT_EQ(::stat(copy.c_str(), &status), 0);
  // The mask drops the bits for the type of file but keeps setuid and its like, so those must be
  // clear as well. 0600 lets only the owner read and write.
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "the user's alone, never executable";
  ASSERT_EQ(::stat(copy.parent_path().parent_path().c_str(), &status), 0);
  // The directory needs the owner's execute bit to be entered, and gives nothing to anyone else.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_TRUE(OleIsRunning(object));
  object->Close(OLECLOSE_NOSAVE);
  EXPECT_FALSE(OleIsRunning(object));
  object->Release();
}

// Covers the separate ways a file can turn out to be runnable: by its ending in either case, by a
// first line naming an interpreter under a harmless ending, and by the signature of a program
// without any ending. The object is still created each time; only the verb is refused.
TEST(FileKinds, FilesTheDesktopWouldRunAreNeverHandedToIt) {
  RecordingOpener opener;
  TempDir dir("olefilekinds");
  struct Row {
    const char* name;
    // Holds zero bytes in the last row, hence the length given there. That row also starts a new
    // literal after \x7f, because the E that follows would otherwise be read as a further hex
    // digit.
    std::string bytes;
  } rows[] = {
      {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n"},
      {"LAUNCHER.DESKTOP", "[Desktop Entry]\nType=Application\nExec=true\n"},
      {"install.sh", "echo hello\n"},
      {"harmless.txt", "#!/bin/sh\necho hello\n"},
      {"tool.py", "print('hello')\n"},
      {"program", std::string("\x7f"
                              "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
                              20)},
  };
  for (const Row& r : rows) {
    writeAll(dir / r.name, r.bytes);
    MemoryStorage storage;
    IOleObject* object = createFromFile(dir.file(r.name), storage.storage);
    ASSERT_NE(object, nullptr) << r.name;
    EXPECT_EQ(object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), OLEKIND_E_WOULDRUN) << r.name;
    object->Release();
  }
  EXPECT_TRUE(opener.opened(0).empty());
  // Passes when the directory was never made and when it was made but left empty. It must be
  // tested for existence first, since fs::is_empty throws for a path that is not there.
  EXPECT_FALSE(fs::exists(opener.runtime() / "konferra" / "objects") &&
               !fs::is_empty(opener.runtime() / "konferra" / "objects"))
      << "no copy was written";
}

// Plays an editor saving into the handed-out copy, then follows the change through the
// notifications, the dirty mark and the save into the storage.
TEST(FileKinds, AChangeSavedIntoTheCopyOfAnObjectBeingWrittenIsTakenBack) {
  RecordingOpener opener;
  TempDir dir("olefilekinds");
  writeAll(dir / "minutes.txt", "first words");
  MemoryStorage storage;
  IOleObject* object = createFromFile(dir.file("minutes.txt"), storage.storage);
  RecordingSink sink;
  DWORD connection = 0;
  object->Advise(&sink, &connection);
  auto* view = static_cast<IViewObject*>(OleStdQueryInterface(object, IID_IViewObject));
  // The object and its view are both connected to one sink, so the order of the calls can be
  // compared across the two.
  view->SetAdvise(DVASPECT_CONTENT, 0, &sink);
  ASSERT_EQ(object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), S_OK);
  std::vector<std::string> opened = opener.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  writeAll(opened[0], "second words");
  // Waits for the first call only, while the next line expects all three, so the object has to
  // send them together.
  ASSERT_TRUE(waitFor([&] { return !sink.calls.empty(); })) << "the change was not noticed";
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"OnDataChange", "OnViewChange", "OnSave"}));
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
  // S_OK means changed here and S_FALSE unchanged. The new contents reach the storage with the
  // save that follows.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  OleSave(persist, storage.storage, TRUE);
  persist->Release();
  std::string contents;
  ASSERT_TRUE(readOleStream(storage.storage, "Contents", &contents));
  EXPECT_EQ(contents, "second words");
  // The view's connection and the object's are undone separately, both before the sink goes out of
  // scope.
  view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  view->Release();
  object->Unadvise(connection);
  object->Release();
}

// Differs from the test before it in the storage: here the object is loaded from a file opened for
// reading only, so a change to its copy has nowhere to be kept.
TEST(FileKinds, TheCopyOfAStoredObjectIsNotTakenBack) {
  RecordingOpener opener;
  TempDir dir("olefilekinds");
  writeAll(dir / "minutes.txt", "first words");
  fs::path file = dir / "stored.kfo";
  {
    // Created, saved, committed and released within this block, so that no handle is left when the
    // file is opened again below for exclusive use.
    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, &storage), S_OK);
    IOleObject* object = createFromFile(dir.file("minutes.txt"), storage);
    auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
    OleSave(persist, storage, TRUE);
    persist->Release();
    object->Release();
    storage->Commit(STGC_DEFAULT);
    storage->Release();
  }
  IStorage* readOnly = nullptr;
  // Read access is what makes the object a stored one that is merely looked at.
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &readOnly), S_OK);
  void* out = nullptr;
  ASSERT_EQ(OleLoad(readOnly, IID_IOleObject, nullptr, &out), S_OK);
  auto* object = static_cast<IOleObject*>(out);
  RecordingSink sink;
  DWORD connection = 0;
  object->Advise(&sink, &connection);
  // The verb still succeeds: the file may be opened and read, and only the way back is closed.
  ASSERT_EQ(object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), S_OK);
  std::vector<std::string> opened = opener.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  writeAll(opened[0], "second words");
  // Success here means that the wait ran out without a call, so this test takes that long whenever
  // it passes.
  EXPECT_FALSE(waitFor([&] { return !sink.calls.empty(); }));
  object->Unadvise(connection);
  object->Release();
  // The object was loaded from this storage, so it is released first and the storage after it.
  readOnly->Release();
}

}  // namespace
