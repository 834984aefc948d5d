// Verifies the roads of objects in comments in the real program, by key
// and mouse: a Note inserted through Insert Object and edited in place
// (its menu and tool bar in the frame, the frame's shortcuts leaving its
// keys alone), ended by a click beside it and sent; the Paste Special
// and Convert dialogs; and files, a picture and text dragged in from
// another program.
#include <QImage>
#include <QTextDocumentFragment>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/database/tdbstream.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toleobject.h"
#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/olekinds.h"
#include "tests/konferra/desktop/desktoptest.h"
#include "tests/support/commentitems.h"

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

  // The items of each comment of the topic as the store holds them
  // ("text:Seen: ;picture:24x16;").
  std::vector<std::string> storedItems(const std::string& topic) {
    std::vector<std::string> out;
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    std::unique_ptr<Conference> conference =
        server.status() == 0 ? server.manager()->openConfByName(VString(topic)) : nullptr;
    std::unique_ptr<VOrdCollect> read =
        conference ? conference->getAppends(conference->firstAppendNumber(), conference->lastAppendNumber()) : nullptr;
    for (std::size_t i = 0; read && i < read->count(); ++i) {
      auto* items = dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(i))->part(CAppend::kContent));
      std::string line;
      for (std::size_t k = 0; items && k < items->count(); ++k) line += describeItem(items->at(k));
      out.push_back(line);
    }
    if (read) read->deleteAll();
    return out;
  }

  // Another program of the workstation's user, its window at that point
  // of the screen, dragging what `what` names: "--files" and paths,
  // "--png" and a path, "--text" and the text. Its window's id is told.
  std::unique_ptr<desktop::Helper> dragSource(Workstation& w, int x, int y, const std::vector<std::string>& what,
                                              const std::string& tag) {
    std::vector<std::string> argv = {KONFERRA_DRAG_SOURCE, std::to_string(x), std::to_string(y)};
    argv.insert(argv.end(), what.begin(), what.end());
    std::vector<std::string> env = w.ownEnvironment();
    env.push_back("QT_QPA_PLATFORM=xcb");
    sourceLog_ = top_ / ("dragsource-" + tag + ".log");
    return std::make_unique<desktop::Helper>(argv, env, w.account(), w.home(), sourceLog_, true);
  }
  // What the source was told of its drags, one line each ("dropped copy").
  std::string sourceSaid() const {
    std::ifstream in(sourceLog_);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The left button pressed on the middle of the source's window, moved in
  // steps to that point of the window and let go there; `keys` (xdotool's
  // "ctrl+shift", or empty) held over the last steps and the drop.
  bool drag(Workstation& w, const desktop::Helper& source, const std::string& window, int x, int y,
            const std::string& keys = "") {
    if (source.told().rfind("window ", 0) != 0) return false;
    std::optional<desktop::Geometry> from = w.geometry(source.told().substr(7)), to = w.geometry(window);
    if (!from || !to) return false;
    const int sx = from->x + from->width / 2, sy = from->y + from->height / 2;
    const int tx = to->x + x, ty = to->y + y;
    std::vector<std::string> args = {"mousemove", std::to_string(sx), std::to_string(sy), "mousedown", "1", "sleep",
                                     "0.2"};
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      if (i == kSteps - 2 && !keys.empty()) args.insert(args.end(), {"keydown", keys});
      args.insert(args.end(), {"mousemove", std::to_string(sx + (tx - sx) * i / kSteps),
                               std::to_string(sy + (ty - sy) * i / kSteps), "sleep", "0.15"});
    }
    args.insert(args.end(), {"mousemove", std::to_string(tx + 1), std::to_string(ty), "sleep", "0.3", "mouseup", "1",
                             "sleep", "0.3"});
    if (!keys.empty()) args.insert(args.end(), {"keyup", keys});
    return x_->xdotool(args, 20000).status == 0;
  }
  // One drag from a new source onto the end of the comment's first line,
  // pictured: what the source was told.
  std::string dropFrom(Workstation& w, const std::string& frame, const std::vector<std::string>& what,
                       const std::string& keys, const std::string& tag) {
    std::unique_ptr<desktop::Helper> source = dragSource(w, 820, 300, what, tag);
    EXPECT_TRUE(drag(w, *source, frame, 600, 452, keys)) << source->told() << sourceSaid();
    EXPECT_TRUE(desktop::waitUntil([&] { return !sourceSaid().empty(); }, 10000));
    w.shot("dropped-" + tag);
    return sourceSaid();
  }
  // A picture file of one colour, readable by the workstations.
  static void pictureFile(const fs::path& path, int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    fs::permissions(path, fs::perms::others_read, fs::perm_options::add);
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

  fs::path sourceLog_;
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

// A word of the comment selected with Ctrl+Shift+Left, copied with Ctrl+C
// and pasted through Edit, Paste Special in the form chosen in its list;
// then a Note inserted, ended with Escape, selected by a click and its
// Convert dialog opened from the object's item of the Edit menu and
// cancelled. The comment is sent with the word twice and the note.
TEST_F(ObjectsTest, PasteSpecialPastesTheCopiedWordAndConvertIsCancelled) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(frame = writeInGeneral(*alice, "Lunch"));
  ASSERT_TRUE(alice->keys(frame, {"ctrl+shift+Left", "ctrl+c", "End", "space", "alt+e", "s"}));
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

// Files dragged in from a file manager of the user's: a picture (a Picture
// object), a PDF with Shift held (a Package, the source told a copy, so
// that it never deletes the file) and the picture again with Ctrl and
// Shift (a link to the file). Each goes in at the pointer, at the end of
// the line, and shows there at once; the comment is sent and read back as
// another workstation reads it.
TEST_F(ObjectsTest, FilesDraggedInFromAnotherProgramBecomeObjectsOfTheComment) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(frame = writeInGeneral(*alice, "Files: "));
  const fs::path png = alice->home() / "photo.png", pdf = alice->home() / "report.pdf";
  ASSERT_NO_FATAL_FAILURE(pictureFile(png, 40, 30, qRgb(0, 128, 0)));
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n1 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
  fs::permissions(pdf, fs::perms::others_read, fs::perm_options::add);
  const int green = pixelsOf(*alice, frame, 0x008000);

  struct Drag {
    const char* name;
    fs::path file;
    const char* keys;
    const char* told;
  } drags[] = {
      {"picture", png, "", "dropped copy\n"},
      {"pdf-moved", pdf, "shift", "dropped copy\n"},
      {"picture-linked", png, "ctrl+shift", "dropped link\n"},
  };
  for (const Drag& d : drags) EXPECT_EQ(dropFrom(*alice, frame, {"--files", d.file.string()}, d.keys, d.name), d.told);
  // The picture and its link show the picture's green, each at once.
  EXPECT_GE(pixelsOf(*alice, frame, 0x008000), green + 2 * 40 * 30);
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent"));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(comments("General"), (std::vector<std::string>{"Alice: Files: "}));
  EXPECT_EQ(storedObjects("General"), (std::vector<std::string>{"Picture", "Package", "File Link"}));
}

// What a browser drags: a picture's bytes (image/png) become a picture of
// the comment, and a piece of text becomes its text; neither is an object.
TEST_F(ObjectsTest, APictureAndTextDraggedInFromABrowserBecomeAPictureAndText) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(frame = writeInGeneral(*alice, "Seen: "));
  const fs::path png = top_ / "logo.png";
  ASSERT_NO_FATAL_FAILURE(pictureFile(png, 24, 16, qRgb(0, 0, 128)));
  const int blue = pixelsOf(*alice, frame, 0x000080);

  EXPECT_EQ(dropFrom(*alice, frame, {"--png", png.string()}, "", "png"), "dropped copy\n");
  EXPECT_EQ(dropFrom(*alice, frame, {"--text", " lunch at one"}, "", "text"), "dropped copy\n");
  EXPECT_GE(pixelsOf(*alice, frame, 0x000080), blue + 24 * 16);
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent"));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(storedItems("General"), (std::vector<std::string>{"text:Seen: ;picture:24x16;text: lunch at one;"}));
  EXPECT_EQ(storedObjects("General"), (std::vector<std::string>{}));
}

}  // namespace
