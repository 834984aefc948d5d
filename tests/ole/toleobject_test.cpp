// Verifies the object item of a comment over a real store and the run's
// temporary file, with fake objects of a kind of their own: the item
// record (version 0, binary archives around it, an empty handle read from a
// comment), saving into a new database stream and loading it back
// read-only, a stored object written read-only to an attachment file and
// read back as an editor's object, a save refused at each step by the
// store, what a stored comment's server changes never reaching the
// database, the placeholder with its one message, hide then draw, copies,
// verbs that reopen a stored object read-write, activation in place with
// the keys going to the object first (a typed Ctrl+C is not the frame's),
// and the freeze.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/input/tclipboardarchive.h"
#include "editor/twineditor.h"
#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleeditor.h"
#include "ole/toleobject.h"
#include "platform/isam/scriptedengine.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "tests/ole/fakeobject.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Numbers the streams of a test from 701 upward, so no two from one Owner share a handle. The
// handle 999 used below for a missing stream lies well above what a test reaches.
class Owner : public TDatabaseOwner {
 public:
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
  std::int32_t next = 700;
};

// The real engine behind a disk that refuses the writes it is told to: of
// one kind, after letting some pass.
class RefusingDisk : public ScriptedEngine {
 public:
  using ScriptedEngine::ScriptedEngine;
  // Lets the given number of calls of the operation through and refuses those after it until
  // lift(). With ("addRecord", 1) the first record is written and the second and later ones fail.
  void refuse(const std::string& operation, int passing = 0) { rules_.push_back({operation, passing}); }
  void lift() { rules_.clear(); }
  int addRecord(int f, std::string_view r) override {
    check("addRecord");
    return ScriptedEngine::addRecord(f, r);
  }
  int writeAtPosition(int f, std::int32_t position, std::string_view r) override {
    check("writeAtPosition");
    return ScriptedEngine::writeAtPosition(f, position, r);
  }
  int createFiles(const TCtIFileDef& def, std::string_view data, std::string_view index, std::int32_t mode) override {
    check("createFiles");
    return ScriptedEngine::createFiles(def, data, index, mode);
  }

 private:
  struct Rule {
    std::string operation;
    int passing;
  };
  // A refusal is scripted just before the call, which takes it at once.
  void check(const std::string& operation) {
    // The first rule for an operation decides and ends the search, so a second rule for the same
    // operation would have no effect. A rule stays in place once it starts refusing, and scripts a
    // new failure for each call.
    for (Rule& r : rules_) {
      if (r.operation != operation) continue;
      if (r.passing > 0) {
        --r.passing;
        return;
      }
      fail(operation, kIsamWriteFailed);
      return;
    }
  }
  std::vector<Rule> rules_;
};

// A parentless view of 400 by 300 that serves as the window the editors are placed in.
class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 400, 300) {}
};

