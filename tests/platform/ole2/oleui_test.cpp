// Verifies the OLE user interface: the Insert Object, Paste Special and
// Convert dialogs driven by keys and clicks (what each lists, what OK
// writes back, Cancel leaving the request alone, Help reaching the owner
// window and leaving the dialog up, requests refused before any dialog),
// the registered help message, and the registry calls with converting a
// storage to another kind and activating one kind as another.
#include "platform/ole2/oleui.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/win/winmessage.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"

namespace {

using namespace olekinds_testing;

#ifndef OLE_SHOT_DIR
// A build may name another directory for the saved pictures; without one they land in the
// directory the tests run in.
#define OLE_SHOT_DIR "."
#endif

// A window that takes messages, as the editors do.
class Owner : public VView, public VMessageTarget {
 public:
  Owner() : VView(nullptr, 0, 0, 400, 300) {}
  // Keeps the message number and lParam, in order of arrival, and drops wParam, which the tests do
  // not look at. For Help, lParam carries the identifier of the dialog that sent it.
  void postedMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override {
    messages.push_back({message, lParam});
  }
  std::vector<std::pair<unsigned, std::intptr_t>> messages;
};

// Clipboard data offering the formats it was given.
class OfferedData final : public OleCounted<IDataObject, IID_IDataObject> {
 public:
  // An object made with new starts with one reference, held by the test, which gives it up with a
  // single Release once the dialogs that read it are done.
  explicit OfferedData(std::vector<CLIPFORMAT> formats) : formats_(std::move(formats)) {}
  // No content can be had from this object and its formats cannot be enumerated, so what a dialog
  // lists can rest only on the answers of QueryGetData.
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC* format) override {
    // Compares the format number alone and ignores medium and aspect, so offering CF_TEXT answers
    // for whatever medium a paste entry asks for. A null request matches nothing and falls through
    // to DV_E_FORMATETC.
    for (CLIPFORMAT f : formats_)
      if (format && format->cfFormat == f) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<CLIPFORMAT> formats_;
};

// The dialog that is up, as the user sees it, saved beside the tests.
void saveShot(const std::string& name) {
  VDialog* dialog = VDialog::running();
  // The assertion leaves this helper alone, not the test that called it: with no dialog up the
  // failure is recorded and the caller goes on.
  ASSERT_NE(dialog, nullptr);
  QImage image = windows_test::framed(*dialog);
  EXPECT_TRUE(image.save(QString::fromStdString(std::string(OLE_SHOT_DIR) + "/" + name)));
}

// Searches the whole tree below the dialog and yields null when no list has that name; the callers
// use the result unchecked, so the name must match the dialog's.
QListWidget* list(QWidget* dialog, const char* name) { return dialog->findChild<QListWidget*>(name); }

// Copies the texts out in row order, so that they can still be compared after the dialog and its
// list are gone.
std::vector<std::string> lines(QListWidget* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->item(i)->text().toStdString());
  return out;
}

// A valid request, which tests then spoil or extend field by field. The buffer stays the caller's,
// must outlive the request, and size must be its full length, terminator included. Fields not set
// here keep the record's own defaults.
OLEUIINSERTOBJECT insertRequest(char* file, std::uint32_t size, DWORD flags = IOF_SHOWHELP | IOF_SELECTCREATENEW) {
  OLEUIINSERTOBJECT request;
  request.cbStruct = sizeof(request);
  request.dwFlags = flags;
  request.lpszFile = file;
  request.cchFile = size;
  return request;
}

// --- Insert Object ------------------------------------------------------------

TEST(InsertObject, CreateNewListsTheInsertableKindsAndHandsBackTheOneChosen) {
  std::vector<std::string> listed;
  QStringList buttons;
  std::vector<std::string> focusOrder;
  // The handler has to be in place before the dialog is asked for, since OleUIInsertObject returns
  // only when the dialog has ended. It stores what it sees in the locals above, and they are
  // compared afterwards.
  whenModal([&](QWidget* d) {
    // QApplication::focusWidget is null while no window of the program is active, so the focus
    // checks and the keys depend on this coming first.
    windows_test::activate(d);
    listed = lines(list(d, "types"));
    EXPECT_TRUE(list(d, "types")->isVisible());
    EXPECT_FALSE(d->findChild<QLineEdit*>("file")->isVisible()) << "the file line belongs to Create from File";
    EXPECT_EQ(d->windowTitle().toStdString(), "Insert Object");
    // The texts are taken with their mnemonic mark, which is why Help is expected as "&Help".
    for (const char* name : {"ok", "cancel", "help"}) buttons.push_back(d->findChild<QPushButton*>(name)->text());
    // Tab leaves the list for OK, as the dialog reads.
    focusOrder.push_back(QApplication::focusWidget()->objectName().toStdString());
    pressKey(d, Qt::Key_Tab);
    focusOrder.push_back(QApplication::focusWidget()->objectName().toStdString());
    pressKey(d, Qt::Key_Backtab);
    focusOrder.push_back(QApplication::focusWidget()->objectName().toStdString());
    pressKey(d, Qt::Key_D, Qt::AltModifier);  // Display As Icon
    saveShot("insertobject-new.png");
    pressKey(d, Qt::Key_Return);
  });
  // Filled beforehand so that a write would show: making a new object has no file to hand back,
  // and the text must survive an OK.
  char file[256] = "left alone";
  OLEUIINSERTOBJECT request = insertRequest(file, sizeof(file));
  ASSERT_EQ(OleUIInsertObject(&request), OLEUI_OK);
  EXPECT_EQ(listed, std::vector<std::string>{"Konferra Note"}) << "only kinds a new object can be made of";
  EXPECT_EQ(buttons, (QStringList{"OK", "Cancel", "&Help"}));
  EXPECT_EQ(focusOrder, (std::vector<std::string>{"types", "ok", "types"}));
  // The flags given come back along with the one for the icon box: the help flag and the page
  // chosen stay, and Alt+D adds IOF_CHECKDISPLAYASICON.
  EXPECT_EQ(request.dwFlags, IOF_SHOWHELP | IOF_SELECTCREATENEW | IOF_CHECKDISPLAYASICON);
  EXPECT_EQ(request.clsid, CLSID_KonferraNote);
  // The icon comes back as a name in a string that now belongs to the caller, hence the free at
  // the end of the test.
  ASSERT_NE(request.hMetaPict, nullptr);
  EXPECT_STREQ(request.hMetaPict, "olenote");
  EXPECT_STREQ(file, "left alone");
  OleUIMetafilePictIconFree(request.hMetaPict);
}

