// Verifies the client site of an embedded object against a fake object of
// a kind of its own: the extent and its pixel size, the monikers and the
// interfaces it answers for, loading (a link, a cache that cannot be
// enumerated), closing with its refusals and what it keeps, saving, the
// verb's message to the user, in-place activation in an editor and in a
// dialog, the window context, and drawing with the shading of an open
// object.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/twineditor.h"
#include "foundation/pictures/tbitmap.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "tests/ole/fakeobject.h"
#include "tests/ole/oletestparts.h"
#include "tests/support/tempdir.h"

namespace {

// A class other than CLSID_FakeObject, so that closeIfClass can be given an identifier that must
// leave the loaded object alone.
constexpr CLSID CLSID_Paint{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// A 400 by 300 view without a parent, which gives the editors below a window to sit in that is not
// a dialog.
class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 400, 300) {}
};

// Fixture for the tests below. It owns the application and one reference to each site it makes,
// while the settings in FakeObject::pattern() are static and outlive a test. A test scripts the
// pattern first and makes the object afterwards, because an object copies the pattern when it is
// created.
class ClientSite : public ::testing::Test {
 protected:
  void SetUp() override {
    gOleApp = &app_;
    // The DOS path given here ends up as konferra/tolelog.log below the state directory of user_,
    // which is where logged() reads it back.
    ASSERT_TRUE(app_.openLog("c:\\tolelog.log"));
    ASSERT_EQ(app_.createRootStorage(), TOleApp::kStarted);
    FakeObject::addKind();
    // The pattern is shared by all tests of the program, so a failure scripted by the previous
    // test would otherwise carry over into this one.
    FakeObject::pattern() = FakeSettings();
  }
  void TearDown() override {
    // The object holds its site as the site holds it: the item's release
    // breaks the ring first.
    for (TOleContainer* site : sites_) {
      // releasePointers runs for each site made, also for those a test has already released
      // itself, so it has to bear being called twice. The Release after it gives back the
      // reference taken when the site was made.
      site->releasePointers();
      site->Release();
    }
    // Every step closes the levels of the log it opened.
    EXPECT_EQ(app_.log().level(), 0);
    app_.closeLog();
    gOleApp = nullptr;
  }
  // Compares whole lines, so the indentation of a log line is part of what must match. It reads
  // the file while the log is still open.
  bool logged(const std::string& line) {
    std::vector<std::string> lines = logLines(user_.state() / "konferra" / "tolelog.log");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // A site with a new fake object handed over, one reference kept by the
  // test; the object is the pattern's copy.
  TOleContainer* withObject(TWinEditor* window = nullptr, DWORD aspect = DVASPECT_CONTENT) {
    // Makes a site and an object already connected to it, without a load from storage. Each call
    // overwrites object_, so a test that makes several sites must keep its own pointer to an
    // earlier object if it still needs it.
    auto* site = new TOleContainer(window, app_.appDocument(), nullptr, aspect, "Konferra OLE Object " + next());
    site->AddRef();
    sites_.push_back(site);
    // As a new object is made: told its site, then handed over.
    object_ = new FakeObject(FakeObject::pattern());
    object_->SetClientSite(site);
    // The reference that came with new passes to the site here, which is why no Release follows.
    // When setObject refuses the object, the caller still owns it, as the closing test shows.
    site->setObject(object_, nullptr, false);
    return site;
  }
  // A site on a child storage that holds a fake object, not yet loaded.
  TOleContainer* onStorage(const std::string& contents, bool readOnly = false) {
    // Writes the object into a child storage first and lets go of that storage, then makes a site
    // that is given nothing but the name. The object comes into being when the site loads, so the
    // pattern may still matter until then.
    std::string name = "Konferra OLE Object " + next();
    IStorage* child = OleStdCreateChildStorage(app_.appDocument()->getStorage(), name.c_str());
    EXPECT_NE(child, nullptr);
    EXPECT_EQ(writeFakeObject(child, contents), S_OK);
    child->Release();
    auto* site = new TOleContainer(nullptr, app_.appDocument(), nullptr, name, readOnly);
    site->AddRef();
    sites_.push_back(site);
    return site;
  }
  // Numbers start at 101 and do not repeat within a test. The sites share the document's storage
  // and find their child storage by name, so two equal names would meet in the same place.
  std::string next() { return std::to_string(++count_); }

  // Declared before app_ so that the directories exist before the application is constructed and
  // until after it is destroyed.
  UserDirs user_{"olesite"};
  ScriptedMessageBoxes boxes_;
  TOleApp app_;
  // The object made last by withObject, borrowed from its site. It is not set for objects that a
  // site loads from storage.
  FakeObject* object_ = nullptr;
  std::vector<TOleContainer*> sites_;
  int count_ = 100;
};

// A HIMETRIC is a hundredth of a millimetre, 2540 to the inch. At 96 dpi 2500 gives 2500 * 96 /
// 2540 = 94.49, and pixelSize is expected to drop the fraction: 94, and likewise 75 for 75.59. The
// default replaces an extent when both sides are 0, not when just one is.
TEST_F(ClientSite, TheExtentBecomesPixelsAtThePortsResolution) {
  struct Row {
    const char* name;
    SIZEL reported;
    SIZEL kept;
    int width, height;
  } rows[] = {
      {"2500 HIMETRIC at 96 dpi", {2500, 2500}, {2500, 2500}, 94, 94},
      {"0 by 0 takes the default", {0, 0}, {2500, 2500}, 94, 94},
      {"a negative height counts as positive", {1000, -2000}, {1000, 2000}, 37, 75},
      {"a width of 0 with a height is kept", {0, 500}, {0, 500}, 0, 18},
  };
  for (const Row& r : rows) {
    // Must come before withObject, since the new object copies the pattern.
    FakeObject::pattern().extent = r.reported;
    TOleContainer* site = withObject();
    EXPECT_TRUE(site->updateExtent()) << r.name;
    EXPECT_EQ(site->extent(), r.kept) << r.name;
    // Starting at -1 shows that a width of 0 was really written and is not a leftover.
    int w = -1, h = -1;
    site->pixelSize(nullptr, w, h);
    EXPECT_EQ(w, r.width) << r.name;
    EXPECT_EQ(h, r.height) << r.name;
    EXPECT_FALSE(site->updateExtent()) << r.name << ": the same again is no change";
  }
  // The position follows the extent; an object without a view of its size
  // gets the default.
  FakeObject::pattern().results["GetExtent"] = E_FAIL;
  TOleContainer* site = withObject();
  site->setPosRect(10, 20, 1, 1);
  EXPECT_TRUE(site->updateExtent());
  int x, y, w, h;
  site->getPosRect(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 94, 94}));
  // An extent passed in is used without asking the object, whose GetExtent still fails. The
  // position rounds to the nearest pixel: 5000 * 96 / 2540 = 188.98 becomes 189, where dropping
  // the fraction would give 188.
  SIZEL given{5000, 2500};
  EXPECT_TRUE(site->updateExtent(&given));
  site->getPosRect(x, y, w, h);
  EXPECT_EQ(w, 189);
}

