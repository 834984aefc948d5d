// Verifies the Note kind edited in place, through a test site, frame and
// document on real windows: the order of the protocol's calls, the edit
// over the object's rectangle, the note's menu between the frame's File
// and Window groups, its tool bar in the border space the frame grants,
// Escape undoing all of it, and the text kept in the storage and drawn from
// there. A screenshot of the active note is saved into the build tree.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <string>
#include <vector>

#include "platform/ole2/kinds/olenote.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vwindow.h"
#include "tests/platform/ole2/olekindstesting.h"

namespace {

using namespace olekinds_testing;

using Log = std::vector<std::string>;

// The frame: the File and Window groups of the shared menu, border space
// taken from the top of its client area (the editor moves down for it).
class TestFrame final : public IOleInPlaceFrame {
 public:
  // Keeps references only, so the log and both windows must outlive the frame.
  TestFrame(Log& log, VWindow& window, VWindow& editor) : log_(log), window_(window), editor_(editor) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(this, IID_IOleInPlaceFrame, iid, out);
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the frame is a member of the fixture and not on the
  // heap.
  ULONG Release() override { return --refs; }
  HRESULT GetWindow(HWND* window) override {
    *window = &window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Offers the whole client area, here 400 by 240, in the frame window's own coordinates.
  HRESULT GetBorder(RECT* border) override {
    *border = {0, 0, window_.clientWidth(), window_.clientHeight()};
    return S_OK;
  }
  HRESULT RequestBorderSpace(const BORDERWIDTHS*) override { return note("frame:RequestBorderSpace"); }
  // Null widths count as zero, which gives the editor the whole area back. With a top of 26 in a
  // client height of 240 the editor starts at 26 and is 214 high. The number goes into the log, so
  // a test sees both the grant and its return.
  HRESULT SetBorderSpace(const BORDERWIDTHS* widths) override {
    int top = widths ? widths->top : 0;
    editor_.setGeometry(0, top, window_.clientWidth(), window_.clientHeight() - top);
    return note("frame:SetBorderSpace " + std::to_string(top));
  }
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char*) override {
    return note(object ? "frame:SetActiveObject" : "frame:SetActiveObject null");
  }
  HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) override {
    auto* menu = static_cast<OleSharedMenu*>(shared);
    menu->append(&file);
    menu->append(&windows);
    // The even slots belong to the container and the odd ones to the object. One menu in slot 0
    // and one in slot 4 leave the note to put its own between them. The popups are members of the
    // frame, so the shared menu only borrows them.
    widths->width[0] = 1;
    widths->width[2] = 0;
    widths->width[4] = 1;
    return note("frame:InsertMenus");
  }
  HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND) override {
    // Cleared first, so a null menu leaves the list empty. The list keeps the order of the shared
    // menu for the test to look at after the call; its pointers are borrowed.
    menuSeen.clear();
    if (auto* menu = static_cast<OleSharedMenu*>(shared))
      for (int i = 0; i < menu->count(); ++i) menuSeen.push_back(static_cast<VPopupMenu*>(menu->at(i)));
    return note(descriptor ? "frame:SetMenu" : "frame:SetMenu null");
  }
  HRESULT RemoveMenus(HMENU shared) override {
    auto* menu = static_cast<OleSharedMenu*>(shared);
    // Counted before the loop empties the menu. The frame put in two popups, so 2 means that the
    // object had already removed its own and 3 that it had not.
    leftInShared = menu->count();
    while (menu->count() > 0) menu->removeAt(0);
    return note("frame:RemoveMenus");
  }
  HRESULT SetStatusText(const char*) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG*, std::uint16_t) override { return S_FALSE; }

  // Logs and answers S_OK in one step, so a method can return its result directly.
  HRESULT note(std::string call) {
    log_.push_back(std::move(call));
    return S_OK;
  }
  ULONG refs = 1;
  VPopupMenu file{VString("&Topic")}, windows{VString("&Window")};
  std::vector<VPopupMenu*> menuSeen;
  // Stays -1 until RemoveMenus runs, which tells a call that never came from an empty menu.
  int leftInShared = -1;

 private:
  Log& log_;
  VWindow& window_;
  VWindow& editor_;
};