TEST(InsertObject, CreateFromFileHandsBackTheFileTheLinkAndTheIcon) {
  TempDir dir("oleui");
  std::string picture = (dir.path() / "sea.png").string();
  // A real picture of 8 by 8 pixels, because the icon expected for a copy is that of the kind the
  // file turns out to be.
  writeAll(picture, pngBytes(8, 8, qRgb(0, 0, 200)));
  struct Case {
    const char* name;
    // Whether the handler ticks Link (Alt+L) and Display As Icon (Alt+D) before it presses Enter.
    bool link, icon;
    DWORD flags;
    // Null where no icon is expected back.
    const char* iconName;
  };
  // The requests start with IOF_SELECTCREATENEW alone, so the expected flags also show that
  // choosing Create from File clears that bit rather than adding to it. A link takes the link's
  // icon, even though its file is a picture.
  const Case cases[] = {
      {"a copy of the file", false, false, IOF_SELECTCREATEFROMFILE, nullptr},
      {"a copy shown as an icon: the picture's", false, true, IOF_SELECTCREATEFROMFILE | IOF_CHECKDISPLAYASICON,
       "olepicture"},
      {"a link", true, false, IOF_SELECTCREATEFROMFILE | IOF_CHECKLINK, nullptr},
      {"a link as an icon", true, true, IOF_SELECTCREATEFROMFILE | IOF_CHECKLINK | IOF_CHECKDISPLAYASICON,
       "olefilelink"},
  };
  for (const Case& c : cases) {
    // c refers to the array element itself, so comparing addresses picks out the last case, the
    // one with both boxes ticked.
    bool shot = &c == &cases[3];
    whenModal([&](QWidget* d) {
      windows_test::activate(d);
      pressKey(d, Qt::Key_F, Qt::AltModifier);  // Create from File
      auto* line = d->findChild<QLineEdit*>("file");
      EXPECT_TRUE(line->isVisible()) << c.name;
      EXPECT_FALSE(list(d, "types")->isVisible()) << c.name;
      pressKey(d, Qt::Key_E, Qt::AltModifier);  // the File line
      // The keys go to whatever holds the focus, so this types into the File line only because
      // Alt+E has just moved the focus there.
      QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(picture));
      if (c.link) pressKey(d, Qt::Key_L, Qt::AltModifier);
      if (c.icon) pressKey(d, Qt::Key_D, Qt::AltModifier);
      if (shot) saveShot("insertobject-file.png");
      pressKey(d, Qt::Key_Return);
    });
    // A fresh, zeroed buffer for each case, so a path left by the case before cannot pass for this
    // one's.
    char file[256] = {};
    OLEUIINSERTOBJECT request = insertRequest(file, sizeof(file), IOF_SELECTCREATENEW);
    ASSERT_EQ(OleUIInsertObject(&request), OLEUI_OK) << c.name;
    EXPECT_EQ(request.dwFlags, c.flags) << c.name;
    EXPECT_EQ(std::string(file), picture) << c.name;
    // Null is turned into empty text on both sides, since a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(request.hMetaPict ? std::string(request.hMetaPict) : "", c.iconName ? c.iconName : "") << c.name;
    // Reached in the cases without an icon too, so the free has to accept null.
    OleUIMetafilePictIconFree(request.hMetaPict);
  }
}