TEST_F(ClientSite, MonikersAndInterfacesAnswerAsASiteWithoutAContainerDoes) {
  TOleContainer* site = withObject();
  // A pointer that is not null, so that the null found after the failed call proves the site
  // cleared it. The same is done for the container below.
  IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
  EXPECT_EQ(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, &moniker), MK_E_UNAVAILABLE);
  EXPECT_EQ(moniker, nullptr);
  EXPECT_EQ(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJFULL, &moniker), MK_E_UNAVAILABLE);
  EXPECT_EQ(site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, &moniker), MK_E_UNAVAILABLE)
      << "none assigned yet";
  // Forcing assigns the relative moniker and sets kMonikerAssigned, after which ONLYIFTHERE
  // succeeds too. The display name is a backslash and the site's name, here \Konferra OLE Object
  // 101. Unassigning returns no moniker and clears the flag again.
  ASSERT_EQ(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJREL, &moniker), S_OK);
  char* name = nullptr;
  ASSERT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
  EXPECT_EQ(std::string(name), "\\" + site->name());
  // The string was allocated for the caller, who has to free it.
  OleStdFreeString(name);
  moniker->Release();
  EXPECT_TRUE(site->flags() & TOleContainer::kMonikerAssigned);
  EXPECT_EQ(object_->count("SetMoniker"), 1) << "the object is told its name";
  ASSERT_EQ(site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, &moniker), S_OK);
  moniker->Release();
  EXPECT_EQ(site->getRelMoniker(OLEGETMONIKER_UNASSIGN), nullptr);
  EXPECT_FALSE(site->flags() & TOleContainer::kMonikerAssigned);

  IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
  EXPECT_EQ(site->GetContainer(&container), E_NOINTERFACE);
  EXPECT_EQ(container, nullptr);
  void* part = nullptr;
  // Each successful query adds a reference that is released through the pointer received, and a
  // refused one adds none, so the count must end where it began.
  ULONG before = site->refCount();
  ASSERT_EQ(site->QueryInterface(IID_IAdviseSink, &part), S_OK);
  EXPECT_EQ(part, static_cast<IAdviseSink*>(site));
  static_cast<IAdviseSink*>(part)->Release();
  ASSERT_EQ(site->QueryInterface(IID_IOleWindow, &part), S_OK);
  // IOleWindow is a base of IOleInPlaceSite, and the cast goes through that interface to name
  // which base subobject is expected.
  EXPECT_EQ(part, static_cast<IOleWindow*>(static_cast<IOleInPlaceSite*>(site)));
  static_cast<IOleWindow*>(part)->Release();
  EXPECT_EQ(site->QueryInterface(IID_IOleContainer, &part), E_NOINTERFACE);
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(site->refCount(), before);
}