// Joins the parts an object item needs: a store over the refusing engine, the run's application
// document and the registered fake kind. Helpers make an item whose object lies in that document,
// or turn a saved one into the item a stored comment would hold.
class ObjectItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is exchanged before the store is built, so that the store's file calls pass
    // through the rules of disk_.
    real_ = isamSetEngine(&disk_);
    boxes_.answer(IDYES);
    store_ = std::make_unique<TDbCtree>(VString(dir_.config()), &owner_);
    ASSERT_EQ(store_->getError(), 0);
    gOleApp = &app_;
    // Has to succeed before boundItem is used, which creates its storages inside the application
    // document.
    ASSERT_EQ(app_.createRootStorage(), TOleApp::kStarted);
    FakeObject::addKind();
    // The pattern is shared by all fakes and outlives a test, so it is reset here; otherwise one
    // test's verbs or in-place setting would reach the next.
    FakeObject::pattern() = FakeSettings();
    // Drops boxes shown while the store was opened, so the tests count their own messages only.
    boxes_.boxes.clear();
  }
  // The order matters: items let go of their storages and streams while the application and the
  // store exist, and the store closes through disk_ before the real engine returns. By the end no
  // rule is left.
  void TearDown() override {
    items_.clear();
    gOleApp = nullptr;
    store_.reset();
    disk_.lift();
    isamSetEngine(real_);
  }

  // Opens the stream of a handle, or makes a new one and remembers it.
  TLiveGraphic::Provider provider() {
    return [this](std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
      if (handle) {
        // A handle without a stream leaves live null, which is how an item learns that its object
        // is gone.
        live = store_->openStream(*handle);
        return;
      }
      live = store_->createStream();
      // A refused creation gives null and is not recorded, so made_ lists just the streams that
      // did come into being.
      if (live) made_.push_back(live->handle());
    };
  }
  bool streamExists(const TSHandle& handle) { return store_->openStream(handle) != nullptr; }

  // A bound item of the editor whose object (a fake with the contents)
  // lives in the application document under the item's name.
  TOleObject* boundItem(const std::string& contents, TWinEditor* editor = nullptr) {
    auto item = std::make_unique<TOleObject>(editor, nullptr);
    // The item received its numbered name when it was constructed. Using that name for the child
    // storage is what lets a later load find the contents.
    IStorage* child = OleStdCreateChildStorage(app_.appDocument()->getStorage(), item->objectName().str().c_str());
    EXPECT_NE(child, nullptr);
    EXPECT_EQ(writeFakeObject(child, contents), S_OK);
    // Released before the item is used, as the item opens the same storage by name for itself.
    child->Release();
    item->setSource(editor, provider(), 0);
    items_.push_back(std::move(item));
    // The vector holds pointers, so the returned address stays valid when later items make it
    // grow.
    return items_.back().get();
  }
  // The item as a stored comment holds it: its record read back.
  TOleObject* readBack(const TOleObject& stored) {
    // Goes through the class registry: putObject stores the item under its class, and getObject
    // makes a new one and reads the record into it. The copy therefore knows just what the record
    // carries.
    VArchiver archive;
    archive.putObject(&stored);
    archive.rewind();
    auto* item = dynamic_cast<TOleObject*>(archive.getObject());
    EXPECT_NE(item, nullptr);
    // EXPECT_NE does not leave the function, so null is handled here before it is used.
    if (!item) return nullptr;
    item->setSource(nullptr, provider(), 0);
    items_.push_back(std::unique_ptr<TOleObject>(item));
    return item;
  }
  // The fake made last by a load.
  FakeObject* loaded() { return FakeObject::made().empty() ? nullptr : FakeObject::made().back(); }
  // Counts the boxes whose text begins with the message for the code. For a code other than 7523
  // the text is empty and matches each box, so the result is then the number of boxes.
  int messages(int code) {
    int n = 0;
    std::string text = code == 7523 ? "Could not load OLE object" : "";
    for (const auto& box : boxes_.boxes) n += box.text.rfind(text, 0) == 0;
    return n;
  }

  IsamEngine* real_ = nullptr;
  // Constructed before SetUp runs, while isamEngine() is still the real engine that the calls are
  // forwarded to.
  RefusingDisk disk_{&isamEngine()};
  UserDirs user_{"oleitems"};
  DatabaseDir dir_{"oleitems"};
  ScriptedMessageBoxes boxes_;
  Owner owner_;
  std::unique_ptr<TDbCtree> store_;
  TOleApp app_;
  std::vector<TSHandle> made_;
  std::vector<std::unique_ptr<TOleObject>> items_;
};

TEST_F(ObjectItems, TheRecordIsTextInsideABinaryArchiveAndVersionZeroHasNoAspect) {
  TOleObject item;
  item.setAspect(DVASPECT_ICON);
  *item.streamHandle() = TSHandle(42, 7, 8, 9);
  VArchiver archive;
  // The numbers -5 and -6 enclose the record in binary form. Reading -6 back shows that the item's
  // text mode ended with its record and consumed exactly its own bytes.
  archive.putLong(-5);
  archive.putObject(&item);
  archive.putLong(-6);
  archive.rewind();
  EXPECT_EQ(archive.getLong(), -5);
  std::unique_ptr<VObject> read(archive.getObject());
  EXPECT_EQ(archive.getLong(), -6) << "the archive goes on in binary after the record";
  auto* copy = dynamic_cast<TOleObject*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->objectName().str(), item.objectName().str());
  EXPECT_EQ(copy->getAspect(), static_cast<std::int32_t>(DVASPECT_ICON));
  EXPECT_EQ(copy->streamHandle()->third, 9);
  EXPECT_EQ(copy->streamHandle()->value, 42);
  EXPECT_TRUE(copy->isDetached());

  // Version 0 wrote no aspect.
  VArchiver old;
  {
    VTextMode text(old);
    // A version 0 record is the version number, the handle and the name. Version 1 adds the aspect
    // as a fourth value. The inner braces end text mode before the archive is rewound.
    old.putLong(0);
    TSHandle handle(43, 7, 8, 9);
    old.putObject(&handle, true);
    VString name("Konferra OLE Object");
    old.putObject(&name, true);
  }
  old.rewind();
  TOleObject fromOld;
  fromOld.getFrom(old);
  // With no aspect in the record the item holds -1, meaning none was given, instead of taking the
  // next value in the archive.
  EXPECT_EQ(fromOld.getAspect(), -1);
  EXPECT_EQ(fromOld.objectName().str(), "Konferra OLE Object");
}