TEST(InsertObject, BrowseFillsTheFileLineAndAnEmptyLineKeepsTheDialogUp) {
  TempDir dir("oleui");
  std::string chosen = (dir.path() / "notes.txt").string();
  writeAll(chosen, "words");
  bool stayedUp = false;
  std::string startedIn;
  whenModal([&](QWidget* d) {
    windows_test::activate(d);
    pressKey(d, Qt::Key_F, Qt::AltModifier);
    // OK with nothing typed must not end the dialog. Whether it is still up is noted at once,
    // before the later OK that does end it.
    clickButton(d, "ok");  // nothing typed yet
    stayedUp = VDialog::running() != nullptr;
    // The chooser starts where the typed name points.
    pressKey(d, Qt::Key_E, Qt::AltModifier);
    // Types a name inside the temporary directory that matches no file there, which leaves the
    // directory part to decide where the chooser opens.
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString((dir.path() / "no").string()));
    // A second handler, set from within the first, because the click on Browse does not come back
    // until the file chooser has closed. The cast below relies on the chooser being the next modal
    // window to appear.
    whenModal([&](QWidget* files) {
      startedIn = static_cast<QFileDialog*>(files)->directory().absolutePath().toStdString();
      // This is the name Qt's own file dialog gives its name line; a chooser drawn by the system
      // has no such child.
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      name->setText(QString::fromStdString(chosen));
      QTest::keyClick(name, Qt::Key_Return);
    });
    clickButton(d, "browse");
    clickButton(d, "ok");
  });
  char file[256] = {};
  OLEUIINSERTOBJECT request = insertRequest(file, sizeof(file));
  ASSERT_EQ(OleUIInsertObject(&request), OLEUI_OK);
  EXPECT_TRUE(stayedUp);
  // The expected directory has its symbolic links resolved before it is compared, while the chosen
  // file below must come back exactly as it was put into the chooser.
  EXPECT_EQ(startedIn, fs::canonical(dir.path()).string());
  EXPECT_EQ(std::string(file), chosen);
  // The mask leaves just the two page bits, so this holds only if Create from File is set and
  // Create New, which the request began with, is cleared.
  EXPECT_EQ(request.dwFlags & (IOF_SELECTCREATENEW | IOF_SELECTCREATEFROMFILE), IOF_SELECTCREATEFROMFILE);
}

TEST(InsertObject, CancelAndEscapeLeaveTheRequestAsItWas) {
  for (bool escape : {false, true}) {
    // The page is switched and a path typed before the dialog is dismissed, so a dialog that wrote
    // into the request as it went along, and not on OK, would be caught by the checks below.
    whenModal([&](QWidget* d) {
      windows_test::activate(d);
      pressKey(d, Qt::Key_F, Qt::AltModifier);
      pressKey(d, Qt::Key_E, Qt::AltModifier);
      QTest::keyClicks(QApplication::focusWidget(), "/tmp/anything");
      if (escape) pressKey(d, Qt::Key_Escape);
      else clickButton(d, "cancel");
    });
    char file[256] = {};
    OLEUIINSERTOBJECT request = insertRequest(file, sizeof(file));
    EXPECT_EQ(OleUIInsertObject(&request), OLEUI_CANCEL);
    EXPECT_EQ(request.dwFlags, IOF_SHOWHELP | IOF_SELECTCREATENEW);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(request.hMetaPict, nullptr);
  }
}

TEST(InsertObject, RequestsThatCannotBeAnsweredAreRefusedWithoutADialog) {
  char file[256] = {};
  struct Case {
    const char* name;
    // Breaks one field of a request that is otherwise valid, so the error code can be tied to that
    // field.
    std::function<void(OLEUIINSERTOBJECT&)> spoil;
    unsigned result;
  };
  const Case cases[] = {
      {"a record of another size", [](OLEUIINSERTOBJECT& r) { r.cbStruct = 100; }, OLEUI_ERR_CBSTRUCTINCORRECT},
      {"no file buffer", [](OLEUIINSERTOBJECT& r) { r.lpszFile = nullptr; }, OLEUI_IOERR_LPSZFILEINVALID},
      {"a buffer of no size", [](OLEUIINSERTOBJECT& r) { r.cchFile = 0; }, OLEUI_IOERR_CCHFILEINVALID},
  };
  // No handler is set up in this test: a dialog that appeared would find nobody to press its
  // buttons.
  for (const Case& c : cases) {
    OLEUIINSERTOBJECT request = insertRequest(file, sizeof(file));
    c.spoil(request);
    EXPECT_EQ(OleUIInsertObject(&request), c.result) << c.name;
  }
  EXPECT_EQ(OleUIInsertObject(nullptr), OLEUI_ERR_STRUCTURENULL);
  EXPECT_EQ(OleUIPasteSpecial(nullptr), OLEUI_ERR_STRUCTURENULL);
  EXPECT_EQ(OleUIConvert(nullptr), OLEUI_ERR_STRUCTURENULL);
  // With the size right and no data object set, the missing source is what gets reported; a wrong
  // size would have been answered with another code.
  OLEUIPASTESPECIAL paste;
  paste.cbStruct = sizeof(paste);
  EXPECT_EQ(OleUIPasteSpecial(&paste), OLEUI_IOERR_SRCDATAOBJECTINVALID);
}

// --- Help -----------------------------------------------------------------------