TEST_F(ClientSite, LoadingTakesTheCachesAspectOrShowsAnIconWithoutOne) {
  struct Row {
    const char* name;
    bool enumFails, link;
    DWORD aspect;
  } rows[] = {
      {"the first cache entry's aspect", false, false, DVASPECT_CONTENT},
      {"a cache that cannot be enumerated shows the icon", true, false, DVASPECT_ICON},
      {"a link is updated always", false, true, DVASPECT_CONTENT},
  };
  for (const Row& r : rows) {
    // Resets what the previous row scripted; otherwise the EnumCache failure would also turn the
    // link row into an icon.
    FakeObject::pattern() = FakeSettings();
    if (r.enumFails) FakeObject::pattern().results["EnumCache"] = E_FAIL;
    FakeObject::pattern().link = r.link;
    TOleContainer* site = onStorage("loaded");
    ASSERT_TRUE(site->LoadOleObject()) << r.name;
    ASSERT_FALSE(FakeObject::made().empty());
    FakeObject* loaded = FakeObject::made().back();
    EXPECT_EQ(loaded->contents, "loaded") << r.name;
    EXPECT_EQ(site->getAspect(), r.aspect) << r.name;
    EXPECT_EQ(site->isLink(), r.link) << r.name;
    EXPECT_EQ(loaded->count("SetUpdateOptions"), r.link ? 1 : 0) << r.name;
    EXPECT_TRUE(site->flags() & TOleContainer::kConnected) << r.name;
    EXPECT_STREQ(site->userType(), "Fake Document") << r.name;
    // A second call on a loaded site reports success, so callers need not check first.
    EXPECT_TRUE(site->LoadOleObject()) << "loaded already";
  }
  EXPECT_TRUE(logged("   TOleContainer::LoadOleObject calling OleLoad"));
  EXPECT_TRUE(logged("   TOleContainer::LoadOleObject loaded a link object"));
  TOleContainer* site = onStorage("x");
  IStorage* storage = site->getStorage();
  ASSERT_NE(storage, nullptr);
  // Replaces the class recorded in the storage, so the load finds the storage but nothing that can
  // create the object. The site must then be left without an object.
  ASSERT_EQ(WriteClassStg(storage, GUID{1, 2, 3, {4}}), S_OK);
  EXPECT_FALSE(site->LoadOleObject()) << "a class no kind makes";
  EXPECT_EQ(site->getOleObject(), nullptr);
}

// Closing the objects of a class lets go of each object of that class but
// keeps its storage, so that it loads again from the same place.
TEST_F(ClientSite, ClosingTheObjectsOfAClassLetsThemLoadAgainFromTheirStorage) {
  TOleContainer* site = onStorage("kept");
  ASSERT_TRUE(site->LoadOleObject());
  // The class is passed by pointer and must match for the object to be closed. Null, used further
  // down, closes the object whatever its class.
  site->closeIfClass(&CLSID_Paint);
  EXPECT_NE(site->getOleObject(), nullptr) << "another class stays loaded";

  site->closeIfClass(&CLSID_FakeObject);
  EXPECT_EQ(site->getOleObject(), nullptr);
  ASSERT_NE(site->getStorage(), nullptr) << "the storage stays with the site";
  ASSERT_TRUE(site->LoadOleObject());
  EXPECT_EQ(FakeObject::made().back()->contents, "kept");

  site->closeIfClass(nullptr);
  EXPECT_EQ(site->getOleObject(), nullptr);
  // queryObjectInterface loads the object when the site has none, and the interface it returns
  // carries a reference the caller releases.
  auto* view = static_cast<IViewObject*>(site->queryObjectInterface(IID_IViewObject));
  ASSERT_NE(view, nullptr) << "loaded again on next use";
  view->Release();
}

