// Verifies making an item's object through the real Insert Object dialog
// (a new object of a kind, an embedded copy of a file, a link to it, shown
// as an icon; cancelled; a failure named to the user by its kind, or as
// "unknown"; the one program whose objects are not saved at once), the
// dialog's Help reaching the editor, and the Convert command: cancelled,
// a picture converted to a package, the same kind shown as an icon, and
// a kind activated as another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/twineditor.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/olekinds.h"
#include "platform/ole2/oleui.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/win/winmessage.h"
#include "platform/win/winmsgbox.h"
#include "tests/ole/oletestparts.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/modal.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Tests here run the real commands of an item and answer the modal dialogs they open. A callback
// is handed to whenModal first, then insertObjectCommand or convert is called, and the callback
// picks in the dialog and closes it. The fixture supplies what the commands lean on: the global
// application object with its log, an editor, a picture file and two added object kinds. Results
// are read back from the item and its container, from the class in its storage, from the recorded
// message boxes and from the lines of the log.
constexpr CLSID CLSID_Broken{0x6B6F6E66, 0x7E57, 0x0002, {0x8B, 0x17, 0x2A, 0x51, 0x0E, 0x93, 0x4C, 0x7E}};
constexpr CLSID CLSID_WordArt{0x000212F0, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 400, 300) {}
};

// The editor as the OLE editor is: it hears the dialogs' help message.
class HelpedEditor : public TWinEditor {
 public:
  // The editor is built inside the pane handed to it; at 300 by 200 it fits the pane's 400 by 300.
  explicit HelpedEditor(VWindow* parent) : TWinEditor(parent, 0, 0, 300, 200, "Add comment", 4, false, 0) {}
  // Records the message before passing it on, so the base class still reacts as it would without
  // the recording.
  void userMessage(unsigned message, std::intptr_t value) override {
    heard.push_back({message, value});
    TWinEditor::userMessage(message, value);
  }
  // Message number and value, in order of arrival. The help test expects exactly one entry, so any
  // other user message sent to the editor would fail it.
  std::vector<std::pair<unsigned, std::intptr_t>> heard;
};

// Alt+F and Alt+E bring the focus to the field for the path. The text then goes to whichever
// widget has the focus, and focusWidget() is null when no window of the application is active, so
// callers wait for the dialog's activation first.
void typeFile(QWidget* dialog, const std::string& path) {
  pressKey(dialog, Qt::Key_F, Qt::AltModifier);
  pressKey(dialog, Qt::Key_E, Qt::AltModifier);
  QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(path));
}