TEST(OleUIHelp, TheHelpButtonTellsTheOwnerAndTheDialogStaysUp) {
  // The number is not fixed, but the same name yields the same number within a session, so asking
  // again here gives the one the dialogs send.
  const unsigned help = RegisterWindowMessage("OLEUI_MSG_HELP");
  // Registered messages are numbered from 0xC000 upwards, clear of the system's and the program's
  // own fixed numbers.
  EXPECT_GE(help, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("oleui_msg_help"), help) << "the same name, whatever its case";
  EXPECT_NE(RegisterWindowMessage("another message"), help);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);

  Owner owner;
  struct Case {
    const char* name;
    // Builds the request and runs the dialog in one go, because the three dialogs take records of
    // different types and the loop needs one way to call them.
    std::function<unsigned()> run;
    std::intptr_t dialog;
  };
  OfferedData* data = new OfferedData({CF_TEXT});
  // One entry that matches the offered CF_TEXT, enough for Paste Special to have a line to show.
  // The request merely points at it, so it is declared outside the function that uses it.
  OLEUIPASTEENTRY text;
  text.fmtetc.cfFormat = CF_TEXT;
  text.fmtetc.tymed = TYMED_HGLOBAL;
  text.formatName = "Text";
  text.resultText = "unformatted text";
  char file[256] = {};
  const Case cases[] = {
      {"Insert Object",
       [&] {
         OLEUIINSERTOBJECT r = insertRequest(file, sizeof(file));
         r.hWndOwner = static_cast<VWindow*>(&owner);
         return OleUIInsertObject(&r);
       },
       IDD_INSERTOBJECT},
      {"Paste Special",
       [&] {
         OLEUIPASTESPECIAL r;
         r.cbStruct = sizeof(r);
         r.dwFlags = PSF_SHOWHELP | PSF_SELECTPASTE;
         r.hWndOwner = static_cast<VWindow*>(&owner);
         r.lpSrcDataObj = data;
         r.arrPasteEntries = &text;
         r.cPasteEntries = 1;
         return OleUIPasteSpecial(&r);
       },
       IDD_PASTESPECIAL},
      {"Convert",
       [&] {
         OLEUICONVERT r;
         r.cbStruct = sizeof(r);
         r.dwFlags = CF_SHOWHELPBUTTON;
         r.hWndOwner = static_cast<VWindow*>(&owner);
         r.clsid = CLSID_KonferraPicture;
         return OleUIConvert(&r);
       },
       IDD_CONVERT},
  };
  for (const Case& c : cases) {
    // Emptied for each dialog, so that the count of one below means one message for one press of
    // Help.
    owner.messages.clear();
    bool stayedUp = false;
    whenModal([&](QWidget* d) {
      auto* button = d->findChild<QPushButton*>("help");
      ASSERT_TRUE(button && button->isVisible()) << c.name;
      QTest::mouseClick(button, Qt::LeftButton);
      stayedUp = VDialog::running() != nullptr;
      // Ends the dialog by a different route than Help, so OLEUI_CANCEL together with stayedUp
      // shows that Help itself closed nothing.
      clickButton(d, "cancel");
    });
    EXPECT_EQ(c.run(), OLEUI_CANCEL) << c.name;
    EXPECT_TRUE(stayedUp) << c.name;
    // Stops the test here if nothing arrived, because the next lines read the first message.
    ASSERT_EQ(owner.messages.size(), 1u) << c.name;
    EXPECT_EQ(owner.messages[0].first, help) << c.name;
    EXPECT_EQ(owner.messages[0].second, c.dialog) << c.name;
  }
  data->Release();

  // Without the flag there is no button to press.
  bool shown = true;
  // shown starts as true, so the check below also fails if this handler never ran.
  whenModal([&](QWidget* d) {
    shown = d->findChild<QPushButton*>("help")->isVisible();
    clickButton(d, "cancel");
  });
  OLEUIINSERTOBJECT r = insertRequest(file, sizeof(file), IOF_SELECTCREATENEW);
  OleUIInsertObject(&r);
  EXPECT_FALSE(shown);
  EXPECT_EQ(SendMessage(nullptr, help, 0, 0), 0) << "no window, no message";
}

// --- Paste Special ----------------------------------------------------------------

// The program's list of paste formats, in its order of preference.
struct PasteList {
  // The order of the calls is part of what is tested, since nSelectedIndex counts in this array:
  // formatted data 0, Text 1, embedded object 2, DIB 3, link 4. Moving an entry changes the
  // indices the tests expect.
  PasteList() {
    CLIPFORMAT formatted = vRegisterClipboardFormat("Konferra Formatted Data");
    embedded = vRegisterClipboardFormat("Embedded Object");
    link = vRegisterClipboardFormat("Link Source");
    add(formatted, TYMED_HGLOBAL, "Formatted Data", "formatted data", OLEUIPASTE_PASTEONLY);
    add(CF_TEXT, TYMED_HGLOBAL, "Text", "unformatted text", OLEUIPASTE_PASTEONLY);
    // The %s is filled in by the dialog. The tests' data supplies no type name, and the line then
    // reads "Object", for this entry and for the link alike.
    add(embedded, TYMED_ISTORAGE, "%s", "%s", OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON);
    add(CF_DIB, TYMED_HGLOBAL, "Picture (DIB)", "a static picture", OLEUIPASTE_PASTEONLY);
    // OLEUIPASTE_LINKTYPE1 refers to the first element of linkTypes, so the link format has to
    // stand first there.
    add(link, TYMED_ISTREAM, "%s", "%s", OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON);
    linkTypes = {link};
  }
  // Keeps the two text pointers as they are, so they must outlive the list; the callers pass
  // literals.
  void add(CLIPFORMAT format, DWORD tymed, const char* name, const char* result, DWORD flags) {
    OLEUIPASTEENTRY entry;
    entry.fmtetc.cfFormat = format;
    entry.fmtetc.tymed = tymed;
    entry.formatName = name;
    entry.resultText = result;
    entry.flags = flags;
    entries.push_back(entry);
  }
  // The request points into entries and linkTypes without copying them: this list must outlive it,
  // and adding an entry in between could move the array away. No reference to the data is taken
  // here either.
  OLEUIPASTESPECIAL request(IDataObject* data) const {
    OLEUIPASTESPECIAL r;
    r.cbStruct = sizeof(r);
    r.dwFlags = PSF_SHOWHELP | PSF_SELECTPASTE;
    r.lpszCaption = "Paste Special";
    r.lpSrcDataObj = data;
    r.arrPasteEntries = entries.data();
    r.cPasteEntries = static_cast<int>(entries.size());
    r.arrLinkTypes = linkTypes.data();
    r.cLinkTypes = static_cast<int>(linkTypes.size());
    return r;
  }
  std::vector<OLEUIPASTEENTRY> entries;
  std::vector<CLIPFORMAT> linkTypes;
  // Kept so that a test can offer the very format numbers this list was built with.
  CLIPFORMAT embedded = 0, link = 0;
};