// A document window without room for tools: its border methods refuse and log nothing, so the tool
// bar has to go to the frame. Only SetActiveObject is logged, to show its place after the frame's
// in the order of calls.
class TestDocument final : public IOleInPlaceUIWindow {
 public:
  explicit TestDocument(Log& log) : log_(log) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(this, IID_IOleInPlaceUIWindow, iid, out);
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetWindow(HWND*) override { return E_FAIL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT GetBorder(RECT*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT RequestBorderSpace(const BORDERWIDTHS*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT SetBorderSpace(const BORDERWIDTHS*) override { return OLE_E_INVALIDRECT; }
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char*) override {
    log_.push_back(object ? "document:SetActiveObject" : "document:SetActiveObject null");
    return S_OK;
  }
  ULONG refs = 1;

 private:
  Log& log_;
};

// The client site with its in-place part; it holds the in-place object
// while the note is active, as a container's site does.
class TestSite final : public IOleClientSite, public IOleInPlaceSite {
 public:
  TestSite(Log& log, VWindow& editor, TestFrame& frame, TestDocument& document)
      : log_(log), editor_(editor), frame_(frame), document_(document) {}
  // The site has two interface bases, each with its own pointer, so the cast must match the
  // interface asked for. IUnknown is answered through IOleClientSite whichever base was asked, as
  // COM needs one identity for an object.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) *out = static_cast<IOleInPlaceSite*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  // One override serves both bases, so references taken through either interface share a single
  // count.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT SaveObject() override { return note("site:SaveObject"); }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return MK_E_UNAVAILABLE;
  }
  HRESULT GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
  HRESULT GetWindow(HWND* window) override {
    *window = &editor_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_FAIL; }
  // Logs the question before answering, so a refused activation still leaves its one line in the
  // log. A test refuses by setting canActivate beforehand.
  HRESULT CanInPlaceActivate() override {
    note("site:CanInPlaceActivate");
    return canActivate;
  }
  HRESULT OnInPlaceActivate() override {
    // Needs clientObject, so it must be set before the note is activated; createNote does that.
    // The reference gained here is held until OnInPlaceDeactivate.
    inPlace = static_cast<IOleInPlaceObject*>(OleStdQueryInterface(clientObject, IID_IOleInPlaceObject));
    return note("site:OnInPlaceActivate");
  }
  HRESULT OnUIActivate() override { return note("site:OnUIActivate"); }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                           OLEINPLACEFRAMEINFO* info) override {
    // Both pointers go out as references that the caller releases, so they are counted here even
    // though nothing is ever deleted.
    frame_.AddRef();
    document_.AddRef();
    *frame = &frame_;
    *document = &document_;
    *position = {20, 20, 220, 100};
    *clip = {0, 0, editor_.clientWidth(), editor_.clientHeight()};
    // Of the frame info only the window is filled in. GetWindow takes no reference, so there is
    // nothing to give back.
    frame_.GetWindow(&info->hwndFrame);
    return note("site:GetWindowContext");
  }
  HRESULT Scroll(SIZEL) override { return E_FAIL; }
  HRESULT OnUIDeactivate(BOOL) override { return note("site:OnUIDeactivate"); }
  HRESULT OnInPlaceDeactivate() override {
    // Gives back the reference from OnInPlaceActivate and leaves the pointer null, which the tests
    // read as the sign that the note is no longer in place.
    OleStdRelease(inPlace);
    return note("site:OnInPlaceDeactivate");
  }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(const RECT*) override { return S_OK; }

  HRESULT note(std::string call) {
    log_.push_back(std::move(call));
    return S_OK;
  }
  ULONG refs = 1;
  HRESULT canActivate = S_OK;
  // Borrowed, not counted: it is the pointer createNote also hands to the test, which owns the
  // reference and releases it.
  IUnknown* clientObject = nullptr;
  IOleInPlaceObject* inPlace = nullptr;