// Follows one object from the temporary file into a stream and back. Saving changes the item too:
// it gains a handle, loses the number in its name, and gives up its container and its stream.
TEST_F(ObjectItems, ASavedObjectLoadsBackReadOnlyFromItsStream) {
  TOleObject* item = boundItem("the quarter's figures");
  const std::string numbered = item->objectName().str();
  ASSERT_TRUE(item->ensureLoaded(false));
  EXPECT_TRUE(item->isLoaded());
  item->closeObject();
  ASSERT_TRUE(item->save());
  EXPECT_FALSE(item->streamHandle()->isEmpty());
  // The number told the objects in the application document apart. Once stored, the object is
  // found by its handle, and the plain name is enough.
  EXPECT_EQ(item->objectName().str(), "Konferra OLE Object");
  EXPECT_FALSE(item->hasContainer()) << "let go once stored";
  EXPECT_FALSE(item->hasObject()) << "the stream is closed";
  EXPECT_TRUE(item->save()) << "stored already: nothing to do";
  // The second save returned true without asking the provider for another stream.
  ASSERT_EQ(made_.size(), 1u);

  TOleObject* stored = readBack(*item);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->isDetached());
  ASSERT_TRUE(stored->ensureLoaded(true));
  ASSERT_NE(loaded(), nullptr);
  EXPECT_EQ(loaded()->contents, "the quarter's figures");
  EXPECT_TRUE(stored->container()->isReadOnly());
  EXPECT_EQ(stored->getAspect(), -1);
  // The item's -1 is not passed on to the site, which stays at content.
  EXPECT_EQ(stored->container()->getAspect(), DVASPECT_CONTENT) << "the site's own aspect is kept";
  EXPECT_EQ(messages(7523), 0);
  (void)numbered;
}

TEST_F(ObjectItems, AStoredObjectIsWrittenToAFileReadOnlyAndComesBackAsAnEditorsObject) {
  TOleObject* item = boundItem("the quarter's figures");
  ASSERT_TRUE(item->ensureLoaded(false));
  item->closeObject();
  ASSERT_TRUE(item->save());
  TOleObject* stored = readBack(*item);
  ASSERT_NE(stored, nullptr);
  const std::string file = (dir_ / "FILE01.OLE").string();
  ASSERT_TRUE(stored->saveToFile(file.c_str()));
  ASSERT_NE(stored->container(), nullptr);
  EXPECT_TRUE(stored->container()->isReadOnly()) << "the stored comment's object is not changed";
  ASSERT_NE(loaded(), nullptr);
  // The file is produced without asking the object to save itself, so reading a comment's
  // attachment cannot alter the object.
  EXPECT_EQ(std::count(loaded()->calls.begin(), loaded()->calls.end(), "Save"), 0);
  std::unique_ptr<VString> id = stored->getProgID();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->str(), "Konferra.Fake");

  // Made from a file, the item counts as part of the comment being written: not detached, with an
  // empty handle, so a later save would give it a stream of its own.
  TOleObject back(file.c_str(), true);
  EXPECT_FALSE(back.isDetached());
  EXPECT_TRUE(back.streamHandle()->isEmpty());
  ASSERT_TRUE(back.ensureLoaded(false));
  EXPECT_EQ(loaded()->contents, "the quarter's figures");
  EXPECT_FALSE(back.container()->isReadOnly()) << "an object of the comment being written";
  EXPECT_EQ(messages(7523), 0);
}

// What the server of a stored comment's object changes stays out of the
// database: the object closes without saving and loads as it was.
TEST_F(ObjectItems, AStoredCommentsObjectIsNeverWrittenBack) {
  TOleObject* item = boundItem("as sent");
  // Saved without being loaded first: the contents are taken from the item's storage, and no
  // running object is needed.
  ASSERT_TRUE(item->save());
  TOleObject* stored = readBack(*item);
  ASSERT_TRUE(stored->ensureLoaded(true));
  FakeObject* object = loaded();
  object->contents = "changed by its program";
  // Reports a change as a server would. On an editor's object that is a reason to save at closing;
  // here the close has to succeed without a Save call.
  stored->container()->OnDataChange(nullptr, nullptr);
  EXPECT_TRUE(stored->closeObject());
  EXPECT_EQ(object->count("Save"), 0);
  // Drops the closed object, so that the next ensureLoaded makes a new fake from the stream
  // instead of returning the one whose contents were changed.
  stored->releasePointers();
  ASSERT_TRUE(stored->ensureLoaded(true));
  EXPECT_EQ(loaded()->contents, "as sent");
  EXPECT_TRUE(stored->save()) << "a stored object is not stored again";
  EXPECT_EQ(made_.size(), 1u);
  // Opened read-write for a verb, its server saving on its own account.
  ASSERT_TRUE(stored->runVerb(OLEIVERB_OPEN));
  // The verb reopened the object read-write, so from here on it is not the read-only mode that
  // keeps changes out, but the refusal of SaveObject and the close without a save.
  ASSERT_FALSE(stored->container()->isReadOnly());
  object = loaded();
  object->contents = "saved by its program";
  EXPECT_TRUE(failed(object->site->SaveObject()));
  stored->container()->OnDataChange(nullptr, nullptr);
  EXPECT_TRUE(stored->closeObject());
  stored->releasePointers();
  ASSERT_TRUE(stored->ensureLoaded(true));
  EXPECT_EQ(loaded()->contents, "as sent");
}

