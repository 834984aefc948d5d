// Verifies embedded objects between two workstations on a real store: a
// comment holding a package of a PDF and a picture of a PNG, each made
// from its file into a client site of the run's application document, is
// sent through the topic window, which stores each object in a database
// stream of its own; another process reads the comment, loads each object
// read-only and draws it, the picture in its own colours and the package
// as its icon and name, and opens each through its verb as a private copy
// of its file; deleting the comment takes the streams with it.
// A Note made in the comment editor is active in place inside the frame:
// its menu in the frame's menu bar, its tool bar in the frame's border,
// and Escape gives both back without the frame keeping a pop-up the note
// deleted.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/model/teditblock.h"
#include "editor/twineditor.h"
#include "windows/conversation/cconfviewer.h"
#include "foundation/database/tdbstream.h"
#include "frame/jobs/cbktask.h"
#include "ole/toleapp.h"
#include "ole/tolecontainer.h"
#include "ole/toleobject.h"
#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "tests/ole/objectmaking.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/child.h"
#include "tests/windows/topic/topicwindowfixture.h"
#include "tests/windows/windowshots.h"

namespace {

namespace fs = std::filesystem;
using olekinds_testing::readAll;
using olekinds_testing::RecordingOpener;

constexpr QRgb kPictureColour = qRgb(200, 40, 30);
constexpr QRgb kWhite = qRgb(255, 255, 255);

class ObjectsBetweenWorkstations : public topic_test::TopicWindowTest {
 protected:
  void SetUp() override {
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    TopicWindowTest::SetUp();
    files = frame_test::freshDirectory("olefiles");
  }
  void TearDown() override {
    TopicWindowTest::TearDown();
    gOleApp = nullptr;
    fs::remove_all(files);
  }

  using Make = MakeObject;
  std::unique_ptr<TOleObject> objectMadeBy(TWinEditor* editor, const Make& make) {
    return ::objectMadeBy(editor, app.appDocument(), make);
  }
  std::unique_ptr<TOleObject> objectFromFile(TWinEditor* editor, const fs::path& file) {
    return objectMadeBy(editor, [&file](TOleContainer* site, void** object) {
      return OleCreateFromFile(CLSID_NULL, file.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, site,
                               site->getStorage(), object);
    });
  }
  // The streams the objects of the stored comment name.
  std::vector<TSHandle> streamsOfComment(std::int32_t number) {
    std::unique_ptr<VOrdCollect> read = loaded("Lunch")->getAppends(number, number);
    std::vector<TSHandle> named;
    auto* items = read && read->count() == 1
                      ? dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(0))->part(CAppend::kContent))
                      : nullptr;
    for (std::size_t i = 0; items && i < items->count(); ++i) {
      if (auto* object = dynamic_cast<TOleObject*>(items->at(i))) named.push_back(*object->streamHandle());
    }
    if (read) read->deleteAll();
    return named;
  }
  // A PNG of one colour, 40 x 30, among the test's files.
  fs::path chartFile() {
    const fs::path png = files / "chart.png";
    QImage chart(40, 30, QImage::Format_RGB32);
    chart.fill(kPictureColour);
    EXPECT_TRUE(chart.save(QString::fromStdString(png.string()), "PNG"));
    return png;
  }
  // Sends the comment written in the window and finishes the jobs the
  // send left, as the frame's timer would.
  void sendAndFinish(CMDIView* w) {
    ASSERT_EQ(w->sendUpdate(), 1);
    for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
      frame->taskProgress(job, 100);
      delete job;
    }
  }
  bool streamExists(const TSHandle& handle) { return loaded("Lunch")->openObjectStream(&handle) != nullptr; }
  // Lunch's window in the shown frame, "Agenda: " typed in its comment
  // editor and a Note made after it, loaded.
  void noteAfterAgenda(CMDIView*& w, TOleObject*& note) {
    frame->resize(800, 600);
    frame->show();
    w = open("Lunch");
    ASSERT_TRUE(w);
    w->resize(600, 420);
    type(w, "Agenda: ");
    TWinEditor* editor = w->conversation()->commentEditor();
    std::unique_ptr<TOleObject> item = objectMadeBy(editor, [](TOleContainer* site, void** object) {
      return OleCreate(CLSID_KonferraNote, IID_IOleObject, OLERENDER_DRAW, nullptr, site, site->getStorage(), object);
    });
    note = item.get();
    ASSERT_TRUE(editor->insertItems(std::move(item)));
    ASSERT_TRUE(note->ensureLoaded(false));
  }

  TOleApp app;
  fs::path files;
};