 private:
  Log& log_;
  VWindow& editor_;
  TestFrame& frame_;
  TestDocument& document_;
};

// A frame window with a white editor filling it.
struct Windows {
  // The editor is a child of the frame window and covers it fully at first, so any shift in its
  // position comes from SetBorderSpace.
  Windows() : frame(nullptr, 0, 0, 400, 240), editor(&frame, 0, 0, 400, 240) {
    editor.setBackground(vRgb(255, 255, 255));
    frame.show();
    editor.show();
  }
  VView frame;
  VView editor;
};

// The order of the members matters: the windows and the log come before the frame, document and
// site that hold references to them, so they are built earlier and destroyed later.
struct Fixture {
  Fixture() : frame(log, windows.frame, windows.editor), document(log), site(log, windows.editor, frame, document) {}
  IOleObject* createNote(IStorage* storage) {
    void* out = nullptr;
    // The client site is passed at creation, so the tests take it away again with
    // SetClientSite(nullptr) before they release the note.
    EXPECT_EQ(OleCreate(CLSID_KonferraNote, IID_IOleObject, OLERENDER_DRAW, nullptr,
                        static_cast<IOleClientSite*>(&site), storage, &out),
              S_OK);
    // The void pointer holds an IOleObject, so it is cast to that type first and converted to
    // IUnknown from there.
    site.clientObject = static_cast<IOleObject*>(out);
    return static_cast<IOleObject*>(out);
  }
  HRESULT activate(IOleObject* note) {
    // The same rectangle that the site's GetWindowContext reports, in the editor's coordinates, so
    // both sources agree on where the note lies.
    RECT position{20, 20, 220, 100};
    return note->DoVerb(OLEIVERB_PRIMARY, nullptr, &site, -1, &windows.editor, &position);
  }
  // Looks for the text widget below the editor each time it is called; null means that no editing
  // is going on.
  QTextEdit* edit() const { return windows.editor.widget()->findChild<QTextEdit*>(); }
  Windows windows;
  Log log;
  TestFrame frame;
  TestDocument document;
  TestSite site;
};