// A server that rejects the close keeps the site connected and its
// object; an unchanged object's storages are thrown back, a changed one
// is saved only when it is an editor's or a link.
TEST_F(ClientSite, ClosingSavesOnlyWhatIsKeptAndARejectedCloseKeepsTheObject) {
  // close is what the object's Close returns, and closed is what closeObject must answer. Two
  // failures count as a refusal, the rejected call and the cancelled prompt; E_FAIL does not, so
  // that site is disconnected like one that closed normally.
  struct Row {
    const char* name;
    HRESULT close;
    bool changed, bound;
    bool closed;
    int saves;
  } rows[] = {
      {"closed unchanged", S_OK, false, true, true, 0},
      {"changed, an editor's", S_OK, true, true, true, 1},
      {"changed, a stored comment's", S_OK, true, false, true, 0},
      {"the call is rejected", RPC_E_CALL_REJECTED, false, true, false, 0},
      {"the user cancelled the server's question", OLE_E_PROMPTSAVECANCELLED, false, true, false, 0},
      {"an unknown failure still closes", E_FAIL, false, true, true, 0},
  };
  for (const Row& r : rows) {
    FakeObject::pattern() = FakeSettings();
    FakeObject::pattern().results["Close"] = r.close;
    TOleContainer* site = withObject();
    site->setBound(r.bound);
    // The site hears of changes as an advise sink; this notification is what sets kChanged.
    if (r.changed) site->OnDataChange(nullptr, nullptr);
    EXPECT_EQ(site->closeObject(), r.closed) << r.name;
    EXPECT_EQ(bool(site->flags() & TOleContainer::kConnected), !r.closed) << r.name;
    EXPECT_EQ(object_->count("Save"), r.saves) << r.name;
    EXPECT_FALSE(site->flags() & TOleContainer::kChanged) << r.name;
    if (!r.closed) {
      // Taking a new object means closing the old one first. As that is refused again, the site
      // keeps the old object and the new one stays with the test, which releases it.
      FakeObject* kept = object_;
      auto* other = new FakeObject;
      site->setObject(other, nullptr, false);
      EXPECT_EQ(site->getOleObject(), kept) << r.name << ": the new object is not taken";
      other->Release();
      // Lifts the refusal from this object's own copy of the settings, so that a later Close on it
      // can succeed.
      kept->results.erase("Close");
    }
  }
}

TEST_F(ClientSite, SavingReportsAFailedWriteEvenWhenCompletionSucceeds) {
  TOleContainer* site = withObject();
  // The null storage stands for the site's own. The site is not bound yet, and the refusal comes
  // before the object's Save is called.
  EXPECT_EQ(site->SaveOleObject(nullptr, true, false, false), STG_E_ACCESSDENIED)
      << "a stored comment's object never writes into its own storage";
  EXPECT_EQ(object_->count("Save"), 0);
  site->setBound(true);
  object_->contents = "kept";
  // Set on the object itself, as a change to the pattern would no longer reach it. SaveCompleted
  // must still be called after the failed Save, and its success must not hide STG_E_MEDIUMFULL.
  object_->results["Save"] = STG_E_MEDIUMFULL;
  HRESULT hr = site->SaveOleObject(nullptr, true, false, false);
  EXPECT_EQ(hr, STG_E_MEDIUMFULL);
  EXPECT_EQ(object_->count("SaveCompleted"), 1);
  object_->results.erase("Save");
  site->OnDataChange(nullptr, nullptr);
  EXPECT_EQ(site->SaveOleObject(nullptr, true, false, true), S_OK);
  EXPECT_EQ(object_->count("Update"), 1) << "a running embedding is brought up to date";
  EXPECT_FALSE(site->flags() & TOleContainer::kChanged);
  // What was saved is what a load finds.
  ASSERT_EQ(site->getStorage()->Commit(STGC_OVERWRITE), S_OK);
  // Lets go of the object and its storage before a second site opens the same storage by name.
  site->releasePointers();
  auto* again = new TOleContainer(nullptr, app_.appDocument(), nullptr, site->name(), true);
  again->AddRef();
  sites_.push_back(again);
  ASSERT_TRUE(again->LoadOleObject());
  EXPECT_EQ(FakeObject::made().back()->contents, "kept");
}