// What the reading workstation finds, told to the test through the pipe.
struct Found {
  int comments = 0;
  int objects = 0;
  int live = 0;
  int readOnly = 0;
  QRgb pictureCentre = 0;
  QRgb pictureOutside = 0;
  int packageColours = 0;
  int pictureWidth = 0, pictureHeight = 0;
  // Verbs run there: the copies handed to the desktop's opener that hold
  // the object's file byte for byte, and those only the user may read.
  int verbsRun = 0;
  int copiesEqual = 0;
  int copiesPrivate = 0;
};

TEST_F(ObjectsBetweenWorkstations, APackageAndAPictureSentHereAreDrawnByAnotherProcessAndGoWithTheComment) {
  const fs::path pdf = files / "report.pdf", png = chartFile();
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";

  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  type(w, "The figures ");
  TWinEditor* editor = w->conversation()->commentEditor();
  ASSERT_TRUE(editor->insertItems(objectFromFile(editor, pdf)));
  ASSERT_TRUE(editor->insertItems(objectFromFile(editor, png)));
  ASSERT_NO_FATAL_FAILURE(sendAndFinish(w));
  const std::int32_t number = loaded("Lunch")->lastAppendNumber();
  const std::vector<TSHandle> streams = streamsOfComment(number);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_FALSE(streams[0].isEqual(&streams[1])) << "one database stream per object";
  for (const TSHandle& h : streams) {
    EXPECT_FALSE(h.isEmpty());
    EXPECT_TRUE(streamExists(h));
  }

  const std::string config = (dir / "QORVCT.CFG").string();
  Child reader([&](int toParent) {
    ScriptedMessageBoxes quiet;
    RecordingOpener opener;
    Found found;
    ServerFunc other(config);
    std::unique_ptr<Conference> lunch =
        other.status() == 0 && other.manager() ? other.manager()->openConfByName(VString("Lunch")) : nullptr;
    std::unique_ptr<VOrdCollect> read = lunch ? lunch->getAppends(number, number) : nullptr;
    found.comments = read ? static_cast<int>(read->count()) : 0;
    auto* items = found.comments == 1
                      ? dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(0))->part(CAppend::kContent))
                      : nullptr;
    for (std::size_t i = 0; items && i < items->count(); ++i) {
      auto* object = dynamic_cast<TOleObject*>(items->at(i));
      if (!object) continue;
      ++found.objects;
      object->setSource(
          nullptr,
          [&](std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
            live = lunch->openObjectStream(handle);
          },
          0);
      VBitMap target(240, 160, false);
      QImage white(240, 160, QImage::Format_RGB32);
      white.fill(kWhite);
      target.setImage(white, 24);
      VPort port(&target);
      bool drawn = object->drawDIB(&port, 10, 10);
      found.live += drawn && object->isLoaded();
      found.readOnly += object->container() && object->container()->isReadOnly();
      int width = 0, height = 0;
      object->displaySize(&port, width, height);
      const QImage& image = *target.image();
      windows_test::save(image, "ole-between-workstations-" + std::to_string(i) + ".png");
      IOleObject* ole = object->getOleObject();
      CLSID kind{};
      if (ole) ole->GetUserClassID(&kind);
      if (kind == CLSID_KonferraPicture) {
        found.pictureWidth = width;
        found.pictureHeight = height;
        found.pictureCentre = image.pixel(10 + width / 2, 10 + height / 2);
        found.pictureOutside = image.pixel(std::min(239, 10 + width + 5), 10 + height / 2);
      } else if (kind == CLSID_KonferraPackage) {
        std::set<QRgb> colours;
        for (int y = 10; y < 10 + height && y < 160; ++y)
          for (int x = 10; x < 10 + width && x < 240; ++x) colours.insert(image.pixel(x, y));
        found.packageColours = static_cast<int>(colours.size());
      }
    }
    // Opening each object there hands the desktop a private copy of its
    // file; the stored comment stays as it was.
    for (std::size_t i = 0; items && i < items->count(); ++i) {
      auto* object = dynamic_cast<TOleObject*>(items->at(i));
      if (object && object->runVerb(OLEIVERB_PRIMARY)) ++found.verbsRun;
    }
    const std::set<std::string> originals = {readAll(pdf), readAll(png)};
    for (const std::string& path : opener.opened(2)) {
      found.copiesEqual += originals.count(readAll(path)) == 1;
      found.copiesPrivate +=
          (fs::status(path).permissions() & fs::perms::all) == (fs::perms::owner_read | fs::perms::owner_write);
    }
    if (read) read->deleteAll();
    Child::tell(toParent, found);
    return 0;
  });
  Found found;
  ASSERT_TRUE(reader.read(found));
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_EQ(found.comments, 1);
  EXPECT_EQ(found.objects, 2);
  EXPECT_EQ(found.live, 2) << "each object loads on the other workstation";
  EXPECT_EQ(found.readOnly, 2) << "a stored comment's objects load read-only";
  EXPECT_GT(found.pictureWidth, 0);
  EXPECT_GT(found.pictureHeight, 0);
  EXPECT_EQ(found.pictureCentre, kPictureColour) << "the picture's own colour where it is drawn";
  EXPECT_EQ(found.pictureOutside, kWhite) << "and nothing beside it";
  EXPECT_GE(found.packageColours, 3) << "the package's icon and name, not a blank";
  EXPECT_EQ(found.verbsRun, 2);
  EXPECT_EQ(found.copiesEqual, 2) << "each object opens as its own file there";
  EXPECT_EQ(found.copiesPrivate, 2);
  EXPECT_EQ(streamsOfComment(number).size(), 2u);

  ASSERT_EQ(loaded("Lunch")->deleteAppends(number, number), 0);
  for (const TSHandle& h : streams) EXPECT_FALSE(streamExists(h)) << "a stream left behind";
}