TEST(PasteSpecial, ListsWhatTheDataOffersAndHandsBackTheEntryAndTheLinkChoice) {
  PasteList paste;
  // Offers everything on the list except the formatted data. Entry 0 is therefore missing from the
  // dialog and its first line, Text, is entry 1.
  auto* data = new OfferedData({CF_TEXT, paste.embedded, paste.link, CF_DIB});
  struct Case {
    const char* name;
    // Works the open dialog and has to end it with OK, because the test asserts OLEUI_OK.
    std::function<void(QWidget*)> act;
    std::vector<std::string> listed;
    // The position in the program's paste list, not the line in the dialog: "Object" is the second
    // line shown but entry 2, and on the Paste Link page the sole line is entry 4.
    int index;
    BOOL link;
    DWORD flags;
    bool icon;
  };
  const Case cases[] = {
      {"the first offered, with Enter",
       [](QWidget* d) { pressKey(d, Qt::Key_Return); },
       {"Text", "Object", "Picture (DIB)"},
       1,
       FALSE,
       PSF_SHOWHELP | PSF_SELECTPASTE,
       false},
      {"the object as an icon",
       [](QWidget* d) {
         // Moves from Text to Object, whose entry carries OLEUIPASTE_ENABLEICON. The icon box
         // opens up with that, and Alt+D can then tick it.
         pressKey(d, Qt::Key_Down);
         EXPECT_TRUE(d->findChild<QAbstractButton*>("displayAsIcon")->isEnabled()) << "an object may be an icon";
         pressKey(d, Qt::Key_D, Qt::AltModifier);
         saveShot("pastespecial.png");
         pressKey(d, Qt::Key_Return);
       },
       {"Text", "Object", "Picture (DIB)"},
       2,
       FALSE,
       PSF_SHOWHELP | PSF_SELECTPASTE | PSF_CHECKDISPLAYASICON,
       true},
      {"a picture by a double click",
       [](QWidget* d) {
         QListWidget* box = list(d, "formats");
         QListWidgetItem* line = box->findItems("Picture (DIB)", Qt::MatchExactly).first();
         // As the mouse gives it: a click, then the second press as a
         // double click.
         QPoint at = box->visualItemRect(line).center();
         // visualItemRect answers in the coordinates of the viewport, so the clicks are sent to
         // the viewport and not to the list around it.
         QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseDClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
       },
       {"Text", "Object", "Picture (DIB)"},
       3,
       FALSE,
       PSF_SHOWHELP | PSF_SELECTPASTE,
       false},
      {"Paste Link lists the link entry alone",
       [](QWidget* d) {
         // Switching to Paste Link replaces the lines and not just a flag: the link entry is what
         // remains, and Enter takes it without a further selection.
         pressKey(d, Qt::Key_L, Qt::AltModifier);
         saveShot("pastespecial-link.png");
         pressKey(d, Qt::Key_Return);
       },
       {"Object"},
       4,
       TRUE,
       PSF_SHOWHELP | PSF_SELECTPASTELINK,
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    whenModal([&](QWidget* d) {
      windows_test::activate(d);
      // Text is the current line when the dialog opens, and its entry lacks OLEUIPASTE_ENABLEICON.
      EXPECT_FALSE(d->findChild<QAbstractButton*>("displayAsIcon")->isEnabled()) << "text is never an icon";
      // Comes before the list is read, so that a switch to Paste Link shows in it; the widgets
      // still exist at that point because the handler is running.
      c.act(d);
      // The list as it was when the dialog ended.
      listed = lines(list(d, "formats"));
    });
    OLEUIPASTESPECIAL request = paste.request(data);
    ASSERT_EQ(OleUIPasteSpecial(&request), OLEUI_OK) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(request.nSelectedIndex, c.index) << c.name;
    EXPECT_EQ(request.fLink, c.link) << c.name;
    EXPECT_EQ(request.dwFlags, c.flags) << c.name;
    EXPECT_EQ(request.hMetaPict != nullptr, c.icon) << c.name;
    OleUIMetafilePictIconFree(request.hMetaPict);
  }
  data->Release();
}

TEST(PasteSpecial, WithoutALinkSourcePasteLinkCannotBeChosenAndCancelSelectsNothing) {
  PasteList paste;
  // A picture alone, with no link format among the offers, leaves the Paste Link page without a
  // single entry.
  auto* data = new OfferedData({CF_DIB});
  bool linkEnabled = true;
  std::vector<std::string> listed;
  whenModal([&](QWidget* d) {
    windows_test::activate(d);
    linkEnabled = d->findChild<QAbstractButton*>("pasteLink")->isEnabled();
    listed = lines(list(d, "formats"));
    pressKey(d, Qt::Key_Escape);
  });
  OLEUIPASTESPECIAL request = paste.request(data);
  EXPECT_EQ(OleUIPasteSpecial(&request), OLEUI_CANCEL);
  EXPECT_FALSE(linkEnabled);
  EXPECT_EQ(listed, std::vector<std::string>{"Picture (DIB)"});
  // Minus one stands for no entry. Zero would not do, as it names the formatted data.
  EXPECT_EQ(request.nSelectedIndex, -1);
  EXPECT_EQ(request.dwFlags, PSF_SHOWHELP | PSF_SELECTPASTE);
  data->Release();
}

// --- Convert ------------------------------------------------------------------------

OLEUICONVERT convertRequest(const CLSID& clsid, DWORD aspect = DVASPECT_CONTENT) {
  OLEUICONVERT r;
  r.cbStruct = sizeof(r);
  // Neither Convert To nor Activate As is preset, so whichever of the two appears in the result
  // was put there by the dialog.
  r.dwFlags = CF_SHOWHELPBUTTON;
  r.clsid = clsid;
  r.dvAspect = aspect;
  return r;
}

TEST(Convert, ListsTheKindItBecomesAndHandsBackTheChoice) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    DWORD flags;
    // Expected in clsidNew for both modes; the flags alone tell whether the object is to be
    // converted or just activated as that kind.
    CLSID chosen;
    DWORD aspect;
    const char* icon;
  };
  const Case cases[] = {
      {"OK at once keeps the kind", [](QWidget* d) { pressKey(d, Qt::Key_Return); },
       CF_SHOWHELPBUTTON | CF_SELECTCONVERTTO, CLSID_KonferraPicture, DVASPECT_CONTENT, nullptr},
      {"to a package",
       [](QWidget* d) {
         // The list opens on the object's own kind, Konferra Picture, and the package is the line
         // below it.
         pressKey(d, Qt::Key_Down);
         saveShot("convert.png");
         pressKey(d, Qt::Key_Return);
       },
       CF_SHOWHELPBUTTON | CF_SELECTCONVERTTO, CLSID_KonferraPackage, DVASPECT_CONTENT, nullptr},
      {"activated as a package",
       [](QWidget* d) {
         pressKey(d, Qt::Key_A, Qt::AltModifier);
         clickListLine(d, "types", "Konferra Package");
         clickButton(d, "ok");
       },
       CF_SHOWHELPBUTTON | CF_SELECTACTIVATEAS, CLSID_KonferraPackage, DVASPECT_CONTENT, nullptr},
      {"shown as the package's icon",
       [](QWidget* d) {
         // The kind is chosen before the icon box is ticked, and the icon handed back is the
         // chosen kind's, "olepackage", not the picture's.
         pressKey(d, Qt::Key_Down);
         pressKey(d, Qt::Key_D, Qt::AltModifier);
         pressKey(d, Qt::Key_Return);
       },
       CF_SHOWHELPBUTTON | CF_SELECTCONVERTTO, CLSID_KonferraPackage, DVASPECT_ICON, "olepackage"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    std::string current;
    whenModal([&](QWidget* d) {
      windows_test::activate(d);
      // Both are read before act touches the dialog, so they show how it opened: the object's own
      // kind first, then the kind it can become.
      listed = lines(list(d, "types"));
      current = VDialog::running()->text("currentType").str();
      c.act(d);
    });
    OLEUICONVERT request = convertRequest(CLSID_KonferraPicture);
    ASSERT_EQ(OleUIConvert(&request), OLEUI_OK) << c.name;
    EXPECT_EQ(listed, (std::vector<std::string>{"Konferra Picture", "Konferra Package"})) << c.name;
    EXPECT_EQ(current, "Konferra Picture") << c.name;
    EXPECT_EQ(request.dwFlags, c.flags) << c.name;
    EXPECT_EQ(request.clsidNew, c.chosen) << c.name;
    EXPECT_EQ(request.dvAspect, c.aspect) << c.name;
    EXPECT_EQ(request.hMetaPict ? std::string(request.hMetaPict) : "", c.icon ? c.icon : "") << c.name;
    // True in the one case that turns a content display into an icon.
    EXPECT_EQ(request.fObjectsIconChanged, c.icon ? TRUE : FALSE) << c.name;
    OleUIMetafilePictIconFree(request.hMetaPict);
  }
}