TEST_F(ClientSite, AFailedVerbTellsTheUserWhatWentWrong) {
  const std::string head = "Could not activate OLE object `Fake Document`. ";
  // The wording depends on the result and on whether the object is a link. Link failures name the
  // source file, the same kind of failure without a link says unknown, and other failures give the
  // general advice. The type name falls back to unknown by itself.
  struct Row {
    const char* name;
    HRESULT result;
    bool link, noType;
    std::string text;
  } rows[] = {
      {"a link to a deleted file", STG_E_FILENOTFOUND, true, false,
       head + "Unable to establish link to file `/home/ann/report.txt`."},
      {"a moniker failure of a link", MK_E_NOOBJECT, true, false,
       head + "Unable to establish link to file `/home/ann/report.txt`."},
      {"a link failure of no link", OLE_E_CANT_BINDTOSOURCE, false, false, head + "unknown"},
      {"any other failure", E_FAIL, false, false,
       head + "Make sure that its server application is properly installed and that it has not been deleted, moved "
              "or renamed."},
      {"an object that cannot name its type", E_OUTOFMEMORY, false, true,
       "Could not activate OLE object `unknown`. Make sure that its server application is properly installed and "
       "that it has not been deleted, moved or renamed."},
  };
  for (const Row& r : rows) {
    FakeObject::pattern() = FakeSettings();
    FakeObject::pattern().link = r.link;
    FakeObject::pattern().sourceName = "/home/ann/report.txt";
    // The key holds the verb's number, and OLEIVERB_PRIMARY is 0. The site is not loaded yet, so
    // doVerb loads the object first, and the object picks up these settings then.
    FakeObject::pattern().results["DoVerb 0"] = r.result;
    if (r.noType) FakeObject::pattern().results["GetUserType full"] = E_FAIL;
    TOleContainer* site = onStorage("");
    // Emptied for each row, so that a size of 1 means this verb showed exactly one message.
    boxes_.boxes.clear();
    EXPECT_FALSE(site->doVerb(OLEIVERB_PRIMARY)) << r.name;
    ASSERT_EQ(boxes_.boxes.size(), 1u) << r.name;
    EXPECT_EQ(boxes_.boxes[0].text, r.text) << r.name;
  }
  FakeObject::pattern() = FakeSettings();
  TOleContainer* site = onStorage("");
  boxes_.boxes.clear();
  EXPECT_TRUE(site->doVerb(OLEIVERB_SHOW));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ClientSite, AnIconOrAnEditorInADialogIsNeverActiveInPlace) {
  Pane pane;
  TWinEditor editor(&pane, 0, 0, 200, 100, "Add comment", 4, false, 0);
  EXPECT_EQ(withObject(&editor)->CanInPlaceActivate(), S_OK);
  EXPECT_EQ(withObject(&editor, DVASPECT_ICON)->CanInPlaceActivate(), S_FALSE);
  EXPECT_EQ(withObject(nullptr)->CanInPlaceActivate(), S_OK);
  // The editor's direct parent is a plain view and the dialog is its grandparent, so looking at
  // the parent alone would not find it.
  VDialog dialog(nullptr, VString("Mail"), 10, 10, 300, 200);
  VView inner(&dialog, 0, 0, 300, 200);
  TWinEditor inDialog(&inner, 0, 0, 200, 100, "Add comment", 4, false, 0);
  EXPECT_EQ(withObject(&inDialog)->CanInPlaceActivate(), S_FALSE) << "a dialog two windows up";
}

