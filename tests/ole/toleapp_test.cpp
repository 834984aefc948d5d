// Verifies the OLE application object: the start's codes and what it
// leaves registered, the message filter's switches, the live objects, the
// in-place frame's requests as they reach the frame, and the event log's
// lines with their nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/pictures/tlivegraphic.h"
#include "foundation/tapp.h"
#include "foundation/tstring.h"
#include "ole/toleapp.h"
#include "ole/toledocument.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/pictures/vclipdata.h"
#include "tests/ole/oletestparts.h"
#include "tests/support/tempdir.h"

namespace {

// Sets a variable while it lives (null: leaves it as it is).
class TempEnv {
 public:
  TempEnv(const char* name, const char* value) : name_(name) {
    if (!value) return;
    changed_ = true;
    // The old value is copied now, because setenv may invalidate the string getenv returned.
    if (const char* before = std::getenv(name)) before_ = before;
    setenv(name, value, 1);
  }
  ~TempEnv() {
    // Nothing was set for a null value, so nothing may be put back: unsetting here would remove a
    // variable the surroundings had.
    if (!changed_) return;
    if (before_) setenv(name_, before_->c_str(), 1);
    else unsetenv(name_);
  }
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

 private:
  // Kept as a pointer, so the name passed in has to outlive this object, as a literal does.
  const char* name_;
  bool changed_ = false;
  std::optional<std::string> before_;
};

// The frame as the in-place frame sees it through TApp.
class Frame : public TApp {
 public:
  void setStatusText(const VString& text) override { statusTexts.push_back(text.str()); }
  void enableModeless(bool enable) override { modeless.push_back(enable); }
  void* fileMenu() override { return hasMenus ? &topicMenu : nullptr; }
  void* windowMenu() override { return hasMenus ? &windowMenuBar : nullptr; }
  void* menuBar() override { return &ownBar; }
  void setBorderSpace(const TBorderWidths* widths) override {
    // A null request gives the space back; it is stored as an empty optional so that a test can
    // tell it from widths of zero.
    borders.push_back(widths ? std::optional<TBorderWidths>(*widths) : std::nullopt);
  }
  // A fixed 600 by 400, from which the border cases below take their limits.
  void getBorder(TRect& rectangle) override { rectangle = TRect{0, 0, 600, 400}; }
  void setObjectUIActive(bool active, bool layOut) override { uiActive.push_back({active, layOut}); }
  void showSharedMenu(const OleSharedMenu* menu) override { sharedMenus.push_back(menu); }

  bool hasMenus = true;
  int topicMenu = 0, windowMenuBar = 0, ownBar = 0;
  std::vector<std::string> statusTexts;
  std::vector<bool> modeless;
  std::vector<std::optional<TBorderWidths>> borders;
  std::vector<std::pair<bool, bool>> uiActive;
  std::vector<const OleSharedMenu*> sharedMenus;
};

// An object item in a comment, as far as the application object knows it.
class TestItem : public TOleLiveObject {
 public:
  explicit TestItem(bool container, CLSID classId = CLSID_NULL) : container_(container), class_(classId) {
    graphic_.placeholderName() = "missingole";
    // Registers itself as it is made and leaves in the destructor, so the application object's
    // list holds no dead item. gOleApp has to be the same object at both times.
    if (gOleApp) gOleApp->addLiveObject(this);
  }
  ~TestItem() override {
    if (gOleApp) gOleApp->removeLiveObject(this);
  }
  TLiveGraphic& liveGraphic() override { return graphic_; }
  bool hasContainer() const override { return container_; }
  void closeIfClass(const CLSID& classId) override {
    // asked counts the calls and closed the matches, so a test can tell an item that was passed
    // over from one that was asked and declined.
    ++asked;
    if (classId == class_) ++closed;
  }
  int asked = 0, closed = 0;

 private:
  TLiveGraphic graphic_;
  bool container_;
  CLSID class_;
};

// The lines between the START line and the END line of the last stretch.
std::vector<std::string> lastStretch(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind("START OLE LOG AT ", 0) == 0) {
      // A log is appended to, so each START drops what an earlier stretch gathered; lines after an
      // END, such as the empty ones before the next START, are passed over.
      out.clear();
      inside = true;
    } else if (line.rfind("END OLE LOG AT ", 0) == 0) {
      inside = false;
    } else if (inside) {
      out.push_back(line);
    }
  }
  return out;
}