// A save refused at any step leaves no stream behind and an empty handle,
// so that the next save stores the object for real.
TEST_F(ObjectItems, ASaveRefusedAtEachStepCanBeRepeated) {
  // The operation and the number of calls let through choose the step that fails. ("addRecord", 0)
  // refuses the first record, 1 lets that one through and refuses the second, and 8 gets as far as
  // the ninth.
  struct Row {
    const char* name;
    std::string operation;
    int passing;
  } rows[] = {
      {"no new stream file", "createFiles", 0},      {"the new stream's first block", "addRecord", 0},
      {"the new compound file", "addRecord", 1},     {"the object's commit", "addRecord", 8},
      {"the stream's header", "writeAtPosition", 0}, {"a later header", "writeAtPosition", 2},
  };
  for (const Row& r : rows) {
    TOleObject* item = boundItem(std::string("saved after ") + r.name);
    made_.clear();
    disk_.refuse(r.operation, r.passing);
    // A question raised by a refused write is now answered no.
    boxes_.answer(IDNO);
    bool saved = item->save();
    // Lifted before anything is checked, because streamExists and the repeated save go through the
    // same disk.
    disk_.lift();
    // A save that succeeds means the chosen write was not reached or its failure was not reported.
    // Either way the row tested nothing, so it fails and the loop goes on.
    if (saved) {
      ADD_FAILURE() << r.name << ": the refused write did not fail the save";
      continue;
    }
    EXPECT_TRUE(item->streamHandle()->isEmpty()) << r.name;
    EXPECT_FALSE(item->hasObject()) << r.name;
    for (const TSHandle& h : made_) EXPECT_FALSE(streamExists(h)) << r.name << ": the new stream is gone";
    // Stores the same item again. The fresh load below shows that the refused attempt neither lost
    // the contents nor left the item believing it was stored.
    ASSERT_TRUE(item->save()) << r.name;
    TOleObject* stored = readBack(*item);
    ASSERT_TRUE(stored->ensureLoaded(true)) << r.name;
    EXPECT_EQ(loaded()->contents, std::string("saved after ") + r.name);
  }
  // Without a provider there is no stream to save into.
  TOleObject* lost = boundItem("nowhere");
  // An empty provider cannot supply a stream. The save must return false and leave the handle
  // empty, as it does after a refused write.
  lost->setSource(nullptr, {}, 0);
  EXPECT_FALSE(lost->save());
  EXPECT_TRUE(lost->streamHandle()->isEmpty());
}

// Each row makes an item whose load fails in a different way. All are then drawn and asked for
// again, with the same result expected: a placeholder, and one message per item.
TEST_F(ObjectItems, AnObjectThatCannotBeHadShowsThePlaceholderAfterOneMessage) {
  struct Row {
    const char* name;
    std::function<TOleObject*()> make;
  } rows[] = {
      {"a class no kind makes",
       [this] {
         TOleObject* item = boundItem("x");
         IStorage* child = nullptr;
         app_.appDocument()->getStorage()->OpenStorage(item->objectName().str().c_str(), nullptr,
                                                       STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child);
         // Marks the storage with a class that has no registered kind. The contents remain
         // readable, so it is creating the object that fails. The commit and release come before
         // the item opens the storage.
         WriteClassStg(child, GUID{9, 9, 9, {9}});
         child->Commit(STGC_OVERWRITE);
         child->Release();
         return item;
       }},
      {"an unreadable stream",
       [this] {
         std::unique_ptr<TDBStream> stream = store_->createStream();
         std::uint32_t written = 0;
         stream->writeAt(0, "not a compound file", 19, &written);
         auto* item = new TOleObject;
         *item->streamHandle() = stream->handle();
         item->setSource(nullptr, provider(), 0);
         items_.emplace_back(item);
         return item;
       }},
      {"a stream that is gone",
       [this] {
         auto* item = new TOleObject;
         *item->streamHandle() = TSHandle(999, 1, 2, 3);
         item->setSource(nullptr, provider(), 0);
         items_.emplace_back(item);
         return item;
       }},
  };
  for (const Row& r : rows) {
    TOleObject* item = r.make();
    boxes_.boxes.clear();
    TBitMap page(200, 200, false);
    VPort port(&page);
    VBrush paper(vRgb(255, 255, 255));
    // The page is painted white first so that the placeholder stands out in the saved picture, and
    // the brush is deselected before the drawing starts. Each row overwrites the same image file.
    port.brush(&paper);
    port.fillRect(0, 0, 200, 200);
    port.brush(nullptr);
    // Drawing succeeds although there is no object, because the placeholder was drawn; isLive
    // tells the two cases apart.
    EXPECT_TRUE(item->drawDIB(&port, 20, 20)) << r.name;
    page.image()->save(QString::fromStdString(std::string(KONFERRA_SHOTS_DIR) + "/oleitem-placeholder.png"));
    EXPECT_FALSE(item->isLive()) << r.name;
    EXPECT_EQ(messages(7523), 1) << r.name;
    int w, h;
    item->getSize(w, h);
    EXPECT_EQ(w, 48) << r.name << ": the missingole picture";
    item->drawDIB(&port, 0, 0);
    EXPECT_FALSE(item->ensureLoaded(true));
    // The first failure is remembered, so neither the second drawing nor the explicit load asks
    // the user again.
    EXPECT_EQ(messages(7523), 1) << r.name << ": never again";
  }
}