TEST_F(ClientSite, ActivationInPlaceReachesTheFrameAndEndsWithTheFocusBack) {
  Pane pane;
  pane.show();
  TWinEditor editor(&pane, 0, 0, 200, 100, "Add comment", 4, false, 0);
  FakeObject::pattern().inPlace = true;
  TOleContainer* site = withObject(&editor);
  // The right edge is -60 + 5 = -55 and the bottom edge -70 + 5 = -65. Both are negative, so
  // GetWindowContext reports 50 for each, while left and top stay as they are.
  site->setPosRect(-60, -70, 5, 5);
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position, clip;
  OLEINPLACEFRAMEINFO info;
  // The frame is handed out with a reference that counts on the application, and the caller must
  // release it.
  ULONG appRefs = app_.refCount();
  ASSERT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, app_.frame());
  EXPECT_EQ(app_.refCount(), appRefs + 1);
  frame->Release();
  EXPECT_EQ(document, nullptr) << "the editor keeps no document of its own";
  EXPECT_EQ(position, (RECT{-60, -70, 50, 50})) << "a negative right or bottom edge is 50";
  EXPECT_EQ(clip, (RECT{0, 0, editor.clientWidth(), editor.clientHeight()}));
  EXPECT_EQ(info.fMDIApp, TRUE);
  EXPECT_EQ(info.cAccelEntries, 0u);

  ASSERT_TRUE(site->doVerb(OLEIVERB_PRIMARY));
  EXPECT_TRUE(site->isInPlaceActive());
  TBitMap picture(300, 200, false);
  VPort port(&picture);
  // Drawing an active object passes the new place on through SetObjectRects instead of calling
  // Draw. The rectangle starts at the drawing point and has the object's size, 94 by 94, and it is
  // sent again only if it changed.
  EXPECT_TRUE(site->prtToDisplay(&port, 12, 14));
  EXPECT_EQ(object_->count("Draw"), 0) << "an object in place draws itself";
  EXPECT_EQ(object_->count("SetObjectRects"), 1);
  EXPECT_EQ(object_->lastPosition, (RECT{12, 14, 12 + 94, 14 + 94}));
  EXPECT_TRUE(site->prtToDisplay(&port, 12, 14));
  EXPECT_EQ(object_->count("SetObjectRects"), 1) << "nothing moved, nothing told";
  // The user interface goes first, which brings the frame's menu back, and the in-place state ends
  // after it.
  EXPECT_EQ(site->uiDeactivate(), S_OK);
  EXPECT_TRUE(app_.frameMenuShown());
  EXPECT_EQ(site->inPlaceDeactivate(), S_OK);
  EXPECT_FALSE(site->isInPlaceActive());
  EXPECT_EQ(object_->count("SaveCompleted"), 0) << "not bound: nothing saved";

  // Without a window there is no context to give, although CanInPlaceActivate answers S_OK for
  // such a site.
  EXPECT_EQ(withObject(nullptr)->GetWindowContext(&frame, &document, &position, &clip, &info), E_FAIL);
  // Any address that is not null will do; the failed GetWindow must overwrite it with null.
  HWND window = &position;
  EXPECT_EQ(withObject(nullptr)->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(site->GetWindow(&window), S_OK);
  EXPECT_EQ(window, static_cast<VWindow*>(&editor));
}

// A drawing while the object is open in its server is shaded; the shading
// goes when the server window closes.
TEST_F(ClientSite, AnOpenObjectIsDrawnShaded) {
  Pane pane;
  TWinEditor editor(&pane, 0, 0, 200, 100, "Add comment", 4, false, 0);
  TOleContainer* site = withObject(&editor);
  // Draws the site onto a fresh white picture at 10, 10 and returns a copy of the image, so two
  // results can be compared as a whole. The picture is also written to the shots directory for
  // viewing.
  auto draw = [&](const char* file) {
    TBitMap picture(120, 120, false);
    VPort port(&picture);
    VBrush white(vRgb(255, 255, 255));
    port.brush(&white);
    port.fillRect(0, 0, 120, 120);
    // Takes the brush out of the port, which must not hold it longer than the local brush lives.
    port.brush(nullptr);
    EXPECT_TRUE(site->prtToDisplay(&port, 10, 10));
    picture.image()->save(QString::fromStdString((std::filesystem::path(KONFERRA_SHOTS_DIR) / file).string()));
    return *picture.image();
  };
  QImage plain = draw("olesite-closed.png");
  // The mask removes the alpha byte. The object covers pixels 10 to 103 in both directions, so 50,
  // 50 lies inside it and 5, 5 outside.
  EXPECT_EQ(plain.pixel(50, 50) & 0xFFFFFF, 0x008080u) << "the object's own drawing";
  EXPECT_EQ(plain.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu) << "nothing outside it";
  EXPECT_EQ(site->OnShowWindow(TRUE), S_OK);
  EXPECT_TRUE(site->isOpen());
  QImage open = draw("olesite-open.png");
  EXPECT_NE(open, plain) << "shaded";
  EXPECT_EQ(site->OnShowWindow(FALSE), S_OK);
  EXPECT_FALSE(site->isOpen());
  EXPECT_EQ(draw("olesite-closed-again.png"), plain);
  // Opened once more without a matching OnShowWindow(FALSE), so that OnClose alone has to end the
  // open state.
  site->OnShowWindow(TRUE);
  site->OnClose();
  EXPECT_FALSE(site->isOpen()) << "a server that closes ends the shading too";
}

}  // namespace