// The conversation shows the comment just sent with its object as the
// stored item it is: the item keeps its stream and loads from it through
// the viewer, with no placeholder and no message.
TEST_F(ObjectsBetweenWorkstations, TheConversationShowsASentObjectLoadedFromItsStream) {
  const fs::path png = chartFile();
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  type(w, "The figures ");
  TWinEditor* editor = w->conversation()->commentEditor();
  ASSERT_TRUE(editor->insertItems(objectFromFile(editor, png)));
  ScriptedMessageBoxes boxes;
  ASSERT_NO_FATAL_FAILURE(sendAndFinish(w));
  const std::vector<TSHandle> streams = streamsOfComment(loaded("Lunch")->lastAppendNumber());
  ASSERT_EQ(streams.size(), 1u);

  CConfViewer* viewer = w->conversation()->viewer();
  viewer->reload(false);
  ASSERT_GE(viewer->count(), 1);
  const std::int32_t index = viewer->count() - 1;
  std::unique_ptr<TEditBlock> block = viewer->buildBlock(index);
  TOleObject* shown = nullptr;
  for (std::size_t i = 0; i < block->itemCount() && !shown; ++i) shown = dynamic_cast<TOleObject*>(block->at(i));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->streamHandle()->isEqual(&streams[0])) << "the stored item, not a copy without its stream";
  shown->setSource(viewer->editor(), std::bind_front(&CConfViewer::openObjectStream, viewer), index);
  EXPECT_TRUE(shown->ensureLoaded(true)) << "loaded from its stream";
  EXPECT_TRUE(shown->container() && shown->container()->isReadOnly());
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