// A record without a stream names an object of this run's temporary file
// only on the clipboard; read from a comment, it might show another
// comment's object of this run.
TEST_F(ObjectItems, AnItemWithoutAStreamIsBoundByNameOnlyFromTheClipboard) {
  TOleObject* other = boundItem("another comment's object");
  VArchiver archive;
  {
    VTextMode text(archive);
    // A version 1 record written by hand: an empty handle, the name of an object that does exist
    // in this run, and aspect 1. Only the name could lead to the object.
    archive.putLong(1);
    TSHandle none;
    archive.putObject(&none, true);
    archive.putObject(&other->objectName(), true);
    archive.putLong(1);
  }
  archive.rewind();
  // Counting the fakes before the load shows afterwards that no object was made, which the return
  // value alone would not prove.
  const std::size_t before = FakeObject::made().size();
  TOleObject fromComment;
  fromComment.getFrom(archive);
  fromComment.setSource(nullptr, provider(), 0);
  EXPECT_TRUE(fromComment.isDetached());
  EXPECT_FALSE(fromComment.ensureLoaded(true));
  EXPECT_EQ(messages(7523), 1);
  EXPECT_EQ(FakeObject::made().size(), before) << "nothing of this run was loaded";
  TOleObject copyOfNothing;
  EXPECT_TRUE(copyOfNothing.copyFrom(&fromComment)) << "a copy without a storage still is one";
  EXPECT_FALSE(copyOfNothing.ensureLoaded(true));
  // The copy is an item of its own and gives its own single message, so the total rises from 1 to
  // 2.
  EXPECT_EQ(messages(7523), 2) << "it shows its placeholder";

  TClipboardArchive& clipboard = TClipboardArchive::instance();
  ASSERT_TRUE(clipboard.create());
  VArchiver* copy = clipboard.beginCopy();
  ASSERT_NE(copy, nullptr);
  // The same kind of record, an empty handle and a name, but read back from the clipboard's
  // archive while a copy is under way. There the name is accepted and the item is not detached.
  copy->putObject(other);
  copy->rewind();
  std::unique_ptr<VObject> pasted(copy->getObject());
  auto* fromClipboard = dynamic_cast<TOleObject*>(pasted.get());
  ASSERT_NE(fromClipboard, nullptr);
  EXPECT_FALSE(fromClipboard->isDetached());
  clipboard.abandonCopy();
  clipboard.release();
  // Its copy gets a storage of its own, made from the one it names.
  TOleObject duplicate;
  ASSERT_TRUE(duplicate.copyFrom(fromClipboard));
  EXPECT_FALSE(duplicate.isDetached());
  // A different name means a different storage in the application document, so changes to the copy
  // do not reach the source, which must still load afterwards.
  EXPECT_NE(duplicate.objectName().str(), other->objectName().str());
  ASSERT_TRUE(duplicate.ensureLoaded(false));
  EXPECT_EQ(loaded()->contents, "another comment's object");
  ASSERT_TRUE(other->ensureLoaded(false)) << "the source is not changed";
}

// Compares numbers relative to each other, since items made by earlier tests in the same run have
// already used some.
TEST_F(ObjectItems, NamesCountThroughTheRun) {
  TOleObject a, b;
  // The prefix "Konferra OLE Object " is 20 characters long, so the number begins at index 20.
  auto number = [](const TOleObject& o) { return std::stoi(o.objectName().str().substr(20)); };
  EXPECT_EQ(a.objectName().str().substr(0, 20), "Konferra OLE Object ");
  EXPECT_EQ(number(b), number(a) + 1);
  std::unique_ptr<VObject> c(TOleObject::classRecord().make());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(number(*static_cast<TOleObject*>(c.get())), number(a) + 2) << "made by the class registry too";
  EXPECT_EQ(TOleObject::classRecord().name(), "TOleObject");
  EXPECT_EQ(a.fileType()->str(), "OLE");
  EXPECT_EQ(a.placeholderName().str(), "missingole");
  EXPECT_TRUE(a.isKindOf(TLiveGraphic::classRecord()));
}

TEST_F(ObjectItems, AfterHideTheNextDrawingShowsTheObjectFirst) {
  TOleObject* item = boundItem("shown");
  TBitMap page(200, 200, false);
  VPort port(&page);
  ASSERT_TRUE(item->drawDIB(&port, 5, 5));
  FakeObject* object = loaded();
  ASSERT_NE(object, nullptr);
  item->hide();
  // Verb -3 is the standard hide verb, and -1 below is show.
  EXPECT_EQ(object->count("DoVerb -3"), 1);
  object->calls.clear();
  ASSERT_TRUE(item->drawDIB(&port, 5, 5));
  ASSERT_GE(object->calls.size(), 2u);
  EXPECT_EQ(object->count("DoVerb -1"), 1);
  EXPECT_EQ(object->count("Draw"), 1);
  // Compares the positions of the first show and the first draw in the call list. Drawing before
  // showing would make the counts right but the order wrong.
  EXPECT_LT(std::find(object->calls.begin(), object->calls.end(), "DoVerb -1") - object->calls.begin(),
            std::find(object->calls.begin(), object->calls.end(), "Draw") - object->calls.begin());
  object->calls.clear();
  item->drawDIB(&port, 5, 5);
  EXPECT_EQ(object->count("DoVerb -1"), 0) << "only once";
  int w, h;
  item->displaySize(nullptr, w, h);
  EXPECT_EQ(w, 94) << "a loaded object's size is its extent's";
}

