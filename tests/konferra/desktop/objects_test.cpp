// Verifies the roads of objects in comments in the real program, by key
// and mouse: a Note inserted through Insert Object and edited in place
// (its menu and tool bar in the frame, the frame's shortcuts leaving its
// keys alone), ended by a click beside it and sent; and the Paste Special
// and Convert dialogs.
#include <QImage>
#include <QTextDocumentFragment>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toleobject.h"
#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/olekinds.h"
#include "tests/konferra/desktop/desktoptest.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;
namespace fs = std::filesystem;

class ObjectsTest : public DesktopTest {
 protected:
  // The objects of the topic's comments as the store holds them, each
  // loaded here as another workstation loads it: its kind's short name,
  // and for a note its text and whether any of it is bold
  // ("Note: Agenda items, bold").
  std::vector<std::string> storedObjects(const std::string& topic) {
    std::vector<std::string> out;
    TOleApp app;
    gOleApp = &app;
    EXPECT_EQ(app.createRootStorage(), TOleApp::kStarted);
    {
      ScriptedMessageBoxes quiet;
      ServerFunc server(config());
      std::unique_ptr<Conference> conference =
          server.status() == 0 ? server.manager()->openConfByName(VString(topic)) : nullptr;
      std::unique_ptr<VOrdCollect> read =
          conference ? conference->getAppends(conference->firstAppendNumber(), conference->lastAppendNumber())
                     : nullptr;
      for (std::size_t i = 0; read && i < read->count(); ++i) {
        auto* items = dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(i))->part(CAppend::kContent));
        for (std::size_t k = 0; items && k < items->count(); ++k) {
          auto* object = dynamic_cast<TOleObject*>(items->at(k));
          if (!object) continue;
          object->setSource(
              nullptr,
              [&](std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
                live = conference->openObjectStream(handle);
              },
              0);
          std::string found = "(not loaded)";
          IOleObject* ole = object->ensureLoaded(true) ? object->getOleObject() : nullptr;
          CLSID kind{};
          if (ole && ole->GetUserClassID(&kind) == S_OK) {
            const OleKind* known = oleKindOf(kind);
            found = known ? known->shortName : "(unknown)";
          }
          std::string html;
          if (kind == CLSID_KonferraNote && object->container() &&
              readOleStream(object->container()->getStorage(), "Contents", &html)) {
            found += ": " + QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText().toStdString();
            if (html.find("font-weight:700") != std::string::npos) found += ", bold";
          }
          out.push_back(found);
        }
      }
      if (read) read->deleteAll();
    }
    gOleApp = nullptr;
    return out;
  }

  // The comment pane opened in General, filling the frame, with the text
  // typed there.
  std::string writeInGeneral(Workstation& alice, const std::string& text) {
    openGeneral(alice);
    std::string frame = alice.window(kFrameTitle);
    EXPECT_TRUE(alice.keys(frame, {"F6", "alt+c"}));
    EXPECT_TRUE(alice.type(frame, text));
    return frame;
  }
};

// Edit, Insert Object by its mnemonic; the Note kind chosen in the list by
// keys: the note is active in place with its menu and tool bar; what is
// typed goes into it, Ctrl+B, Ctrl+C and Ctrl+V work on its text and never
// reach the frame; a click beside it ends the editing, Ctrl+D sends.
TEST_F(ObjectsTest, ANoteInsertedByKeysIsEditedInPlaceAndSentWithTheComment) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(frame = writeInGeneral(*alice, "Agenda: "));
  alice->shot("typed");
  ASSERT_TRUE(alice->keys(frame, {"alt+e", "i"}));
  std::string dialog = alice->window("^Insert Object$");
  ASSERT_FALSE(dialog.empty()) << alice->shown() << "\n" << alice->said();
  alice->shot("insert-object");
  ASSERT_TRUE(alice->keys(dialog, {"Home"}));
  alice->shot("insert-object-note");
  ASSERT_TRUE(alice->keys(dialog, {"Return"}));
  ASSERT_TRUE(alice->windowClosed(dialog));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
  alice->shot("note-active");
  ASSERT_TRUE(alice->type(frame, "items"));
  // The word copied and pasted after itself; then bold on for what follows.
  // Alt+E finds no Edit menu while the note is active (the note's menu
  // takes the object's place) and types nothing into the note.
  ASSERT_TRUE(alice->keys(frame, {"ctrl+shift+Left", "ctrl+c", "End", "space", "ctrl+v", "ctrl+b", "alt+e"}));
  ASSERT_TRUE(alice->type(frame, " now"));
  alice->shot("note-edited");
  EXPECT_TRUE(alice->running()) << alice->said();

  // A click into the comment's text beside the note ends the editing; a
  // click on the note selects it, and Edit shows its object item.
  ASSERT_TRUE(alice->click(frame, 600, 600));
  alice->shot("note-ended");
  ASSERT_TRUE(alice->click(frame, 150, 480));
  ASSERT_TRUE(alice->keys(frame, {"alt+e"}));
  alice->shot("edit-menu");
  ASSERT_TRUE(alice->keys(frame, {"o"}));
  alice->shot("object-menu");
  ASSERT_TRUE(alice->keys(frame, {"Escape", "Escape"}));
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent"));
  EXPECT_TRUE(alice->running()) << alice->said();
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(comments("General"), (std::vector<std::string>{"Alice: Agenda: "}));
  EXPECT_EQ(storedObjects("General"), (std::vector<std::string>{"Note: items items now, bold"}));
}

// A word of the comment copied with Ctrl+C and pasted through Edit, Paste
// Special in the form chosen in its list; then a Note inserted, ended with
// Escape, selected by a click and its Convert dialog opened from the
// object's item of the Edit menu and cancelled. The comment is sent with
// the word twice and the note.
TEST_F(ObjectsTest, PasteSpecialPastesTheCopiedWordAndConvertIsCancelled) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(frame = writeInGeneral(*alice, "Lunch"));
  ASSERT_TRUE(alice->keys(frame, {"shift+Left", "shift+Left", "shift+Left", "shift+Left", "shift+Left", "ctrl+c", "End",
                                  "space", "alt+e", "s"}));
  std::string dialog = alice->window("^Paste Special$");
  ASSERT_FALSE(dialog.empty()) << alice->shown() << "\n" << alice->said();
  alice->shot("paste-special");
  ASSERT_TRUE(alice->keys(dialog, {"End"}));
  alice->shot("paste-special-chosen");
  ASSERT_TRUE(alice->keys(dialog, {"Return"}));
  ASSERT_TRUE(alice->windowClosed(dialog));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
  alice->shot("pasted");

  ASSERT_TRUE(alice->keys(frame, {"alt+e", "i"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Insert Object$", {"Home", "Return"}));
  ASSERT_TRUE(alice->type(frame, "Soup"));
  ASSERT_TRUE(alice->keys(frame, {"Escape"}));
  ASSERT_TRUE(alice->click(frame, 150, 480));
  ASSERT_TRUE(alice->keys(frame, {"alt+e", "o", "c"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Convert$", {"Escape"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent"));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(comments("General"), (std::vector<std::string>{"Alice: Lunch Lunch"}));
  EXPECT_EQ(storedObjects("General"), (std::vector<std::string>{"Note: Soup"}));
}

}  // namespace