class OleApp : public ::testing::Test {
 protected:
  void SetUp() override {
    gApp = &frame_;
    app_ = std::make_unique<TOleApp>();
    gOleApp = app_.get();
  }
  void TearDown() override {
    // The application object goes first, so whatever its destructor does still finds gOleApp and
    // gApp set.
    app_.reset();
    gOleApp = nullptr;
    gApp = nullptr;
  }
  std::filesystem::path logPath() const { return user_.state() / "konferra" / "tolelog.log"; }

  UserDirs user_{"oleapp"};
  Frame frame_;
  std::unique_ptr<TOleApp> app_;
};

// Each case swaps the library's entry points for lambdas and checks the code returned and how
// often OLE is initialised and undone. The version packs the major number in the high word and the
// minor in the low: 23.639 and 23.9999 pass, while 22.999 fails although its minor number is
// larger than 639.
TEST_F(OleApp, TheStartAnswersItsCodeAndMainShowsItsMessage) {
  struct Case {
    const char* name;
    DWORD version;
    HRESULT initialize;
    HRESULT documentResult;
    bool noTemporaryDirectory;
    int code;
  } cases[] = {
      {"ready", (23u << 16) | 639u, S_OK, S_OK, false, TOleApp::kStarted},
      {"23.638 is too old", (23u << 16) | 638u, S_OK, S_OK, false, TOleApp::kLibrariesTooOld},
      {"22.999 is too old", (22u << 16) | 999u, S_OK, S_OK, false, TOleApp::kLibrariesTooOld},
      {"24.0 is too new", 24u << 16, S_OK, S_OK, false, TOleApp::kLibrariesTooNew},
      {"23.9999 is new enough", (23u << 16) | 9999u, S_OK, S_OK, false, TOleApp::kStarted},
      {"initialising fails", (23u << 16) | 639u, E_FAIL, S_OK, false, TOleApp::kNoLibraries},
      {"the storage needs sharing", (23u << 16) | 639u, S_OK, STG_E_SHAREREQUIRED, false, TOleApp::kShareRequired},
      {"no temporary file", (23u << 16) | 639u, S_OK, S_OK, true, TOleApp::kNoTemporaryFile},
  };
  for (const Case& c : cases) {
    // Counted outside the inner block, so that what app's destructor undoes at the end of that
    // block is included in the check after it.
    int initialised = 0, uninitialised = 0;
    {
      // Both variables are pointed at a directory that does not exist, so no temporary file can be
      // made; the other cases pass null and keep the real ones. They are set before app is made
      // and restored after it is gone.
      TempEnv runtime("XDG_RUNTIME_DIR", c.noTemporaryDirectory ? "/nonexistent/konferra" : nullptr);
      TempEnv tmp("TMPDIR", c.noTemporaryDirectory ? "/nonexistent/konferra" : nullptr);
      TOleApp app;
      gOleApp = &app;
      TOleApp::Library library;
      library.buildVersion = [&] { return c.version; };
      library.initialize = [&] {
        ++initialised;
        return c.initialize;
      };
      library.uninitialize = [&] { ++uninitialised; };
      library.makeDocument = [] { return new TOleDocument(static_cast<TWinEditor*>(nullptr), nullptr); };
      library.documentResult = [&](const TOleDocument& d) {
        // A chosen failure replaces the document's own result; with S_OK the real one counts,
        // which is how the missing directory comes through.
        return c.documentResult != S_OK ? c.documentResult : d.lastResult();
      };
      library.makeFilter = [] { return OleStdMsgFilter_Create(nullptr, "Konferra"); };
      app.setLibrary(library);
      EXPECT_EQ(app.createRootStorage(), c.code) << c.name;
      // A refused version has to stop the start before the library is initialised.
      EXPECT_EQ(initialised, c.code == TOleApp::kLibrariesTooOld || c.code == TOleApp::kLibrariesTooNew ? 0 : 1)
          << c.name;
      // Set back before app is destroyed, so the global does not point at a dead object.
      gOleApp = app_.get();
    }
    // Only a successful initialisation is undone.
    EXPECT_EQ(uninitialised, c.initialize == S_OK && initialised ? 1 : 0) << c.name;
  }

  struct Message {
    int code;
    int id;
    const char* text;
  } messages[] = {
      {0, 0, nullptr},
      {1, 2537, "Could not initialize OLE libraries."},
      {2, 2538, "Could not create a temporary file. Check your TEMP directory for space and access privileges."},
      {3, 2523,
       "File lock error - refer to your Konferra User's Guide for information on configuring your system "
       "for file locking and sharing."},
      {4, 2553,
       "Could not start Konferra - the OLE library files are outdated.  You can update your OLE library "
       "files by running Konferra's workstation setup program."},
      {5, 2554,
       "Could not start Konferra - the OLE library version is too high.  You must upgrade Konferra to run "
       "with these files."},
  };
  for (const Message& m : messages) {
    EXPECT_EQ(TOleApp::startMessage(m.code), m.id) << m.code;
    // Code 0 is a success: it has id 0 and no text to look up.
    if (m.text) {
      EXPECT_STREQ(resString(static_cast<std::uint16_t>(m.id)), m.text) << m.code;
    }
  }
}