class MakingObjects : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but googletest still runs TearDown.
  void SetUp() override {
    gOleApp = &app_;
    // The DOS path does not name the real place: log() reads the file from konferra/tolelog.log
    // under the test user's state directory.
    ASSERT_TRUE(app_.openLog("c:\\tolelog.log"));
    ASSERT_EQ(app_.createRootStorage(), TOleApp::kStarted);
    olekinds_testing::writeAll(picture_, olekinds_testing::pngBytes(12, 8, qRgb(200, 0, 0)));
    addTestKinds();
  }
  void TearDown() override {
    // The items go first, while the log is open and gOleApp is still set, so the level check below
    // also covers whatever their destructors log.
    items_.clear();
    // Every step closes the levels of the log it opened.
    EXPECT_EQ(app_.log().level(), 0);
    app_.closeLog();
    gOleApp = nullptr;
  }
  // A kind whose objects cannot be made, and one that stands for the
  // program whose new objects are not saved at once.
  static void addTestKinds() {
    OleKind broken;
    broken.clsid = CLSID_Broken;
    broken.progId = "Test.Broken";
    broken.fullName = "Broken Drawing";
    broken.shortName = "Drawing";
    // Puts the kind into the Insert Object list, where the failure test picks it by its full name.
    broken.insertable = true;
    broken.make = [](const IID&, void** out) {
      *out = nullptr;
      // The log shows this code as two hex halves, 8000:0002, which the failure tests look for.
      return E_OUTOFMEMORY;
    };
    addOleKind(broken);
    // A copy by value, so the registered note kind keeps its own names. The copy still makes
    // objects as a note does; only its class and names differ, so any difference in saving must
    // come from those.
    OleKind wordArt = *oleKindOf(CLSID_KonferraNote);
    wordArt.clsid = CLSID_WordArt;
    wordArt.progId = "MSWordArt.2";
    wordArt.fullName = "Microsoft WordArt 2.0";
    addOleKind(wordArt);
  }
  TOleObject& newItem() {
    // Held by pointer because tests keep references to items: the vector may move its elements as
    // it grows, but the objects stay where they are until TearDown.
    items_.push_back(std::make_unique<TOleObject>(&editor_, app_.appDocument()));
    return *items_.back();
  }
  std::vector<std::string> log() { return logLines(user_.state() / "konferra" / "tolelog.log"); }
  // Compares whole lines, so leading spaces count: a line logged at a deeper level has to be given
  // with its indentation.
  bool logged(const std::string& line) {
    std::vector<std::string> lines = log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Finds the text anywhere in a line, so indented lines match too. That makes it the stricter
  // choice for showing that something was not logged.
  bool loggedStart(const std::string& start) {
    for (const std::string& line : log())
      if (line.find(start) != std::string::npos) return true;
    return false;
  }
  // The class written in the item's storage, which is what a later load would go by. Without a
  // container or a readable class it gives CLSID_NULL, so a comparison fails instead of crashing.
  static CLSID storedClass(TOleObject& item) {
    CLSID clsid;
    if (!item.container() || failed(ReadClassStg(item.container()->getStorage(), &clsid))) return CLSID_NULL;
    return clsid;
  }
  // The class the live object reports. It parts from storedClass when an object is activated as
  // another kind: the storage says picture, the object says package.
  static CLSID objectClass(TOleObject& item) {
    CLSID clsid;
    if (!item.getOleObject() || failed(item.getOleObject()->GetUserClassID(&clsid))) return CLSID_NULL;
    return clsid;
  }
  // An embedded copy of the picture file, saved as Insert Object saves it.
  TOleObject& pictureItem(DWORD aspect = DVASPECT_CONTENT) {
    TOleObject& item = newItem();
    // CLSID_NULL is passed because the kind is to come from the file, not from the caller.
    EXPECT_TRUE(item.createObject(TOleObject::kCreateFromFile, CLSID_NULL, picture_.c_str(), aspect == DVASPECT_ICON,
                                  aspect == DVASPECT_ICON ? "olepicture" : nullptr));
    // createObject is called directly here, without insertObjectCommand and its saving step, so
    // the save is done by hand. The EXPECT above does not stop the test, hence the check for a
    // container.
    if (item.container()) item.container()->SaveOleObject(item.container()->getStorage(), true, true, true);
    return item;
  }

  // The order of these members matters: picture_ is built from user_ and editor_ takes the address
  // of pane_. Destruction runs in reverse, so the editor goes before its pane and the directories
  // go last.
  UserDirs user_{"olemake"};
  olekinds_testing::RecordingOpener opener_;
  ScriptedMessageBoxes boxes_;
  TOleApp app_;
  Pane pane_;
  HelpedEditor editor_{&pane_};
  fs::path picture_ = user_.path() / "harbour.png";
  std::vector<std::unique_ptr<TOleObject>> items_;
};