TEST(Note, ActivatesInPlaceWithItsMenuAndToolBarAndEscapeUndoesIt) {
  Fixture f;
  MemoryStorage storage;
  IOleObject* note = f.createNote(storage.storage);
  ASSERT_NE(note, nullptr);
  RecordingSink sink;
  DWORD connection = 0;
  note->Advise(&sink, &connection);

  ASSERT_EQ(f.activate(note), S_OK);
  // The site is asked first and told of each stage, then the frame and document learn of the
  // active object, and menus and border space come last. Space is requested before it is set, and
  // the 26 is the height of the tool bar checked below.
  EXPECT_EQ(f.log, (Log{"site:CanInPlaceActivate", "site:OnInPlaceActivate", "site:GetWindowContext",
                        "site:OnUIActivate", "frame:SetActiveObject", "document:SetActiveObject", "frame:InsertMenus",
                        "frame:SetMenu", "frame:RequestBorderSpace", "frame:SetBorderSpace 26"}));
  ASSERT_EQ(f.frame.menuSeen.size(), 3u);
  EXPECT_EQ(f.frame.menuSeen[0], &f.frame.file);
  EXPECT_EQ(f.frame.menuSeen[1]->title().str(), "&Note") << "the object group between File and Window";
  EXPECT_EQ(f.frame.menuSeen[2], &f.frame.windows);
  ASSERT_NE(f.site.inPlace, nullptr);

  QTextEdit* edit = f.edit();
  ASSERT_NE(edit, nullptr);
  // The rectangle {20, 20, 220, 100} gives edges, while QRect takes a size: 220 - 20 = 200 wide
  // and 100 - 20 = 80 high.
  EXPECT_EQ(edit->geometry(), QRect(20, 20, 200, 80)) << "over the object's rectangle";
  EXPECT_TRUE(edit->isVisible());
  auto buttons = f.windows.frame.widget()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 3);
  // The bar is reached through a button's parent, since the test has no pointer to it.
  QWidget* bar = buttons[0]->parentWidget();
  EXPECT_EQ(bar->parentWidget(), f.windows.frame.widget()) << "in the frame's border, not the editor";
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 26));
  EXPECT_EQ(f.windows.editor.y(), 26) << "the frame made room for it";

  QTest::keyClicks(edit, "Meeting ");
  // Nothing is selected, so Bold applies only to what is typed next: "Meeting " stays plain and
  // "moved" becomes bold, as the saved text must show.
  f.frame.menuSeen[1]->at(0)->choose();  // Bold
  // Sent between the two words, so a letter let through would show up as "Meeting emoved".
  QTest::keyClick(edit, Qt::Key_E, Qt::AltModifier);
  QTest::keyClicks(edit, "moved");
  EXPECT_EQ(edit->toPlainText().toStdString(), "Meeting moved") << "Alt+E is the menu bar's, never a letter";
  // Bold was chosen from the menu and not with the button, so this shows that the bar follows the
  // state of the text.
  EXPECT_TRUE(buttons[0]->isChecked()) << "B stays down in bold text";
  EXPECT_FALSE(buttons[1]->isChecked());
  f.windows.frame.widget()->repaint();
  QImage shot = f.windows.frame.widget()->grab().toImage();
  // The directory is joined to the file name while compiling, so OLE_SHOT_DIR has to be a string
  // literal.
  EXPECT_TRUE(shot.save(QStringLiteral(OLE_SHOT_DIR "/note-inplace.png"), "PNG"));

  // Drops the lines of the activation, so the next comparison covers the deactivation alone.
  f.log.clear();
  QTest::keyClick(edit, Qt::Key_Escape);
  // Waits with the event loop running, as the widget may go only after the key press has been
  // handled. From here on the pointers edit and buttons must not be used.
  ASSERT_TRUE(waitFor([&] { return f.edit() == nullptr; })) << "Escape ends the editing";
  // The frame and document let go of the active object, the menus and the border space are given
  // back, and only then does the site hear of the end, first of the user interface and then of the
  // in-place state.
  EXPECT_EQ(f.log, (Log{"frame:SetActiveObject null", "document:SetActiveObject null", "frame:RemoveMenus",
                        "frame:SetBorderSpace 0", "site:OnUIDeactivate", "site:OnInPlaceDeactivate"}));
  EXPECT_EQ(f.frame.leftInShared, 2) << "the note took its own menu out first";
  EXPECT_TRUE(f.windows.frame.widget()->findChildren<QToolButton*>().isEmpty());
  EXPECT_EQ(f.windows.editor.y(), 0);
  EXPECT_EQ(f.site.inPlace, nullptr);
  // Two stretches of typing and a change of style have led to exactly one notification by now.
  EXPECT_EQ(sink.calls, Log{"OnDataChange"}) << "the container hears that the text changed";
  note->Unadvise(connection);

  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(note, IID_IPersistStorage));
  ASSERT_EQ(OleSave(persist, storage.storage, TRUE), S_OK);
  persist->Release();
  // Taken away while the fixture's site still exists, so the note keeps no tie to it when it is
  // released.
  note->SetClientSite(nullptr);
  note->Release();
  std::string html;
  ASSERT_TRUE(readOleStream(storage.storage, "Contents", &html));
  EXPECT_NE(html.find("Meeting"), std::string::npos);
  // The match runs from the style straight into the word, so the bold stretch must begin exactly
  // at "moved".
  EXPECT_NE(html.find("font-weight:700;\">moved"), std::string::npos) << html;

  void* out = nullptr;
  // A second object with no site and no editor, so whatever it draws comes from what was saved
  // above.
  ASSERT_EQ(OleLoad(storage.storage, IID_IOleObject, nullptr, &out), S_OK);
  auto* loaded = static_cast<IOleObject*>(out);
  bool dark = false;
  for (int x = 0; x < 20 && !dark; ++x)
    for (int y = 0; y < 20 && !dark; ++y)
      dark = qGray(drawnPixel(loaded, DVASPECT_CONTENT, {0, 0, 20, 20}, x, y)) < 128;
  EXPECT_TRUE(dark) << "the text drawn from the storage";
  loaded->Release();
}