TEST_F(OleApp, AStartedObjectRegistersFormatsThePasteListAndTheFilterAndUndoesThem) {
  ASSERT_EQ(app_->createRootStorage(), TOleApp::kStarted);
  ASSERT_NE(app_->appDocument(), nullptr);
  EXPECT_NE(app_->appDocument()->getStorage(), nullptr);
  EXPECT_TRUE(oleInitialized());
  EXPECT_EQ(app_->refCount(), 1u);

  const char* names[] = {"Embed Source",      "Embedded Object",        "Link Source",
                         "Object Descriptor", "Link Source Descriptor", "FileName"};
  for (int i = 0; i < 6; ++i) {
    // names follows the order of TOleApp::Format, since the index is cast to it.
    std::uint16_t id = app_->clipboardFormat(static_cast<TOleApp::Format>(i));
    // Registered formats have numbers from 0xC000 up; registering the same name again gives the
    // same number, which the next check uses.
    EXPECT_GE(id, 0xC000) << names[i];
    EXPECT_EQ(id, vRegisterClipboardFormat(names[i])) << names[i];
  }
  EXPECT_NE(vRegisterClipboardFormat("Konferra Formatted Data"), app_->clipboardFormat(TOleApp::kEmbedSource));

  struct Entry {
    CLIPFORMAT format;
    DWORD medium;
    const char* name;
    const char* result;
    DWORD flags;
  } expected[] = {
      {vRegisterClipboardFormat("Konferra Formatted Data"), TYMED_HGLOBAL, "Formatted Data", "formatted data", 0},
      {CF_TEXT, TYMED_HGLOBAL, "Text", "unformatted text", 0},
      {app_->clipboardFormat(TOleApp::kEmbeddedObject), TYMED_ISTORAGE, "%s", "%s",
       OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON},
      {CF_METAFILEPICT, TYMED_MFPICT, "Picture (Metafile)", "a static picture", 0},
      {CF_DIB, TYMED_HGLOBAL, "Picture (DIB)", "a static picture", 0},
      {CF_BITMAP, TYMED_GDI, "Picture (Bitmap)", "a static picture", 0},
      {app_->clipboardFormat(TOleApp::kLinkSource), TYMED_ISTREAM, "%s", "%s",
       OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON},
  };
  const auto& entries = app_->pasteEntries();
  // Stops here on a different length, as a longer list would take the loop past the end of
  // expected.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Compared by position: the order of the entries is part of what is checked.
    EXPECT_EQ(entries[i].fmtetc.cfFormat, expected[i].format) << i;
    EXPECT_EQ(entries[i].fmtetc.tymed, expected[i].medium) << i;
    EXPECT_EQ(entries[i].fmtetc.ptd, nullptr) << i;
    EXPECT_EQ(entries[i].fmtetc.dwAspect, DVASPECT_CONTENT) << i;
    EXPECT_EQ(entries[i].fmtetc.lindex, -1) << i;
    EXPECT_EQ(entries[i].formatName, expected[i].name) << i;
    EXPECT_EQ(entries[i].resultText, expected[i].result) << i;
    EXPECT_EQ(entries[i].flags, expected[i].flags) << i;
  }
  EXPECT_EQ(app_->linkTypes(), std::vector<CLIPFORMAT>{app_->clipboardFormat(TOleApp::kLinkSource)});

  ASSERT_NE(app_->messageFilter(), nullptr);
  EXPECT_EQ(registeredMessageFilter(), app_->messageFilter());
  // Destroying the object has to take back both the filter and the initialisation; the fixture's
  // later reset then finds nothing to do.
  app_.reset();
  gOleApp = nullptr;
  EXPECT_EQ(registeredMessageFilter(), nullptr);
  EXPECT_FALSE(oleInitialized());
}

