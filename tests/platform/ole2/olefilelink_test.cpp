// Verifies the File link kind: a link names its source and draws what the
// source showed when last read, reads it again on Update, opens the source
// itself with the desktop, and answers the link errors when the source is
// gone while its cached presentation still draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/tempdir.h"

namespace {

using namespace olekinds_testing;

// Returns a reference that the caller must release. The expectation only records a failure and
// lets the test go on, so a test that depends on the link has to check the pointer itself.
IOleObject* linkTo(const std::string& path, IStorage* storage) {
  void* out = nullptr;
  EXPECT_EQ(OleCreateLinkToFile(path.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage, &out), S_OK);
  return static_cast<IOleObject*>(out);
}

// Answers marker texts instead of failing, so comparing the result with a path shows in the
// message which step went wrong. The returned string is copied before it is freed, as the caller
// of GetSourceDisplayName owns it.
std::string sourceName(IUnknown* object) {
  auto* link = static_cast<IOleLink*>(OleStdQueryInterface(object, IID_IOleLink));
  if (!link) return "(no link)";
  char* name = nullptr;
  HRESULT hr = link->GetSourceDisplayName(&name);
  link->Release();
  if (failed(hr)) return "(failed)";
  std::string text = name;
  OleStdFreeString(name);
  return text;
}

// The object must answer IOleLink, because the pointer is used without the check sourceName makes.
HRESULT updateLink(IUnknown* object) {
  auto* link = static_cast<IOleLink*>(OleStdQueryInterface(object, IID_IOleLink));
  HRESULT hr = link->Update(nullptr);
  link->Release();
  return hr;
}

TEST(FileLink, DrawsTheSourceAndReadsItAgainOnUpdate) {
  TempDir dir("olefilelink");
  std::string source = dir.file("chart.png");
  writeAll(source, pngBytes(96, 48, qRgb(255, 0, 0)));
  MemoryStorage storage;
  IOleObject* object = linkTo(source, storage.storage);
  ASSERT_NE(object, nullptr);
  CLSID clsid;
  object->GetUserClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_KonferraFileLink);
  EXPECT_EQ(sourceName(object), source);
  SIZEL extent;
  object->GetExtent(DVASPECT_CONTENT, &extent);
  // 96 pixels at 96 to the inch are one inch, 2540 hundredths of a millimetre; 48 pixels are half
  // of that, 1270.
  EXPECT_EQ(extent, (SIZEL{2540, 1270})) << "the source's size";
  EXPECT_EQ(drawnPixel(object, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 10), qRgb(255, 0, 0));

  RecordingSink sink;
  DWORD connection = 0;
  object->Advise(&sink, &connection);
  // Only the colour changes and the size stays, so the blue pixel below can come only from reading
  // the file again.
  writeAll(source, pngBytes(96, 48, qRgb(0, 0, 255)));
  ASSERT_EQ(updateLink(object), S_OK);
  EXPECT_EQ(drawnPixel(object, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 10), qRgb(0, 0, 255));
  // The whole list is compared, so a second notification or one of another kind would fail here
  // too.
  EXPECT_EQ(sink.calls, std::vector<std::string>{"OnDataChange"});
  // The sink lives on the stack and its Release deletes nothing, so the connection has to end
  // before the test returns.
  object->Unadvise(connection);

  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
  ASSERT_EQ(OleSave(persist, storage.storage, TRUE), S_OK);
  persist->Release();
  object->Release();
  for (const char* stream : {"Source", "Presentation"}) EXPECT_TRUE(hasStream(storage.storage, stream)) << stream;
  EXPECT_FALSE(hasStream(storage.storage, "Contents")) << "the source is named, not held";
}

TEST(FileLink, AMissingSourceAnswersTheLinkErrorsAndStillDraws) {
  TempDir dir("olefilelink");
  std::string source = dir.file("chart.png");
  writeAll(source, pngBytes(8, 8, qRgb(0, 128, 0)));
  MemoryStorage storage;
  IOleObject* object = linkTo(source, storage.storage);
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
  // The save has to come before the source is removed: the object loaded below has only this
  // storage to take the path and the picture from.
  OleSave(persist, storage.storage, TRUE);
  persist->Release();
  object->Release();
  std::filesystem::remove(source);

  void* out = nullptr;
  ASSERT_EQ(OleLoad(storage.storage, IID_IOleObject, nullptr, &out), S_OK);
  auto* loaded = static_cast<IOleObject*>(out);
  EXPECT_EQ(sourceName(loaded), source) << "the path, for the message";
  // The two errors differ on purpose of the call: the verb reports that the source cannot be
  // bound, while Update passes on that the file was not found.
  EXPECT_EQ(loaded->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), OLE_E_CANT_BINDTOSOURCE);
  EXPECT_EQ(updateLink(loaded), STG_E_FILENOTFOUND);
  EXPECT_EQ(drawnPixel(loaded, DVASPECT_CONTENT, {0, 0, 20, 20}, 10, 10), qRgb(0, 128, 0)) << "the cached picture";
  EXPECT_FALSE(OleIsRunning(loaded));
  loaded->Release();

  MemoryStorage other;
  // Creating a link needs the source to exist, unlike loading one that was saved with its picture.
  EXPECT_EQ(OleCreateLinkToFile(source.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, other.storage, &out),
            STG_E_FILENOTFOUND);
}

TEST(FileLink, OpenHandsTheSourceItselfToTheDesktop) {
  // Must stand before the verbs run, since its constructor puts the recording script first in
  // PATH; its destructor restores the environment.
  RecordingOpener opener;
  TempDir dir("olefilelink");
  std::string source = dir.file("plan.txt");
  writeAll(source, "the plan");
  std::string script = dir.file("run.sh");
  writeAll(script, "#!/bin/sh\necho hello\n");
  MemoryStorage a, b;
  IOleObject* link = linkTo(source, a.storage);
  IOleObject* scriptLink = linkTo(script, b.storage);
  // The script is tried first and refused, so the one path expected from the opener below must be
  // the plan's.
  EXPECT_EQ(scriptLink->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), OLEKIND_E_WOULDRUN);
  ASSERT_EQ(link->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, -1, nullptr, nullptr), S_OK);
  // Comparing with the source path shows that the file itself was handed over and not a private
  // copy under another directory.
  EXPECT_EQ(opener.opened(1), std::vector<std::string>{source});
  link->Release();
  scriptLink->Release();
}

TEST(FileLink, AFileMonikerBindsToTheFileAsAnObject) {
  TempDir dir("olefilelink");
  std::string source = dir.file("chart.png");
  writeAll(source, pngBytes(4, 4, qRgb(0, 0, 0)));
  IMoniker* moniker = nullptr;
  ASSERT_EQ(CreateFileMoniker(source.c_str(), &moniker), S_OK);
  void* out = nullptr;
  // Binding the moniker gives an object made from the file's content, so the class below is the
  // Picture's and not the link's.
  ASSERT_EQ(BindMoniker(moniker, 0, IID_IOleObject, &out), S_OK);
  auto* bound = static_cast<IOleObject*>(out);
  CLSID clsid;
  bound->GetUserClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_KonferraPicture) << "a picture file reads as a Picture";
  bound->Release();
  moniker->Release();
}

}  // namespace