// A verb needs write access, which the read-only load does not give. The item replaces its
// container for it, and the position set on the old one has to carry over to the new.
TEST_F(ObjectItems, AVerbOnAStoredObjectReopensItReadWriteInItsPlace) {
  TOleObject* item = boundItem("stored");
  ASSERT_TRUE(item->save());
  TOleObject* stored = readBack(*item);
  ASSERT_TRUE(stored->ensureLoaded(true));
  ASSERT_TRUE(stored->container()->isReadOnly());
  stored->container()->setPosRect(30, 40, 94, 94);
  ASSERT_TRUE(stored->runVerb(OLEIVERB_OPEN));
  // The container is fetched again because the one used above belonged to the read-only load.
  ASSERT_NE(stored->container(), nullptr);
  EXPECT_FALSE(stored->container()->isReadOnly());
  int x, y, w, h;
  stored->container()->getPosRect(x, y, w, h);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  // Verb -2 is open. The position that reached the server with it is the one set before the
  // reopening.
  EXPECT_EQ(loaded()->count("DoVerb -2"), 1);
  EXPECT_EQ(loaded()->lastPosition.left, 30);
  // The server closing a stored object makes the next use load afresh.
  FakeObject* before = loaded();
  stored->objectClosed(true);
  ASSERT_TRUE(stored->ensureLoaded(true));
  EXPECT_NE(loaded(), before);
}