TEST_F(MakingObjects, InsertObjectMakesANewObjectACopyOfAFileOrALinkToIt) {
  const std::string file = picture_.string();
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    CLSID stored;
    DWORD aspect;
    // fresh is true only where the user picked a kind; both a copy of a file and a link count as
    // not new.
    bool link, fresh;
    const char* calling;
    // The name the log gives the object. Cases that start from a file expect "unknown", since the
    // dialog yields a path and no class.
    const char* progId;
  };
  const Case cases[] = {
      {"a new note",
       [](QWidget* d) {
         clickListLine(d, "types", "Konferra Note");
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraNote, DVASPECT_CONTENT, false, true, "Calling OleCreate", "Konferra.Note"},
      {"a new note as an icon",
       [](QWidget* d) {
         clickListLine(d, "types", "Konferra Note");
         pressKey(d, Qt::Key_D, Qt::AltModifier);
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraNote, DVASPECT_ICON, false, true, "Calling OleCreate", "Konferra.Note"},
      {"a copy of a picture file",
       [&](QWidget* d) {
         typeFile(d, file);
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraPicture, DVASPECT_CONTENT, false, false, "Calling OleCreateFromFile", "unknown"},
      {"a link to the file",
       [&](QWidget* d) {
         typeFile(d, file);
         // The one difference from the copy above: the same path with Alt+L stores a file link
         // instead of a picture.
         pressKey(d, Qt::Key_L, Qt::AltModifier);
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraFileLink, DVASPECT_CONTENT, true, false, "Calling OleCreateLinkToFile", "unknown"},
  };
  for (const Case& c : cases) {
    whenModal([&](QWidget* d) {
      // Alt shortcuts and the focus work only in an active window, so no key is sent until the
      // dialog is active.
      QApplication::setActiveWindow(d);
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      c.act(d);
    });
    TOleObject& item = newItem();
    // ASSERT rather than EXPECT, because the checks below dereference the container.
    ASSERT_TRUE(item.insertObjectCommand()) << c.name;
    ASSERT_TRUE(item.hasContainer()) << c.name;
    EXPECT_TRUE(item.isLoaded()) << c.name;
    EXPECT_EQ(storedClass(item), c.stored) << c.name << ": saved into its storage at once";
    EXPECT_EQ(item.getAspect(), static_cast<std::int32_t>(c.aspect)) << c.name;
    EXPECT_EQ(item.container()->getAspect(), c.aspect) << c.name;
    EXPECT_EQ(item.isLink(), c.link) << c.name;
    EXPECT_EQ(item.isNewObject(), c.fresh) << c.name;
    EXPECT_TRUE(logged(c.calling)) << c.name;
    EXPECT_TRUE(logged(std::string("TOleObject::insertObjectCommand saving ") + c.progId + " object.")) << c.name;
    EXPECT_TRUE(logged(std::string("TOleObject::insertObjectCommand created ") + c.progId + " object.")) << c.name;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(MakingObjects, WhatCannotBeMadeIsNamedToTheUserAndLeavesNoObject) {
  const std::string missing = (user_.path() / "gone.png").string();
  const std::string advice =
      "Make sure that its server application is properly installed and that it has not been deleted, moved or "
      "renamed.";
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    std::string message;
    // The log splits an HRESULT into its high and low words: 8003:0002 is 0x80030002,
    // STG_E_FILENOTFOUND, while 8000:0002 is what the broken kind's make returns.
    const char* failure;
  };
  const Case cases[] = {
      {"a kind whose object cannot be made",
       [](QWidget* d) {
         clickListLine(d, "types", "Broken Drawing");
         pressKey(d, Qt::Key_Return);
       },
       "Could not create OLE object `Broken Drawing`. " + advice, "OleCreate failed.; HR = 8000:0002"},
      {"a file that is not there",
       [&](QWidget* d) {
         typeFile(d, missing);
         pressKey(d, Qt::Key_Return);
       },
       "Could not create OLE object `unknown`. " + advice, "OleCreateFromFile failed.; HR = 8003:0002"},
      {"a link to a file that is not there",
       [&](QWidget* d) {
         typeFile(d, missing);
         pressKey(d, Qt::Key_L, Qt::AltModifier);
         pressKey(d, Qt::Key_Return);
       },
       "Could not create OLE object `unknown`. " + advice, "OleCreateLinkToFile failed.; HR = 8003:0002"},
      {"cancelled", [](QWidget* d) { clickButton(d, "cancel"); }, "", nullptr},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the count of one below belongs to this case alone.
    boxes_.boxes.clear();
    whenModal([&](QWidget* d) {
      QApplication::setActiveWindow(d);
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      c.act(d);
    });
    TOleObject& item = newItem();
    EXPECT_FALSE(item.insertObjectCommand()) << c.name;
    EXPECT_FALSE(item.hasContainer()) << c.name;
    EXPECT_FALSE(item.isLoaded()) << c.name;
    // Cancelling is no failure, so no box may appear. The continue also keeps the null failure
    // text from reaching logged(), which would build a std::string from it.
    if (c.message.empty()) {
      EXPECT_TRUE(boxes_.boxes.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.boxes[0].text, c.message) << c.name;
    EXPECT_TRUE(logged(c.failure)) << c.name;
  }
  // 0x80040154 is REGDB_E_CLASSNOTREG. This failed lookup is why the messages for files name the
  // object `unknown`.
  EXPECT_TRUE(logged("TOleObject::insertObjectCommand call to OleRegGetUserType failed; HR = 8004:0154"))
      << "a file's class is not known before the object is made";

  TOleObject& item = newItem();
  // The class is a valid one, so the refusal can come only from the 3.
  EXPECT_FALSE(item.createObject(3, CLSID_KonferraNote, nullptr, false, nullptr)) << "no such way to make one";
  EXPECT_FALSE(item.hasContainer());
}

TEST_F(MakingObjects, OneProgramsNewObjectsAreNotSavedAtOnce) {
  whenModal([](QWidget* d) {
    clickListLine(d, "types", "Microsoft WordArt 2.0");
    clickButton(d, "ok");
  });
  TOleObject& item = newItem();
  ASSERT_TRUE(item.insertObjectCommand());
  EXPECT_TRUE(item.hasContainer());
  // Searched without a program name, so a saving line under any name would fail the test. The
  // created line must still be there.
  EXPECT_FALSE(loggedStart("TOleObject::insertObjectCommand saving"));
  EXPECT_TRUE(logged("TOleObject::insertObjectCommand created MSWordArt.2 object."));
}

TEST_F(MakingObjects, TheDialogsHelpReachesTheEditor) {
  whenModal([](QWidget* d) {
    clickButton(d, "help");
    // Help leaves the dialog open, so it has to be cancelled as well, and the command then returns
    // false.
    clickButton(d, "cancel");
  });
  TOleObject& item = newItem();
  EXPECT_FALSE(item.insertObjectCommand());
  ASSERT_EQ(editor_.heard.size(), 1u);
  // RegisterWindowMessage gives the same number for the same string, so the test and the dialog
  // agree without sharing a constant.
  EXPECT_EQ(editor_.heard[0].first, RegisterWindowMessage("OLEUI_MSG_HELP"));
  EXPECT_EQ(editor_.heard[0].second, IDD_INSERTOBJECT);
}

TEST_F(MakingObjects, ConvertChangesTheKindOrTheDisplayAsChosen) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    // Equal in all cases but the last, where the storage keeps the picture class while the object
    // runs as a package.
    CLSID stored, running;
    DWORD aspect;
    // True where the stored kind or the display changes. Activating as another kind alters
    // neither, so the document stays unmodified.
    bool modified;
    const char* step;
  };
  const Case cases[] = {
      {"cancelled", [](QWidget* d) { clickButton(d, "cancel"); }, CLSID_KonferraPicture, CLSID_KonferraPicture,
       DVASPECT_CONTENT, false, nullptr},
      {"converted to a package",
       [](QWidget* d) {
         clickListLine(d, "types", "Konferra Package");
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraPackage, CLSID_KonferraPackage, DVASPECT_CONTENT, true,
       "TOleObject::convert calling OleStdDoConvert"},
      {"its own kind shown as an icon",
       [](QWidget* d) {
         pressKey(d, Qt::Key_D, Qt::AltModifier);
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraPicture, CLSID_KonferraPicture, DVASPECT_ICON, true,
       "TOleObject::convert calling IOleObject::Update"},
      {"activated as a package",
       [](QWidget* d) {
         // The same list line as in the conversion case; Alt+A alone makes it an activation, which
         // leaves the stored class as it was.
         pressKey(d, Qt::Key_A, Qt::AltModifier);
         clickListLine(d, "types", "Konferra Package");
         pressKey(d, Qt::Key_Return);
       },
       CLSID_KonferraPicture, CLSID_KonferraPackage, DVASPECT_CONTENT, false,
       "TOleObject::convert calling OleStdDoTreatAsClass"},
  };
  for (const Case& c : cases) {
    TOleObject& item = pictureItem();
    // Reset after the item is made, so that only what convert does is measured.
    editor_.setModified(false);
    whenModal([&](QWidget* d) {
      QApplication::setActiveWindow(d);
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      c.act(d);
    });
    // Cancelling counts as success here, unlike in insertObjectCommand, which returns false for
    // it.
    EXPECT_TRUE(item.convert()) << c.name;
    EXPECT_EQ(storedClass(item), c.stored) << c.name;
    EXPECT_EQ(objectClass(item), c.running) << c.name;
    EXPECT_EQ(item.getAspect(), static_cast<std::int32_t>(c.aspect)) << c.name;
    EXPECT_EQ(item.container()->getAspect(), c.aspect) << c.name;
    EXPECT_EQ(editor_.isModified(), c.modified) << c.name;
    EXPECT_TRUE(logged("TOleObject::convert calling OleUIConvert")) << c.name;
    if (c.step) {
      EXPECT_TRUE(logged(c.step)) << c.name;
    }
    // Activating as another kind lasts for the run: undone for the next.
    OleStdDoTreatAsClass(nullptr, CLSID_KonferraPicture, CLSID_KonferraPicture);
  }

  EXPECT_TRUE(boxes_.boxes.empty());
  // Only the object activated as another kind was shown: as a package,
  // its file goes to the desktop.
  std::vector<std::string> opened = opener_.opened(1);
  // The count covers all four cases, so it also shows that cancelling, converting and the icon
  // display opened nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "harbour.png");

  TOleObject& none = newItem();
  EXPECT_FALSE(none.convert()) << "no object, no dialog";
}

// A kind the picture may become whose objects cannot be made: the command
// fails quietly and the picture stays a picture.
TEST_F(MakingObjects, AConversionWhoseObjectCannotLoadLeavesTheObjectAsItWas) {
  // Kept by value so that the unwidened kind can be registered again; TearDown does not undo added
  // kinds.
  OleKind picture = *oleKindOf(CLSID_KonferraPicture);
  OleKind widened = picture;
  // Lets the Convert dialog offer the broken kind for a picture, so the failure comes only after
  // the user's choice, when the object is loaded.
  widened.convertsTo.push_back(CLSID_Broken);
  addOleKind(widened);
  TOleObject& item = pictureItem();
  editor_.setModified(false);
  whenModal([](QWidget* d) {
    clickListLine(d, "types", "Broken Drawing");
    clickButton(d, "ok");
  });
  EXPECT_FALSE(item.convert());
  addOleKind(picture);
  // Both are checked because the command must leave the storage and the live object as pictures.
  EXPECT_EQ(storedClass(item), CLSID_KonferraPicture);
  EXPECT_EQ(objectClass(item), CLSID_KonferraPicture);
  EXPECT_FALSE(editor_.isModified());
  EXPECT_TRUE(boxes_.boxes.empty()) << "the event log holds the failure";
  // The three leading spaces are the indentation of a nested log level, and the code is the one
  // the broken kind's make returned.
  EXPECT_TRUE(logged("   TOleContainer::LoadOleObject failed calling OleLoad; HR = 8000:0002"));
}

}  // namespace
