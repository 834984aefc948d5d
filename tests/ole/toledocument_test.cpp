// Verifies the container document in its three roles: the application
// document's temporary root, an editor's child storage with its drop-target
// registration and in-place border logic, and stream documents read-write
// and read-only; one reference count across six interfaces, the stubs, and
// the release of a storage still referenced at destruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/twineditor.h"
#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "ole/toledocument.h"
#include "platform/win/winmsgbox.h"
#include "tests/ole/oletestparts.h"
#include "tests/support/tempdir.h"

namespace {

// A view without a parent, 400 by 300, that the editors below are made on. Its size matters to the
// border test: an editor that gives its border space back grows to exactly these measures.
class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 400, 300) {}
};

// Gives each test a live application document and an open log. SetUp and the document's
// constructor may already have written lines, so a test that compares log text first takes
// logSize() and reads on from there.
class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global is set before the document is made and cleared only after it is released. The
    // constructor is given no TOleApp, and the activation test finds the active object in app_, so
    // the global is what joins the two.
    gOleApp = &app_;
    app_.openLog("c:\\tolelog.log");
    application_ = new TOleDocument(nullptr, nullptr);
    ASSERT_EQ(application_->lastResult(), S_OK);
  }
  // The order counts: the document goes first, while the log is still open and the global still
  // set, so the lines its destructor writes have somewhere to go.
  void TearDown() override {
    if (application_) application_->Release();
    app_.closeLog();
    gOleApp = nullptr;
  }
  // Reads the whole file afresh at each call, while app_ still has it open, so a line is seen only
  // if it was written through to the disk at once. The DOS path given to openLog ends up in the
  // state directory of the test's own user. If there is no file, the result is empty.
  std::vector<std::string> log() {
    std::ifstream in(user_.state() / "konferra" / "tolelog.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // getline cuts at the line feed and would leave the carriage return of a CR LF pair, which
      // would spoil every comparison with a plain string.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Also the index of the next line to be logged, which is how the tests use it: lines.begin() +
  // start is the first line written after the call.
  std::size_t logSize() { return log().size(); }

  // Declared before app_ and therefore destroyed after it, as the log lies in this directory.
  UserDirs user_{"oledoc"};
  TOleApp app_;
  TOleDocument* application_ = nullptr;
};

TEST_F(Documents, TheApplicationDocumentHasATemporaryRootAndNoWindow) {
  EXPECT_EQ(application_->fileName(), "Untitled");
  ASSERT_NE(application_->getStorage(), nullptr);
  STATSTG status;
  EXPECT_EQ(application_->getStorage()->Stat(&status, STATFLAG_NONAME), S_OK);
  // STGM_DELETEONRELEASE (0x04000000) with STGM_SHARE_EXCLUSIVE (0x10) and STGM_READWRITE (0x2):
  // the flag that deletes on release is what makes the root temporary.
  EXPECT_EQ(status.grfMode, 0x04000012u);

  // Filled with values other than zero, so that the comparison with RECT{} proves the failing call
  // cleared it.
  RECT border{1, 2, 3, 4};
  EXPECT_EQ(application_->GetBorder(&border), INPLACE_E_NOTOOLSPACE);
  EXPECT_EQ(border, RECT{});
  // Any address that is not null will do; the call must set it to null even though it fails.
  HWND window = &border;
  EXPECT_EQ(application_->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);
  BORDERWIDTHS widths{};
  EXPECT_EQ(application_->RequestBorderSpace(&widths), E_FAIL);
  EXPECT_EQ(application_->SetBorderSpace(&widths), E_FAIL);
  EXPECT_EQ(application_->SetActiveObject(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(application_->ContextSensitiveHelp(TRUE), E_FAIL);
  EXPECT_EQ(application_->getFullMoniker(), nullptr);
}

TEST_F(Documents, SixInterfacesShareOneCount) {
  // Each interface with the pointer it must be answered with. IUnknown gives the same pointer as
  // IPersistFile, which keeps the COM rule of one identity per object, and IOleWindow shares the
  // pointer of IOleInPlaceUIWindow, which derives from it.
  struct Row {
    const IID* iid;
    void* part;
  } rows[] = {
      {&IID_IUnknown, application_->persistFile()},
      {&IID_IPersistFile, application_->persistFile()},
      {&IID_IOleItemContainer, application_->itemContainer()},
      {&IID_IDataObject, application_->dataObject()},
      {&IID_IDropSource, application_->dropSource()},
      {&IID_IDropTarget, application_->dropTarget()},
      {&IID_IOleWindow, application_->uiWindow()},
      {&IID_IOleInPlaceUIWindow, application_->uiWindow()},
  };
  // Taken as found, since only the difference matters: eight rows add eight references, and the
  // eight releases below (one, one and six) must lead back to this number.
  ULONG before = application_->refCount();
  for (const Row& r : rows) {
    void* out = nullptr;
    ASSERT_EQ(application_->QueryInterface(*r.iid, &out), S_OK);
    EXPECT_EQ(out, r.part);
  }
  EXPECT_EQ(application_->refCount(), before + 8);
  // Any part releases for all.
  application_->dropTarget()->Release();
  application_->uiWindow()->Release();
  for (int i = 0; i < 6; ++i) application_->persistFile()->Release();
  EXPECT_EQ(application_->refCount(), before);
  // Not null at the start, so that the check after the refusal shows the pointer was cleared, as
  // COM asks of a failed QueryInterface.
  void* out = application_;
  EXPECT_EQ(application_->QueryInterface(IID_IStorage, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(log().back(), "TOleDocument::QueryInterface; unimplemented IID requested");
}

TEST_F(Documents, StubsAnswerOkAndSayWhoTheyAre) {
  // The lines of SetUp lie before this index; everything after it must be the four lines expected
  // below and nothing else.
  std::size_t start = logSize();
  CLSID clsid{1, 2, 3, {}};
  EXPECT_EQ(application_->persistFile()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NULL);
  // Never followed, only a value other than null that ParseDisplayName has to overwrite.
  IMoniker* moniker = reinterpret_cast<IMoniker*>(&clsid);
  ULONG eaten = 5;
  EXPECT_EQ(application_->itemContainer()->ParseDisplayName(nullptr, "x", &eaten, &moniker), S_OK);
  EXPECT_EQ(moniker, nullptr);
  DWORD connection = 9;
  EXPECT_EQ(application_->dataObject()->DAdvise(nullptr, 0, nullptr, &connection), S_OK);
  EXPECT_EQ(connection, 0u);
  EXPECT_EQ(application_->dropSource()->GiveFeedback(0), S_OK);
  std::vector<std::string> lines = log();
  std::vector<std::string> expected = {
      "TOleDocument::IPersistFile::GetClassID called", "TOleDocument::IParseDisplayName::ParseDisplayName called",
      "TOleDocument::DAdvise called", "TOleDocument::IDropSource::GiveFeedback called"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(start), lines.end()), expected);
}

// The editors are locals of the tests and the pane is a member, so each editor is gone before its
// parent is, and before TearDown releases the application document.
class Editors : public Documents {
 protected:
  Pane pane_;
};

TEST_F(Editors, AnEditorDocumentIsAChildStorageAndTheEditorsDropTarget) {
  TWinEditor editor(&pane_, 0, 0, 200, 100, "Add comment", 4, false, 0);
  auto* document = new TOleDocument(&editor, application_);
  EXPECT_EQ(document->lastResult(), S_OK);
  IStorage* child = nullptr;
  // 0x12 asks for reading and writing with exclusive sharing, which cannot be had while anyone
  // else has the child open.
  EXPECT_EQ(application_->getStorage()->OpenStorage(document->name().c_str(), nullptr, 0x12, nullptr, 0, &child),
            STG_E_ACCESSDENIED)
      << "the document holds it open";
  EXPECT_EQ(registeredDropTarget(&editor), document->dropTarget());
  EXPECT_EQ(document->refCount(), 3u) << "its own, the registration's and the external lock's";
  HWND window = nullptr;
  EXPECT_EQ(document->GetWindow(&window), S_OK);
  // HWND takes any object pointer here, so the cast is needed to compare the address of the
  // VWindow part, which may differ from that of the editor.
  EXPECT_EQ(window, static_cast<VWindow*>(&editor));

  // Copied because the document, and its name with it, is gone after the last Release.
  std::string name = document->name();
  // Must come before Release. It gives back the references of the registration and of the external
  // lock, from 3 to 1; without it the Release below would leave two, and the document would keep
  // its storage open.
  document->revokeDropTarget();
  EXPECT_EQ(registeredDropTarget(&editor), nullptr);
  EXPECT_EQ(document->refCount(), 1u);
  EXPECT_EQ(document->Release(), 0u);
  // The same exclusive open that was denied above now succeeds, which shows that the document
  // closed its storage.
  ASSERT_EQ(application_->getStorage()->OpenStorage(name.c_str(), nullptr, 0x12, nullptr, 0, &child), S_OK);
  child->Release();

  TWinEditor viewer(&pane_, 0, 0, 200, 100, "Read", 4, true, 0);
  document = new TOleDocument(&viewer, application_);
  EXPECT_EQ(registeredDropTarget(&viewer), nullptr) << "a read-only editor takes no drops";
  document->revokeDropTarget();
  document->Release();
}

TEST_F(Editors, BorderSpaceIsTheEditorsClientAreaStrictlyInside) {
  TWinEditor editor(&pane_, 0, 0, 200, 100, "Add comment", 4, false, 0);
  auto* document = new TOleDocument(&editor, application_);
  RECT border;
  ASSERT_EQ(document->GetBorder(&border), S_OK);
  EXPECT_EQ(border, (RECT{0, 0, 200, 100}));
  // The editor is 200 by 100, and the sum of two opposite borders must stay below that. Heights 50
  // + 50 = 100 are refused and 49 + 50 = 99 granted; widths 100 + 100 = 200 are refused and 99 +
  // 100 = 199 granted.
  struct Row {
    BORDERWIDTHS widths;
    HRESULT request;
  } rows[] = {
      {{0, 50, 0, 50}, INPLACE_E_NOTOOLSPACE},
      {{0, 49, 0, 50}, S_OK},
      {{100, 0, 100, 0}, INPLACE_E_NOTOOLSPACE},
      {{99, 0, 100, 0}, S_OK},
  };
  for (const Row& r : rows) EXPECT_EQ(document->RequestBorderSpace(&r.widths), r.request);

  // Left 10, top 20, right 30, bottom 5. The editor moves to 10,20 and shrinks to 200 - 10 - 30 =
  // 160 by 100 - 20 - 5 = 75.
  BORDERWIDTHS tools{10, 20, 30, 5};
  ASSERT_EQ(document->SetBorderSpace(&tools), S_OK);
  int x, y, w, h;
  editor.getGeometry(x, y, w, h);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 75);
  // Setting too much is answered with another code than requesting too much: OLE_E_INVALIDRECT,
  // not INPLACE_E_NOTOOLSPACE.
  BORDERWIDTHS tooMuch{0, 100, 0, 0};
  EXPECT_EQ(document->SetBorderSpace(&tooMuch), OLE_E_INVALIDRECT);
  // Null means no tools at all. The editor then fills its parent and does not return to the 200 by
  // 100 it was made with.
  ASSERT_EQ(document->SetBorderSpace(nullptr), S_OK);
  editor.getGeometry(x, y, w, h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 400) << "back to the whole of its parent";
  EXPECT_EQ(h, 300);
  document->revokeDropTarget();
  document->Release();
}

TEST_F(Editors, TheActiveObjectHearsOfActivationAndSize) {
  TWinEditor editor(&pane_, 0, 0, 200, 100, "Add comment", 4, false, 0);
  auto* document = new TOleDocument(&editor, application_);
  ActiveObject first, second;
  ASSERT_EQ(document->SetActiveObject(&first, "Note"), S_OK);
  // The object's own reference and the document's.
  EXPECT_EQ(first.refs, 2u);
  ASSERT_EQ(document->SetActiveObject(&second, "Picture"), S_OK);
  EXPECT_EQ(first.refs, 1u) << "the previous one is released";
  EXPECT_EQ(document->activeObjectName(), "Picture");

  // Activation does two things, both checked: the application learns which object is active, and
  // the object itself is told. Deactivation undoes the first and tells the object again.
  document->docActivated(true);
  EXPECT_EQ(app_.activeObject(), &second);
  document->docResized(RECT{0, 0, 180, 90});
  document->docActivated(false);
  EXPECT_EQ(app_.activeObject(), nullptr);
  std::vector<std::string> calls = {"doc active", "resize 0,0 180x90 doc", "doc inactive"};
  EXPECT_EQ(second.calls, calls);
  EXPECT_EQ(second.resizedBy, document->uiWindow());
  MSG key;
  // The answer is the active object's own, false until its translates flag is set.
  EXPECT_FALSE(document->translateAccelerator(&key));
  second.translates = true;
  EXPECT_TRUE(document->translateAccelerator(&key));

  // Null takes the object and its name away. The document must give its reference back, as the
  // object is a local here, and from then on has nobody to ask about keys.
  ASSERT_EQ(document->SetActiveObject(nullptr, nullptr), S_OK);
  EXPECT_EQ(second.refs, 1u);
  EXPECT_EQ(document->activeObjectName(), "");
  EXPECT_FALSE(document->translateAccelerator(&key));
  document->revokeDropTarget();
  document->Release();
}

class StreamDocuments : public Documents {
 protected:
  class Owner : public TDatabaseOwner {
   public:
    // A new first number for each handle, beginning with 501, so that no two handles of a test are
    // alike.
    std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
    std::int32_t next = 500;
  };
  void SetUp() override {
    Documents::SetUp();
    boxes_.answer(IDYES);
    store_ = std::make_unique<TDbCtree>(VString(dir_.config()), &owner_);
    stream_ = store_->createStream();
    ASSERT_NE(stream_, nullptr);
  }
  // The reverse of SetUp: the stream goes before the store that made it, and the base releases the
  // application document last.
  void TearDown() override {
    stream_.reset();
    store_.reset();
    Documents::TearDown();
  }
  DatabaseDir dir_{"oledocstream"};
  ScriptedMessageBoxes boxes_;
  Owner owner_;
  std::unique_ptr<TDbCtree> store_;
  std::unique_ptr<TDBStream> stream_;
};

TEST_F(StreamDocuments, AStoredObjectReopensReadWriteAndReadOnly) {
  std::size_t start = logSize();
  // As the calls in this test show, the first flag makes a new storage on the stream and the
  // second opens it for reading only.
  auto* made = new TOleDocument(stream_.get(), true, false);
  ASSERT_EQ(made->lastResult(), S_OK);
  IStream* s = nullptr;
  // 0x1012 is STGM_CREATE with exclusive reading and writing.
  ASSERT_EQ(made->getStorage()->CreateStream("CONTENTS", 0x1012, 0, 0, &s), S_OK);
  s->Write("object", 6, nullptr);
  s->Release();
  made->Release();
  std::vector<std::string> lines = log();
  // Only the first four lines are compared. Their indentation belongs to the expected text: it
  // grows with the depth of the calls.
  std::vector<std::string> opening(lines.begin() + static_cast<long>(start),
                                   lines.begin() + static_cast<long>(start) + 4);
  std::vector<std::string> expected = {
      "TOleDocument on TDBStream constructor",
      "   TOleDocument::AddRef; refCount = 1",
      "   TOleDocument::InitNewFile creating streamed root storage",
      "      TOleLockBytes::AddRef; refCount = 1",
  };
  EXPECT_EQ(opening, expected);
  EXPECT_EQ(lines.back(), "TOleDocument::~TOleDocument; lockBytes refs = 0");

  auto* reader = new TOleDocument(stream_.get(), false, true);
  ASSERT_EQ(reader->lastResult(), S_OK);
  STATSTG status;
  reader->getStorage()->Stat(&status, STATFLAG_NONAME);
  // STGM_SHARE_DENY_WRITE with reading: other readers may join, but a writer may not. This is why
  // the writer below fails.
  EXPECT_EQ(status.grfMode, 0x20u);
  EXPECT_EQ(reader->getStorage()->CreateStream("more", 0x1012, 0, 0, &s), STG_E_ACCESSDENIED);
  auto* writer = new TOleDocument(stream_.get(), false, false);
  EXPECT_TRUE(failed(writer->lastResult())) << "not beside a reader";
  EXPECT_EQ(writer->getStorage(), nullptr);
  // A failed opening still leaves an object with a reference, its storage null, which has to be
  // released like any other.
  writer->Release();
  ASSERT_EQ(reader->getStorage()->OpenStream("CONTENTS", nullptr, 0x10, 0, &s), S_OK);
  char back[6];
  ULONG n = 0;
  s->Read(back, 6, &n);
  EXPECT_EQ(std::string(back, n), "object");
  s->Release();
  reader->Release();

  auto* empty = new TOleDocument(stream_.get(), false, false);
  EXPECT_FALSE(empty->openFile(nullptr, false));
  EXPECT_EQ(log().back(), "TOleDocument::openFile: strm = NIL");
  empty->Release();
}

TEST_F(StreamDocuments, ExtraReferencesToTheStorageAreAllGivenBack) {
  auto* document = new TOleDocument(stream_.get(), true, false);
  document->getStorage()->AddRef();
  document->getStorage()->AddRef();
  // Taken after the two AddRef calls, so the first line of the tail is the document's Release.
  std::size_t start = logSize();
  document->Release();
  std::vector<std::string> lines = log();
  std::vector<std::string> tail(lines.begin() + static_cast<long>(start), lines.end());
  std::vector<std::string> expected = {
      "TOleDocument::Release; refCount = 0",
      "TOleDocument::~TOleDocument; lpStg had extra ref",
      "TOleDocument::~TOleDocument; lpStg had extra ref",
  };
  // Stops the test here if lines are lacking, as tail.begin() + 3 below would otherwise run past
  // the end.
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 3), expected);
  // Searched for and not expected at a fixed place, so other lines may come between it and the
  // extra references.
  EXPECT_NE(std::find(tail.begin(), tail.end(), "TOleDocument::~TOleDocument; lpStg refs = 0"), tail.end());
  EXPECT_EQ(tail.back(), "TOleDocument::~TOleDocument; lockBytes refs = 0");
  auto* again = new TOleDocument(stream_.get(), false, false);
  EXPECT_EQ(again->lastResult(), S_OK) << "the file was closed, its locks gone";
  again->Release();
}

}  // namespace