TEST(Convert, AnIconShownAlreadyStaysUnlessTheKindChangesAndALinkOnlyChangesItsDisplay) {
  // The object is an icon already and stays one of its own kind.
  whenModal([](QWidget* d) {
    // The box opens ticked because the request says DVASPECT_ICON.
    EXPECT_TRUE(d->findChild<QAbstractButton*>("displayAsIcon")->isChecked());
    clickButton(d, "ok");
  });
  OLEUICONVERT icon = convertRequest(CLSID_KonferraPicture, DVASPECT_ICON);
  // A copy and not the literal itself, because the string is handed to OleUIMetafilePictIconFree
  // later on.
  icon.hMetaPict = oleStrDup("olepicture");
  ASSERT_EQ(OleUIConvert(&icon), OLEUI_OK);
  EXPECT_EQ(icon.dvAspect, DVASPECT_ICON);
  // An icon comes back, yet nothing about it changed; a caller has to go by this flag and not by
  // hMetaPict being set.
  EXPECT_EQ(icon.fObjectsIconChanged, FALSE);
  EXPECT_STREQ(icon.hMetaPict, "olepicture");
  OleUIMetafilePictIconFree(icon.hMetaPict);

  bool listEnabled = true, convertEnabled = true;
  whenModal([&](QWidget* d) {
    windows_test::activate(d);
    listEnabled = list(d, "types")->isEnabled();
    convertEnabled = d->findChild<QAbstractButton*>("convertTo")->isEnabled();
    // With the list and Convert To both disabled, the display box still answers, and it is the one
    // thing a link's owner can change here.
    pressKey(d, Qt::Key_D, Qt::AltModifier);
    saveShot("convert-link.png");
    pressKey(d, Qt::Key_Return);
  });
  OLEUICONVERT link = convertRequest(CLSID_KonferraFileLink);
  link.fIsLinkedObject = TRUE;
  ASSERT_EQ(OleUIConvert(&link), OLEUI_OK);
  EXPECT_FALSE(listEnabled);
  EXPECT_FALSE(convertEnabled);
  EXPECT_EQ(link.clsidNew, CLSID_KonferraFileLink) << "a link keeps its kind";
  EXPECT_EQ(link.dvAspect, DVASPECT_ICON);
  EXPECT_STREQ(link.hMetaPict, "olefilelink");
  OleUIMetafilePictIconFree(link.hMetaPict);

  whenModal([](QWidget* d) { clickButton(d, "cancel"); });
  OLEUICONVERT cancelled = convertRequest(CLSID_KonferraPicture);
  EXPECT_EQ(OleUIConvert(&cancelled), OLEUI_CANCEL);
  // A cancel names no new kind and adds no mode flag, so there is nothing in the request for a
  // caller to act on by mistake.
  EXPECT_EQ(cancelled.clsidNew, CLSID_NULL);
  EXPECT_EQ(cancelled.dwFlags, CF_SHOWHELPBUTTON);
}