TEST_F(OleApp, TheBusySwitchesKeepTheirStatesAndDoNothingWithoutAFilter) {
  ASSERT_EQ(app_->createRootStorage(), TOleApp::kStarted);
  // 7 is neither TRUE nor FALSE, so a value that was never written shows up.
  BOOL busy = 7, notResponding = 7;
  app_->suspendBusyDialogs(busy, notResponding);
  EXPECT_EQ(busy, TRUE);
  EXPECT_EQ(notResponding, TRUE);
  // Nested: the inner pair finds both off and leaves them off.
  BOOL innerBusy = 7, innerNotResponding = 7;
  app_->suspendBusyDialogs(innerBusy, innerNotResponding);
  EXPECT_EQ(innerBusy, FALSE);
  EXPECT_EQ(innerNotResponding, FALSE);
  app_->restoreBusyDialogs(innerBusy, innerNotResponding);
  // The call returns the earlier state, so FALSE here proves that the inner restore did not switch
  // the dialog on; passing FALSE leaves it off for the outer restore to change.
  EXPECT_EQ(OleStdMsgFilter_EnableBusyDialog(app_->messageFilter(), FALSE), FALSE);
  app_->restoreBusyDialogs(busy, notResponding);
  EXPECT_EQ(OleStdMsgFilter_EnableBusyDialog(app_->messageFilter(), TRUE), TRUE);
  EXPECT_EQ(OleStdMsgFilter_EnableNotRespondingDialog(app_->messageFilter(), TRUE), TRUE);

  // A filter that cannot be made is logged and the start goes on.
  TOleApp bare;
  gOleApp = &bare;
  ASSERT_TRUE(bare.openLog("c:\\tolelog.log"));
  TOleApp::Library library;
  // The real library functions are used and just makeFilter gives null, so the start is otherwise
  // a normal one.
  library.buildVersion = [] { return OleBuildVersion(); };
  library.initialize = [] { return OleInitialize(nullptr); };
  library.uninitialize = [] { OleUninitialize(); };
  library.makeDocument = [] { return new TOleDocument(static_cast<TWinEditor*>(nullptr), nullptr); };
  library.documentResult = [](const TOleDocument& d) { return d.lastResult(); };
  library.makeFilter = [] { return static_cast<IMessageFilter*>(nullptr); };
  bare.setLibrary(library);
  EXPECT_EQ(bare.createRootStorage(), TOleApp::kStarted);
  EXPECT_EQ(bare.messageFilter(), nullptr);
  busy = notResponding = 7;
  bare.suspendBusyDialogs(busy, notResponding);
  EXPECT_EQ(busy, 7);
  EXPECT_EQ(notResponding, 7);
  bare.closeLog();
  // The global goes back to the fixture's object before bare is destroyed at the end of the test.
  gOleApp = app_.get();
  std::vector<std::string> lines = lastStretch(logLines(logPath()));
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "TOleApp::registerMessageFilter call to OleStdMsgFilter_Create failed!"),
      lines.end());
}

TEST_F(OleApp, LiveObjectsFreezeAndCloseByClass) {
  const CLSID paint{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CLSID sheet{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 9}};  // differs in the last byte only
  auto painting = std::make_unique<TestItem>(true, paint);
  auto table = std::make_unique<TestItem>(true, sheet);
  auto unloaded = std::make_unique<TestItem>(false, paint);
  ASSERT_EQ(app_->liveObjects().size(), 3u);

  app_->closeObjectsOfClass(paint);
  EXPECT_EQ(painting->closed, 1);
  // The application object asks an item that has a container and leaves the comparison to it, so
  // table is asked once and stays open.
  EXPECT_EQ(table->asked, 1);
  EXPECT_EQ(table->closed, 0);
  EXPECT_EQ(unloaded->asked, 0);  // no client site: nothing to close

  EXPECT_TRUE(painting->liveGraphic().isLive());
  app_->freezeLiveObjects();
  // Freezing, unlike closing, reaches the item without a container too.
  for (TestItem* item : {painting.get(), table.get(), unloaded.get()}) {
    EXPECT_FALSE(item->liveGraphic().isLive());
    EXPECT_EQ(item->liveGraphic().placeholderName().str(), "missingole");
  }

  // Its destructor takes it out of the list, and the other two keep their order.
  table.reset();
  EXPECT_EQ(app_->liveObjects(), (std::vector<TOleLiveObject*>{painting.get(), unloaded.get()}));
}