TEST_F(ObjectItems, AnObjectActiveInPlaceHasTheKeysFirst) {
  Pane pane;
  pane.show();
  TWinEditor editor(&pane, 0, 0, 300, 200, "Add comment", 4, false, 0);
  // Set before ensureLoaded, since the fake is made from the pattern during the load.
  FakeObject::pattern().inPlace = true;
  TOleObject* item = boundItem("in place", &editor);
  ASSERT_TRUE(item->ensureLoaded(false));
  ASSERT_TRUE(item->activate(false));
  ASSERT_TRUE(item->isInPlaceActive());
  EXPECT_EQ(VNotifier::instance().activeObject(), item);
  EXPECT_EQ(editor.activeObject(), item);
  EXPECT_EQ(loaded()->count("DoVerb 0"), 1);
  EXPECT_TRUE(item->activate(false)) << "active already";
  // The count stays at 1: activating an active object succeeds without running its primary verb
  // again.
  EXPECT_EQ(loaded()->count("DoVerb 0"), 1);
  // The object is the frame's active object too, as it told the frame.
  app_.SetActiveObject(loaded(), "Fake");
  // Ctrl+C typed into the comment goes to the object, not to the frame's
  // Copy; a key it leaves reaches the frame.
  int copies = 0;
  // Stands in for the frame's Copy command, so that copies tells whether the key got past the
  // object.
  VNotifier::instance().addAccelerator(K_Ctrl | 'C', VCallback(std::function<void()>([&] { ++copies; })));
  QTest::keyClick(editor.widget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(loaded()->count("TranslateAccelerator " + std::to_string(K_Ctrl | 'C')), 2) << "pressed and let go";
  EXPECT_EQ(copies, 0);
  // The object now declines keys. The same Ctrl+C then reaches the accelerator, and one click
  // counts as one copy although it is both a press and a release.
  loaded()->translates = false;
  QTest::keyClick(editor.widget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
  loaded()->translates = true;
  // The notifier is shared by the whole run and the callback refers to the local copies, so the
  // accelerator must be gone before the test returns.
  VNotifier::instance().removeAccelerator(K_Ctrl | 'C');
  // When the frame loses activation the item gives up its place in the notifier, and it takes it
  // back when the frame returns. No new activate call is needed in between.
  item->setFrameActive(false);
  EXPECT_EQ(VNotifier::instance().activeObject(), nullptr);
  item->setFrameActive(true);
  EXPECT_EQ(VNotifier::instance().activeObject(), item);
  EXPECT_TRUE(item->deactivate());
  EXPECT_FALSE(item->isInPlaceActive());
  EXPECT_EQ(VNotifier::instance().activeObject(), nullptr);
  EXPECT_FALSE(item->translateAccelerator(nullptr));
  EXPECT_FALSE(item->deactivate()) << "not active";
  // The application and the items would otherwise keep pointing to things that end with this test:
  // the fake belongs to the item and the editor is a local. TearDown clears items_ only after the
  // editor is gone.
  app_.SetActiveObject(nullptr, nullptr);
  items_.clear();
}

// The freeze works on the item's side alone. The object's call list stays empty, no message
// appears, and a later drawing succeeds without a Draw call.
TEST_F(ObjectItems, TheFreezeShowsPlaceholdersWithoutAWordToTheObjects) {
  TOleObject* item = boundItem("frozen");
  ASSERT_TRUE(item->ensureLoaded(false));
  FakeObject* object = loaded();
  object->calls.clear();
  app_.freezeLiveObjects();
  EXPECT_FALSE(item->isLive());
  EXPECT_TRUE(object->calls.empty());
  EXPECT_EQ(messages(7523), 0);
  TBitMap page(100, 100, false);
  VPort port(&page);
  EXPECT_TRUE(item->drawDIB(&port, 0, 0));
  EXPECT_EQ(object->count("Draw"), 0);
}

}  // namespace

// ---- the object editor

namespace {

OLEVERB verb(LONG number, const char* name) {
  OLEVERB v;
  v.lVerb = number;
  v.name = name;
  return v;
}

// The item at the position as "text", greyed marked with "-", with a
// pop-up's items after a colon ("|" for a separator).
std::string describe(VPopupMenu& menu, int position) {
  VMenuItem* item = menu.at(position);
  if (!item) return "(none)";
  std::string out = item->text().str() + (item->isEnabled() ? "" : "-");
  if (VPopupMenu* sub = item->subMenu()) {
    out += ":";
    for (int i = 0; i < sub->count(); ++i) {
      VMenuItem* inner = sub->at(i);
      // The comma comes before each item but the first. Two verbs and Convert thus read
      // "&Edit,&Open,|,&Convert...".
      out += (i ? "," : "") + (inner->isSeparator() ? std::string("|") : inner->text().str());
    }
  }
  return out;
}

}  // namespace

// With Convert offered the item becomes a pop-up even when there are no verbs. Without it, and
// with at most one verb, the verb joins the item's own text, "&Edit" standing in when there is
// none. A link puts "Linked" before the type name.
TEST_F(ObjectItems, TheObjectItemOfTheEditMenuFollowsTheObjectsVerbs) {
  Pane pane;
  TOleEditor editor(&pane, 0, 0, 300, 200, "Add comment", 4, false, 0);
  const int base = TOleEditor::objectMenuBase();
  EXPECT_EQ(TOleEditor::objectMenuBase(), base) << "taken once for the run";
  struct Case {
    const char* name;
    std::vector<OLEVERB> verbs;
    bool convert, link;
    std::string item;
  };
  const std::vector<Case> cases = {
      {"no verbs", {}, true, false, "Fake &Object:&Convert..."},
      {"two verbs", {verb(0, "&Edit"), verb(1, "&Open")}, true, false, "Fake &Object:&Edit,&Open,|,&Convert..."},
      {"a gap ends them",
       {verb(0, "&Edit"), verb(1, "&Open"), verb(3, "&Print")},
       true,
       false,
       "Fake &Object:&Edit,&Open,|,&Convert..."},
      {"a link", {verb(0, "&Edit"), verb(1, "&Open")}, true, true, "Linked Fake &Object:&Edit,&Open,|,&Convert..."},
      {"negative verbs skipped", {verb(-3, "&Hide"), verb(0, "&Play")}, false, false, "&Play Fake &Object"},
      {"one verb of a link", {verb(0, "&Play")}, false, true, "&Play Linked Fake &Object"},
      {"nothing at all", {}, false, false, "&Edit Fake &Object"},
  };
  FakeObject object;
  object.userType = "Fake";
  for (const Case& c : cases) {
    // A new menu per case, with the object item at position 1, so the previous case's text cannot
    // be mistaken for this one's.
    VPopupMenu edit(VString("&Edit"));
    edit.add(VString("Cu&t"));
    edit.add(VString("&Object"));
    object.verbs = c.verbs;
    EXPECT_TRUE(editor.addOleVerbMenu(&object, nullptr, &edit, 1, base, c.convert, base + 5, c.link)) << c.name;
    EXPECT_EQ(describe(edit, 1), c.item) << c.name;
    // The item is replaced where it stands. A count of 3 would mean that it had been added beside
    // the old one.
    EXPECT_EQ(edit.count(), 2) << c.name;
  }
  // Without an object: a greyed item, and the menu's other items stay.
  VPopupMenu edit(VString("&Edit"));
  edit.add(VString("Cu&t"));
  edit.add(VString("&Object"));
  // The return value is false without an object, and the item falls back to its plain text,
  // greyed.
  EXPECT_FALSE(editor.addOleVerbMenu(nullptr, nullptr, &edit, 1, base, true, base + 5, false));
  EXPECT_EQ(describe(edit, 1), "&Object-");
  EXPECT_EQ(describe(edit, 0), "Cu&t");
  editor.updateObjectMenu(&edit, 1);
  EXPECT_EQ(describe(edit, 1), "&Object-") << "no selected object";
}

TEST_F(ObjectItems, LaterVerbsRunThePrimaryVerbUnderNumbersOfTheirOwn) {
  Pane pane;
  TOleEditor editor(&pane, 0, 0, 300, 200, "Add comment", 4, false, 0);
  // Seven verbs are more than fit below Convert's command: base to base + 4 serve five, and a
  // sixth counted on would take base + 5, Convert's own number.
  for (LONG n = 0; n < 7; ++n) FakeObject::pattern().verbs.push_back(verb(n, ("Verb " + std::to_string(n)).c_str()));
  TOleObject* item = boundItem("verbs", &editor);
  ASSERT_TRUE(item->ensureLoaded(false));
  ASSERT_TRUE(editor.selectObject(item));
  VPopupMenu edit(VString("&Edit"));
  edit.add(VString("&Object"));
  editor.updateObjectMenu(&edit, 0);
  VPopupMenu* verbs = edit.at(0)->subMenu();
  ASSERT_NE(verbs, nullptr);
  ASSERT_EQ(verbs->count(), 9) << "seven verbs, a separator and Convert";
  std::set<int> numbers;
  for (int i = 0; i < verbs->count(); ++i) {
    // The set drops duplicates, so 7 verbs and Convert give 8 only if all their commands differ.
    // The separator is left out.
    if (!verbs->at(i)->isSeparator()) numbers.insert(verbs->at(i)->command());
  }
  EXPECT_EQ(numbers.size(), 8u) << "no verb shares a number with another or with Convert";
  EXPECT_EQ(verbs->at(8)->command(), TOleEditor::objectMenuBase() + 5);
  verbs->at(1)->choose();
  EXPECT_EQ(loaded()->count("DoVerb 1"), 1);
  // Index 6 is the seventh verb. Choosing it runs verb 0, so its command is distinct from the
  // others but does not carry its own verb number.
  verbs->at(6)->choose();
  EXPECT_EQ(loaded()->count("DoVerb 0"), 1) << "the seventh verb runs the primary one";
  EXPECT_EQ(loaded()->count("DoVerb 6"), 0);
  // The editor forgets the selected item before the item is destroyed, and the item goes before
  // the local editor it refers to.
  editor.selectObject(nullptr);
  items_.clear();
}

TEST_F(ObjectItems, AnObjectThatRefusesToCloseKeepsTheEditorOpen) {
  Pane pane;
  TOleEditor editor(&pane, 0, 0, 300, 200, "Add comment", 4, false, 0);
  auto owned = std::make_unique<TOleObject>(&editor, nullptr);
  IStorage* child = OleStdCreateChildStorage(app_.appDocument()->getStorage(), owned->objectName().str().c_str());
  ASSERT_EQ(writeFakeObject(child, "refuses"), S_OK);
  child->Release();
  TOleObject* item = owned.get();
  // Ownership moves into the editor here, so the plain pointer taken above is used from now on and
  // the item is not put into items_.
  ASSERT_TRUE(editor.insertItems(std::move(owned)));
  ASSERT_TRUE(item->ensureLoaded(false));
  ASSERT_TRUE(item->runVerb(OLEIVERB_SHOW));
  // Scripts the object's answer to Close. A refusal has to stop both ways out: quitRequest returns
  // 1 and closeRequest false. Once Close succeeds, the same editor lets both through.
  loaded()->results["Close"] = RPC_E_CALL_REJECTED;
  EXPECT_EQ(editor.quitRequest(), 1);
  EXPECT_FALSE(editor.closeRequest());
  loaded()->results["Close"] = S_OK;
  EXPECT_EQ(editor.quitRequest(), 0);
  EXPECT_TRUE(editor.closeRequest());
}

TEST_F(ObjectItems, AMadeObjectSurvivesBeingClosedBeforeItsCommentIsStored) {
  TempDir files("madeobject");
  const fs::path file = files / "notes.txt";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the object is made from the file.
  std::ofstream(file) << "made before it was sent";
  auto owned = std::make_unique<TOleObject>(nullptr, app_.appDocument());
  TOleObject* item = owned.get();
  owned->setSource(nullptr, provider(), 0);
  items_.push_back(std::move(owned));
  ASSERT_TRUE(item->createObject(TOleObject::kCreateFromFile, CLSID_NULL, file.c_str(), false, nullptr));
  // Writes the new object into its own storage. The close and the save below rely on that storage,
  // since the running object is gone by the time the comment is stored.
  ASSERT_EQ(item->container()->SaveOleObject(item->container()->getStorage(), true, true, true), S_OK);
  // The editor closes its objects when its window is asked to close,
  // before the user chooses to send what it holds.
  ASSERT_TRUE(item->closeObject());
  ASSERT_TRUE(item->save());
  TOleObject* stored = readBack(*item);
  ASSERT_TRUE(stored->ensureLoaded(true));
  CLSID kind{};
  ASSERT_NE(stored->getOleObject(), nullptr);
  stored->getOleObject()->GetUserClassID(&kind);
  // The class proves that the stream holds the package made from the file. A load that fell back
  // to a placeholder would also have left a message, which the last check excludes.
  EXPECT_EQ(kind, CLSID_KonferraPackage) << "the object as it was made";
  EXPECT_EQ(messages(7523), 0);
}