// --- the registry ------------------------------------------------------------------

TEST(OleUIRegistry, UserTypesProgramIdentifiersAndIcons) {
  const CLSID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  struct Case {
    const char* name;
    CLSID clsid;
    DWORD form;
    HRESULT result;
    const char* text;
  };
  const Case cases[] = {
      {"full", CLSID_KonferraPicture, USERCLASSTYPE_FULL, S_OK, "Konferra Picture"},
      {"short", CLSID_KonferraPicture, USERCLASSTYPE_SHORT, S_OK, "Picture"},
      {"application", CLSID_KonferraNote, USERCLASSTYPE_APPNAME, S_OK, "Konferra"},
      {"a form nobody knows", CLSID_KonferraNote, 9, E_INVALIDARG, nullptr},
      {"a kind nobody knows", unknown, USERCLASSTYPE_FULL, REGDB_E_CLASSNOTREG, nullptr},
  };
  for (const Case& c : cases) {
    // Starts as a pointer that is neither null nor valid, so a failing call that forgot to set it
    // to null would be noticed when it is read below.
    char* type = reinterpret_cast<char*>(1);
    EXPECT_EQ(OleRegGetUserType(c.clsid, c.form, &type), c.result) << c.name;
    EXPECT_EQ(type ? std::string(type) : "<none>", c.text ? c.text : "<none>") << c.name;
    OleStdFreeString(type);
  }

  char* progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_KonferraPackage, &progId), S_OK);
  EXPECT_STREQ(progId, "Konferra.Package");
  CLSID back;
  EXPECT_EQ(CLSIDFromProgID(progId, &back), S_OK);
  EXPECT_EQ(back, CLSID_KonferraPackage);
  OleStdFreeString(progId);
  // progId still holds the address freed just above, so the null check that follows proves that a
  // failed lookup overwrites it.
  EXPECT_EQ(ProgIDFromCLSID(unknown, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
  // back holds the package's class from the round trip, so finding CLSID_NULL afterwards shows
  // that the failure cleared it.
  EXPECT_EQ(CLSIDFromProgID("MSWordArt.2", &back), CO_E_CLASSSTRING);
  EXPECT_EQ(back, CLSID_NULL);

  char buffer[128];
  // The result counts characters without the terminator: "Konferra Note" has 13.
  EXPECT_EQ(OleStdGetUserTypeOfClass(CLSID_KonferraNote, buffer, sizeof(buffer), nullptr), 13u);
  EXPECT_STREQ(buffer, "Konferra Note");
  // A buffer of 5 leaves room for 4 characters and the terminator, hence "Konf" and 4.
  EXPECT_EQ(OleStdGetUserTypeOfClass(CLSID_KonferraNote, buffer, 5, nullptr), 4u) << "cut to the buffer";
  EXPECT_STREQ(buffer, "Konf");
  EXPECT_EQ(OleStdGetUserTypeOfClass(unknown, buffer, sizeof(buffer), nullptr), 0u);
  EXPECT_STREQ(buffer, "");

  EXPECT_FALSE(CoIsOle1Class(CLSID_KonferraNote));
  char* icon = OleGetIconOfClass(CLSID_KonferraFileLink);
  EXPECT_STREQ(icon, "olefilelink");
  OleUIMetafilePictIconFree(icon);
  EXPECT_EQ(OleGetIconOfClass(unknown), nullptr);
}

// A picture object kept in a storage in memory.
struct PictureInStorage {
  // Makes an object from a picture file inside the memory storage, saves it there and lets it go,
  // so that afterwards the storage alone holds it. EXPECT is used throughout because gtest's fatal
  // assertions cannot stand in a constructor.
  PictureInStorage() {
    writeAll(dir.path() / "tide.png", pngBytes(6, 4, qRgb(0, 128, 0)));
    IOleObject* object = nullptr;
    // CLSID_NULL leaves it to the call to find the kind from the file.
    EXPECT_EQ(OleCreateFromFile(CLSID_NULL, (dir.path() / "tide.png").c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr,
                                nullptr, memory.storage, reinterpret_cast<void**>(&object)),
              S_OK);
    // The query hands back a reference of its own, so persist and object are released separately.
    auto* persist = static_cast<IPersistStorage*>(OleStdQueryInterface(object, IID_IPersistStorage));
    // TRUE says that this is the storage the object already works on, not a copy elsewhere.
    EXPECT_EQ(OleSave(persist, memory.storage, TRUE), S_OK);
    persist->Release();
    object->Release();
  }
  // The class of the object OleLoad makes from the storage.
  CLSID loadedClass() {
    // Loads anew on every call and so reflects what the storage and the treat-as setting say at
    // that moment. A load that fails gives CLSID_NULL, which equals none of the kinds the tests
    // compare it with.
    IOleObject* object = nullptr;
    if (failed(OleLoad(memory.storage, IID_IOleObject, nullptr, reinterpret_cast<void**>(&object)))) return CLSID_NULL;
    CLSID clsid;
    object->GetUserClassID(&clsid);
    object->Release();
    return clsid;
  }
  // Both members are built before the constructor's body runs, which writes the file into one and
  // the object into the other.
  TempDir dir{"oleui"};
  MemoryStorage memory;
};

TEST(OleUIRegistry, ConvertingAPictureMakesItAPackageOfTheSameFile) {
  PictureInStorage picture;
  ASSERT_EQ(OleStdDoConvert(picture.memory.storage, CLSID_KonferraPackage), S_OK);
  CLSID stored;
  ASSERT_EQ(ReadClassStg(picture.memory.storage, &stored), S_OK);
  EXPECT_EQ(stored, CLSID_KonferraPackage);
  // Starts at 7 so that the 0 expected below must have been read from the storage.
  CLIPFORMAT format = 7;
  std::string userType;
  ASSERT_EQ(ReadFmtUserTypeStg(picture.memory.storage, &format, &userType), S_OK);
  EXPECT_EQ(userType, "Konferra Package");
  EXPECT_EQ(format, 0) << "the format stays as it was";
  EXPECT_EQ(picture.loadedClass(), CLSID_KonferraPackage) << "the package loads from the picture's streams";

  const CLSID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(OleStdDoConvert(picture.memory.storage, unknown), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(OleStdDoConvert(nullptr, CLSID_KonferraPackage), E_INVALIDARG);
}

TEST(OleUIRegistry, ActivatingAsAnotherKindMakesItsObjectsAsThatKindUntilUndone) {
  PictureInStorage picture;
  // The setting belongs to the class and not to this storage: OleLoad is told nothing of it and
  // still makes a package, while the class written in the storage stays the picture's.
  ASSERT_EQ(OleStdDoTreatAsClass("Konferra Picture", CLSID_KonferraPicture, CLSID_KonferraPackage), S_OK);
  EXPECT_EQ(oleTreatAsClass(CLSID_KonferraPicture), CLSID_KonferraPackage);
  EXPECT_EQ(picture.loadedClass(), CLSID_KonferraPackage);
  CLSID stored;
  ReadClassStg(picture.memory.storage, &stored);
  EXPECT_EQ(stored, CLSID_KonferraPicture) << "the storage itself is not converted";

  // Naming the class as its own replacement takes the setting back. Left out, pictures loaded
  // later in the same run would still come up as packages.
  ASSERT_EQ(OleStdDoTreatAsClass("Konferra Picture", CLSID_KonferraPicture, CLSID_KonferraPicture), S_OK);
  EXPECT_EQ(oleTreatAsClass(CLSID_KonferraPicture), CLSID_KonferraPicture);
  EXPECT_EQ(picture.loadedClass(), CLSID_KonferraPicture);
  const CLSID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(OleStdDoTreatAsClass(nullptr, CLSID_KonferraPicture, unknown), REGDB_E_CLASSNOTREG);
}

TEST(OleUIRegistry, TheIconGoesIntoTheObjectsCache) {
  PictureInStorage picture;
  IOleObject* object = nullptr;
  ASSERT_EQ(OleLoad(picture.memory.storage, IID_IOleObject, nullptr, reinterpret_cast<void**>(&object)), S_OK);
  DWORD aspect = DVASPECT_CONTENT;
  // The object first gets the picture's icon, so that there is an icon drawing to compare with
  // before the cached one is replaced.
  ASSERT_EQ(OleStdSwitchDisplayAspect(object, &aspect, DVASPECT_ICON, "olepicture", TRUE, FALSE, nullptr, nullptr),
            S_OK);
  // Drawn with the same aspect and the same 64 by 64 square as later, so a difference can come
  // only from the icon in the cache.
  QImage before = drawnImage(object, DVASPECT_ICON, RECT{0, 0, 64, 64});
  EXPECT_EQ(OleStdSetIconInCache(object, "olepackage"), S_OK);
  EXPECT_NE(drawnImage(object, DVASPECT_ICON, RECT{0, 0, 64, 64}), before) << "the package's icon is drawn now";
  EXPECT_EQ(OleStdSetIconInCache(object, nullptr), E_INVALIDARG);
  EXPECT_EQ(OleStdSetIconInCache(nullptr, "olepackage"), E_INVALIDARG);
  object->Release();
}

}  // namespace