TEST_F(OleApp, TheInPlaceFramePassesRequestsToTheFrame) {
  ASSERT_EQ(app_->createRootStorage(), TOleApp::kStarted);
  IOleInPlaceFrame* frame = app_->frame();

  // Interfaces: the frame's four, all on the one count.
  struct Query {
    IID iid;
    HRESULT result;
  } queries[] = {{IID_IUnknown, S_OK},
                 {IID_IOleWindow, S_OK},
                 {IID_IOleInPlaceUIWindow, S_OK},
                 {IID_IOleInPlaceFrame, S_OK},
                 {IID_IOleInPlaceActiveObject, E_NOINTERFACE}};
  for (const Query& q : queries) {
    // A pointer that is not null, so that a refused query has to clear it to pass.
    void* out = reinterpret_cast<void*>(1);
    ULONG before = app_->refCount();
    EXPECT_EQ(frame->QueryInterface(q.iid, &out), q.result);
    if (q.result == S_OK) {
      EXPECT_EQ(out, frame);
      EXPECT_EQ(app_->refCount(), before + 1);
      frame->Release();
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(app_->refCount(), before);
    }
  }

  // Border space: the frame's border is 600 by 400.
  RECT border;
  EXPECT_EQ(frame->GetBorder(&border), S_OK);
  EXPECT_EQ(border, (RECT{0, 0, 600, 400}));
  // The widths must leave some of the frame: left plus right below 600 and top plus bottom below
  // 400. So 300 + 300 is refused, while 299 + 300 and 199 + 200 pass.
  struct Border {
    BORDERWIDTHS widths;
    HRESULT request, set;
  } borders[] = {
      {{10, 20, 30, 40}, S_OK, S_OK},
      {{0, 200, 0, 200}, INPLACE_E_NOTOOLSPACE, OLE_E_INVALIDRECT},  // top plus bottom equals the height
      {{300, 0, 300, 0}, INPLACE_E_NOTOOLSPACE, OLE_E_INVALIDRECT},
      {{299, 199, 300, 200}, S_OK, S_OK},
  };
  for (const Border& b : borders) {
    frame_.borders.clear();
    EXPECT_EQ(frame->RequestBorderSpace(&b.widths), b.request);
    EXPECT_EQ(frame->SetBorderSpace(&b.widths), b.set);
    if (b.set == S_OK) {
      // One entry after two calls: RequestBorderSpace just checks, and SetBorderSpace passes the
      // widths on.
      ASSERT_EQ(frame_.borders.size(), 1u);
      ASSERT_TRUE(frame_.borders[0].has_value());
      EXPECT_EQ(frame_.borders[0]->left, b.widths.left);
      EXPECT_EQ(frame_.borders[0]->top, b.widths.top);
      // The frame receives edges measured from its left and top, not widths: the first case's 30
      // and 40 arrive as 600 - 30 = 570 and 400 - 40 = 360.
      EXPECT_EQ(frame_.borders[0]->right, 600 - b.widths.right);
      EXPECT_EQ(frame_.borders[0]->bottom, 400 - b.widths.bottom);
    } else {
      EXPECT_TRUE(frame_.borders.empty());
    }
  }
  frame_.borders.clear();
  EXPECT_EQ(frame->SetBorderSpace(nullptr), S_OK);
  ASSERT_EQ(frame_.borders.size(), 1u);
  EXPECT_FALSE(frame_.borders[0].has_value());

  // Menu sharing: the Topic menu as the File group, the Window menu.
  OleSharedMenu shared;
  int objectMenu = 0;
  OLEMENUGROUPWIDTHS widths;
  // A filler that InsertMenus would not produce: groups 0, 2 and 4 belong to the container and are
  // written, while 1, 3 and 5 belong to the object and have to stay 9.
  for (int i = 0; i < 6; ++i) widths.width[i] = 9;
  EXPECT_EQ(frame->InsertMenus(&shared, &widths), S_OK);
  EXPECT_EQ(widths.width[0], 1);
  EXPECT_EQ(widths.width[2], 0);
  EXPECT_EQ(widths.width[4], 1);
  EXPECT_EQ(widths.width[1], 9);
  EXPECT_EQ(widths.width[3], 9);
  EXPECT_EQ(widths.width[5], 9);
  ASSERT_EQ(shared.count(), 2);
  EXPECT_EQ(shared.at(0), &frame_.topicMenu);
  EXPECT_EQ(shared.at(1), &frame_.windowMenuBar);
  frame_.hasMenus = false;
  OleSharedMenu bare;
  // Without menus the container's groups are 0 rather than left at the 1 of the call before.
  EXPECT_EQ(frame->InsertMenus(&bare, &widths), S_OK);
  EXPECT_EQ(widths.width[0], 0);
  EXPECT_EQ(widths.width[4], 0);
  EXPECT_EQ(bare.count(), 0);

  EXPECT_TRUE(app_->frameMenuShown());
  EXPECT_EQ(frame->SetMenu(nullptr, nullptr, nullptr), S_OK);  // shown already: nothing
  EXPECT_TRUE(app_->frameMenuShown());
  EXPECT_EQ(frame->SetMenu(&shared, &objectMenu, nullptr), S_OK);
  EXPECT_FALSE(app_->frameMenuShown());
  EXPECT_EQ(frame->SetMenu(nullptr, nullptr, nullptr), S_OK);
  EXPECT_TRUE(app_->frameMenuShown());
  // Three calls of SetMenu but two entries: the first one, with the frame's own menu already
  // showing, did not reach the frame.
  EXPECT_EQ(frame_.sharedMenus, (std::vector<const OleSharedMenu*>{&shared, nullptr}))
      << "the frame shows the shared bar, then its own again";
  shared.append(&objectMenu);
  EXPECT_EQ(frame->RemoveMenus(&shared), S_OK);
  // The object's own menu was added by hand, so three entries are gone, not just the container's
  // two.
  EXPECT_EQ(shared.count(), 0);
  EXPECT_EQ(frame->RemoveMenus(nullptr), S_OK);

  // Status text, modeless dialogs, UI activation.
  EXPECT_EQ(frame->SetStatusText(nullptr), S_OK);
  EXPECT_EQ(frame->SetStatusText("Ready to draw"), S_OK);
  EXPECT_EQ(frame->EnableModeless(FALSE), S_OK);
  EXPECT_EQ(frame->EnableModeless(TRUE), S_OK);
  EXPECT_EQ(frame_.modeless, (std::vector<bool>{false, true}));
  app_->setObjectUIActive(true);
  app_->setObjectUIActive(false);
  // The second value, layOut, comes as true with the deactivation and as false with the
  // activation.
  EXPECT_EQ(frame_.uiActive, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
  EXPECT_EQ(frame->ContextSensitiveHelp(TRUE), E_FAIL);

  // The active object: kept with one reference, told of the frame.
  ActiveObject object;
  app_->appResized(0, 0, 10, 10);  // none active: nothing
  EXPECT_EQ(frame->SetActiveObject(&object, "Sketch 1"), S_OK);
  EXPECT_EQ(object.refs, 2u);
  app_->appResized(1, 2, 300, 200);
  app_->frameActivated(false);
  EXPECT_EQ(object.calls, (std::vector<std::string>{"resize 1,2 300x200 frame", "frame inactive"}));
  EXPECT_EQ(object.resizedBy, frame);
  EXPECT_EQ(frame->SetActiveObject(nullptr, "ignored"), S_OK);
  EXPECT_EQ(object.refs, 1u);
  // The name given with a null object leaves no text, while the active object's name shows as
  // "Activating Sketch 1".
  EXPECT_EQ(frame_.statusTexts, (std::vector<std::string>{"Ready to draw", "Activating Sketch 1"}));

  // Keys the object leaves go to the program's accelerators.
  int fired = 0;
  // &fired marks the owner, by which the accelerator is removed at the end; the notifier outlives
  // the test, and the lambda refers to a local.
  VNotifier::instance().addAccelerator(K_Ctrl | 'Q', VCallback(&fired, [&] { ++fired; }));
  MSG key;
  key.wParam = K_Ctrl | 'Q';
  EXPECT_EQ(frame->TranslateAccelerator(&key, 0), S_OK);
  EXPECT_EQ(fired, 1);
  key.wParam = K_Ctrl | 'J';
  EXPECT_EQ(frame->TranslateAccelerator(&key, 0), S_FALSE);
  VNotifier::instance().removeAccelerators(&fired);
}

TEST_F(OleApp, TheLogWritesItsLinesNestedAndKeepsTheLevelWhileClosed) {
  // Closed: a level opened and closed again leaves nothing behind.
  app_->logEvent("not written", true);
  EXPECT_EQ(app_->log().level(), 0);
  app_->log().closeLevel();
  EXPECT_EQ(app_->log().level(), 0);

  ASSERT_TRUE(app_->openLog("c:\\tolelog.log"));
  EXPECT_TRUE(app_->openLog("c:\\tolelog.log"));  // open already
  ASSERT_EQ(app_->createRootStorage(), TOleApp::kStarted);
  IOleInPlaceFrame* frame = app_->frame();
  void* out = nullptr;
  frame->QueryInterface(IID_IOleInPlaceFrame, &out);
  // Balances the reference the query took, so the log shows the count going to 2 and back to 1.
  frame->Release();
  frame->QueryInterface(IID_IOleInPlaceActiveObject, &out);
  frame->SetStatusText("Ready");
  frame->GetBorder(nullptr);
  ActiveObject object;
  // Makes appResized log its failure line, where the result is written as two words, 8000:0008.
  object.resizeResult = E_FAIL;
  frame->SetActiveObject(&object, "Sketch");
  app_->appResized(0, 0, 5, 5);
  frame->SetActiveObject(nullptr, nullptr);
  app_->closeLog();
  EXPECT_FALSE(app_->isLogOpen());

  std::vector<std::string> lines = logLines(logPath());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("START OLE LOG AT ", 0), 0u);
  // The time varies, so just the length is compared; hour, minute and date take a fixed width.
  EXPECT_EQ(lines.front().size(), std::string("START OLE LOG AT 10:45 AM, 12/27/26").size());
  std::vector<std::string> body = lastStretch(lines);
  // The document's own lines sit between the start's; only the
  // application object's are compared here.
  std::vector<std::string> own;
  // The filter keeps the indentation, so the expected AddRef with three spaces also shows that
  // QueryInterface opens a level around it.
  for (const std::string& line : body) {
    if (line.find("TOleApp") != std::string::npos) own.push_back(line);
  }
  EXPECT_EQ(own, (std::vector<std::string>{
                     "TOleApp::AddRef; refCount = 1",
                     "TOleApp::registerMessageFilter calling CoRegisterMessageFilter",
                     "TOleApp creating root storage",
                     "TOleApp::QueryInterface; IID_IOleInPlaceFrame requested",
                     "   TOleApp::AddRef; refCount = 2",
                     "TOleApp::Release; refCount = 1",
                     "TOleApp::QueryInterface; unimplemented IID requested",
                     "TOleApp::SetStatusText called: Ready",
                     "TOleApp::GetBorder",
                     "TOleApp::SetActiveObject",
                     "TOleApp::appResized failed calling IOleInPlaceActiveObject::ResizeBorder; HR = 8000:0008",
                     "TOleApp::SetActiveObject",
                 }));
  // The document made inside the start's level is indented one step.
  auto made = std::find(body.begin(), body.end(), "TOleApp creating root storage");
  ASSERT_NE(made, body.end());
  ASSERT_NE(made + 1, body.end());
  EXPECT_EQ(made[1].rfind("   TOleDocument", 0), 0u) << made[1];

  // A second opening appends after two empty lines; a log opened inside a
  // nested step starts at level 0.
  app_->log().closeLevel();
  ASSERT_TRUE(app_->openLog("c:\\tolelog.log"));
  app_->logEvent("outer", true);
  app_->logEvent("inner", false);
  app_->log().closeLevel();
  app_->closeLog();
  lines = logLines(logPath());
  // Starts after the first line, which is the START of the first stretch.
  auto second = std::find_if(lines.begin() + 1, lines.end(),
                             [](const std::string& l) { return l.rfind("START OLE LOG AT ", 0) == 0; });
  ASSERT_NE(second, lines.end());
  // Keeps second[-2] inside the lines and apart from the first START.
  ASSERT_GE(second - lines.begin(), 3);
  EXPECT_EQ(second[-1], "");
  EXPECT_EQ(second[-2], "");
  // lastStretch drops the first stretch, so just the two new lines remain; inner is indented by
  // the level outer opened.
  EXPECT_EQ(lastStretch(lines), (std::vector<std::string>{"outer", "   inner"}));
}

}  // namespace