// The Note made in the comment editor and activated in place inside the
// program's frame: its menu in the frame's menu bar, its tool bar in the
// frame's border, and Escape, or a click into the comment beside it,
// giving both back.
TEST_F(ObjectsBetweenWorkstations, ANoteActiveInPlaceSharesTheFramesMenuBarAndBorderUntilEscape) {
  TApp* before = gApp;
  gApp = frame.get();  // as in the program
  CMDIView* w = nullptr;
  TOleObject* note = nullptr;
  ASSERT_NO_FATAL_FAILURE(noteAfterAgenda(w, note));
  TWinEditor* editor = w->conversation()->commentEditor();
  QTest::qWait(50);

  ASSERT_TRUE(note->activate(false));
  QTest::qWait(50);
  EXPECT_TRUE(note->isInPlaceActive());
  EXPECT_FALSE(app.frameMenuShown()) << "the shared menu is the frame's now";
  QWidget* top = frame->widget();
  QStringList titles;
  for (QMenuBar* bar : top->findChildren<QMenuBar*>())
    for (QAction* action : bar->actions())
      if (bar->isVisible()) titles << action->text();
  EXPECT_TRUE(titles.contains("&Note")) << titles.join(",").toStdString();
  EXPECT_EQ(top->findChildren<QToolButton*>().size() >= 3, true) << "the note's tool bar in the frame's border";
  // The topic windows keep the frame's client area but the tool bar's row.
  EXPECT_EQ(frame->client()->width(), frame->clientWidth());
  EXPECT_GT(frame->client()->height(), frame->clientHeight() / 2) << "the comment stays in sight";
  QTextEdit* edit = top->findChild<QTextEdit*>();
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "Budget");
  ASSERT_TRUE(windows_test::save(windows_test::shot(*frame), "note-inplace-frame.png"));

  QTest::keyClick(edit, Qt::Key_Escape);
  for (int i = 0; i < 100 && note->isInPlaceActive(); ++i) QTest::qWait(10);
  EXPECT_FALSE(note->isInPlaceActive()) << "Escape ends the editing";
  EXPECT_TRUE(app.frameMenuShown()) << "the frame's own menu bar back";
  ASSERT_TRUE(windows_test::save(windows_test::shot(*frame), "note-after-escape.png"));
  // What was typed is in the object's storage, where sending copies it from.
  std::string html;
  ASSERT_TRUE(note->container());
  EXPECT_TRUE(readOleStream(note->container()->getStorage(), "Contents", &html));
  EXPECT_NE(html.find("Budget"), std::string::npos) << html;

  // Editing again, until a click into the text before the note.
  ASSERT_TRUE(editor->selectObject(note));
  ASSERT_TRUE(note->activate(false));
  QTest::qWait(50);
  ASSERT_TRUE(note->isInPlaceActive());
  EXPECT_FALSE(app.frameMenuShown());
  QWidget* viewport = static_cast<QAbstractScrollArea*>(editor->widget())->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  for (int i = 0; i < 100 && note->isInPlaceActive(); ++i) QTest::qWait(10);
  EXPECT_FALSE(note->isInPlaceActive()) << "a click outside ends the editing";
  EXPECT_TRUE(app.frameMenuShown());
  gApp = before;
}

// A click into the note while the conversation above it is the current
// editor makes the comment editor current again and the note the object
// that has the keys.
TEST_F(ObjectsBetweenWorkstations, AClickIntoANoteOfAnEditorNotCurrentMakesThatEditorCurrent) {
  TApp* before = gApp;
  gApp = frame.get();
  CMDIView* w = nullptr;
  TOleObject* note = nullptr;
  ASSERT_NO_FATAL_FAILURE(noteAfterAgenda(w, note));
  TWinEditor* editor = w->conversation()->commentEditor();
  ASSERT_TRUE(editor->selectObject(note));
  editor->setFocus();
  QTest::qWait(20);
  ASSERT_TRUE(note->activate(false));
  QTest::qWait(50);
  ASSERT_TRUE(note->isInPlaceActive());
  QTextEdit* edit = frame->widget()->findChild<QTextEdit*>();
  ASSERT_NE(edit, nullptr);

  TWinEditor* viewer = w->conversation()->viewer()->editor();
  viewer->setFocus();
  QTest::qWait(50);
  ASSERT_EQ(gApp->currentEditor(), static_cast<void*>(static_cast<VObject*>(viewer)));
  // What the program's editors do when the frame lets the old one go.
  editor->deactivate();
  EXPECT_NE(VNotifier::instance().activeObject(), note) << "the conversation has the keys";
  EXPECT_TRUE(note->isInPlaceActive()) << "the note stays open in its comment";
  EXPECT_TRUE(app.frameMenuShown()) << "but its menu leaves the frame";

  QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
  QTest::qWait(50);
  EXPECT_EQ(gApp->currentEditor(), static_cast<void*>(static_cast<VObject*>(editor)));
  EXPECT_EQ(VNotifier::instance().activeObject(), note);
  EXPECT_FALSE(app.frameMenuShown()) << "the note's menu in the frame again";
  QTest::keyClick(edit, Qt::Key_Escape);
  for (int i = 0; i < 100 && note->isInPlaceActive(); ++i) QTest::qWait(10);
  gApp = before;
}

}  // namespace