TEST(Note, StaysInactiveWhereTheSiteCannotHaveItInPlace) {
  Fixture f;
  // S_FALSE is a success code in COM, so the note has to compare the answer with S_OK; testing
  // only for failure would let it go on.
  f.site.canActivate = S_FALSE;
  MemoryStorage storage;
  IOleObject* note = f.createNote(storage.storage);
  EXPECT_EQ(f.activate(note), OLEOBJ_S_CANNOT_DOVERB_NOW);
  // The question is the only call: the site hears of no activation, so it has none to undo.
  EXPECT_EQ(f.log, Log{"site:CanInPlaceActivate"});
  EXPECT_EQ(f.edit(), nullptr);
  note->SetClientSite(nullptr);
  note->Release();
}

TEST(Note, ClosingAChangedObjectSavesItUnlessToldNotTo) {
  struct Row {
    DWORD option;
    // The note is closed right after it was created, without being activated, so a new note
    // already counts as changed. PROMPTSAVE saves as SAVEIFDIRTY does, and only NOSAVE leaves the
    // site alone.
    bool saves;
  } rows[] = {{OLECLOSE_SAVEIFDIRTY, true}, {OLECLOSE_PROMPTSAVE, true}, {OLECLOSE_NOSAVE, false}};
  for (const Row& r : rows) {
    // A new fixture for each row, so the log starts empty and the comparison sees only that row's
    // Close.
    Fixture f;
    MemoryStorage storage;
    IOleObject* note = f.createNote(storage.storage);
    EXPECT_EQ(note->Close(r.option), S_OK);
    EXPECT_EQ(f.log == Log{"site:SaveObject"}, r.saves) << r.option;
    note->SetClientSite(nullptr);
    note->Release();
  }
}

TEST(Note, TheSiteCanDeactivateItAndMoveIt) {
  Fixture f;
  MemoryStorage storage;
  IOleObject* note = f.createNote(storage.storage);
  ASSERT_EQ(f.activate(note), S_OK);
  ASSERT_NE(f.site.inPlace, nullptr);
  RECT moved{40, 30, 240, 90};
  f.site.inPlace->SetObjectRects(&moved, &moved);
  // The edges {40, 30, 240, 90} make a widget at 40, 30 that is 200 wide and 60 high.
  EXPECT_EQ(f.edit()->geometry(), QRect(40, 30, 200, 60));
  // Pressed before typing, so the italic style applies to the whole of "aside".
  QTest::keyClick(f.edit(), Qt::Key_I, Qt::ControlModifier);
  QTest::keyClicks(f.edit(), "aside");
  f.log.clear();
  // The site drops inPlace during this very call, in OnInPlaceDeactivate; the test's own reference
  // in note keeps the object alive through it.
  f.site.inPlace->InPlaceDeactivate();
  EXPECT_EQ(f.log, (Log{"frame:SetActiveObject null", "document:SetActiveObject null", "frame:RemoveMenus",
                        "frame:SetBorderSpace 0", "site:OnUIDeactivate", "site:OnInPlaceDeactivate"}));
  // Checked without waiting, unlike after Escape: a deactivation asked for by the site must have
  // removed the widget when the call returns.
  EXPECT_EQ(f.edit(), nullptr);
  auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(note, IID_IPersistStorage));
  // The widget is gone by now, so the text saved here must have been taken over by the note when
  // it was deactivated.
  ASSERT_EQ(OleSave(persist, storage.storage, TRUE), S_OK);
  persist->Release();
  std::string html;
  ASSERT_TRUE(readOleStream(storage.storage, "Contents", &html));
  EXPECT_NE(html.find("font-style:italic;\">aside"), std::string::npos) << "Ctrl+I as the menu says: " << html;
  note->SetClientSite(nullptr);
  note->Release();
}

}  // namespace
