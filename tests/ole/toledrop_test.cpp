// Verifies drops into a comment editor through the toolkit's drag events on
// real widgets: a picture file, another file, two files (one object each,
// in order), a link with Ctrl and Shift, a move made and told as a copy,
// picture data and text (static items), data nobody knows (refused), a
// read-only editor (never a drop target); the effect for every key state
// and offer; the scroll zones at 11 and 12 pixels with their 50 ms wait on
// an injected clock; a drop that goes in at the pointer; and a drop while
// the clipboard holds this program's own copy, which inserts what was
// dropped; what was dropped on the screen at once; an object described as
// an icon, and the log of a drop.
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "ole/toledocument.h"
#include "ole/toleeditor.h"
#include "platform/ole2/oledata.h"
#include "platform/views/drag/vmouseview.h"
#include "tests/ole/oledatatesting.h"
#include "tests/ole/oletestparts.h"

namespace {

using namespace oledata_testing;

// The source offers all three actions in each event, so what a test sees comes from the keys and
// the data and is not narrowed by the source.
constexpr auto kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
constexpr Qt::KeyboardModifiers kLinkKeys = Qt::ControlModifier | Qt::ShiftModifier;

// Sets the pane up as a visible window after the base is ready; the editors are made on it one by
// one.
class Drops : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    pane_.show();
  }
  QUrl url(const char* name) { return QUrl::fromLocalFile(QString::fromStdString(file(name))); }
  // A new editor for each call, so what a drop left behind in one case cannot show up in the next.
  // It is shown at once, since the tests send it real widget events and one reads it from the
  // screen.
  std::unique_ptr<TOleEditor> editor(bool readOnly = false) {
    auto made = std::make_unique<TOleEditor>(&pane_, 0, 0, 300, 200, "Add comment", 4, readOnly, 0);
    made->show();
    return made;
  }
  // A whole drag over the editor's widget: in, one move, and the drop.
  // Whether the drop was taken and the action the source was told.
  std::pair<bool, Qt::DropAction> drag(TOleEditor& target, QMimeData& mime, Qt::KeyboardModifiers keys) {
    // The events go straight to the widget and are handled before sendEvent returns, so no event
    // loop is needed and the result can be read right after.
    QWidget* widget = target.widget();
    QDragEnterEvent enter({40, 20}, kActions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move({41, 21}, kActions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(41, 21), kActions, &mime, Qt::LeftButton, keys);
    // Starts as refused, so that isAccepted() below can only be true if the editor took the drop.
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    // The action is read after the handling, as the editor may change it: a move with Shift comes
    // back as a copy.
    return {drop.isAccepted(), drop.dropAction()};
  }

  Pane pane_;
};

TEST_F(Drops, WhatIsDroppedBecomesObjectsOrItemsAtThePoint) {
  // What is offered and with which keys, against three results: whether the drop was taken, what
  // the source was told, and what the comment then holds. A refused drop must leave the comment
  // empty and tell the source IgnoreAction.
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    Qt::KeyboardModifiers keys;
    bool taken;
    Qt::DropAction told;
    const char* comment;
  } cases[] = {
      {"a picture file", [this](QMimeData& m) { m.setUrls({url("photo.png")}); }, Qt::NoModifier, true, Qt::CopyAction,
       "object Picture"},
      {"a PDF file", [this](QMimeData& m) { m.setUrls({url("report.pdf")}); }, Qt::NoModifier, true, Qt::CopyAction,
       "object Package"},
      {"two files, in order",
       [this](QMimeData& m) {
         // The other way round than the alphabet and than the case of two links, so the order in
         // the comment must come from the list of files.
         m.setUrls({url("report.pdf"), url("photo.png")});
       },
       Qt::NoModifier, true, Qt::CopyAction, "object Package; object Picture"},
      {"a link with Ctrl and Shift", [this](QMimeData& m) { m.setUrls({url("photo.png")}); }, kLinkKeys, true,
       Qt::LinkAction, "link File Link"},
      {"two links",
       [this](QMimeData& m) {
         m.setUrls({url("photo.png"), url("report.pdf")});
       },
       kLinkKeys, true, Qt::LinkAction, "link File Link; link File Link"},
      // The file manager must not delete a file the comment holds only an
      // unsent copy of.
      {"a move with Shift", [this](QMimeData& m) { m.setUrls({url("photo.png")}); }, Qt::ShiftModifier, true,
       Qt::CopyAction, "object Picture"},
      {"picture data",
       [](QMimeData& m) { m.setData("image/png", QByteArray::fromStdString(pngBytes(7, 5, qRgb(0, 0, 255)))); },
       Qt::NoModifier, true, Qt::CopyAction, "picture 7x5"},
      {"text", [](QMimeData& m) { m.setText("dropped words"); }, Qt::ControlModifier, true, Qt::CopyAction,
       "text dropped words"},
      {"text cannot be linked", [](QMimeData& m) { m.setText("dropped words"); }, kLinkKeys, false, Qt::IgnoreAction,
       ""},
      {"data nobody knows", [](QMimeData& m) { m.setData("application/x-unheard-of", "?"); }, Qt::NoModifier, false,
       Qt::IgnoreAction, ""},
  };
  for (const Case& c : cases) {
    auto target = editor();
    QMimeData mime;
    c.fill(mime);
    auto [taken, told] = drag(*target, mime, c.keys);
    EXPECT_EQ(taken, c.taken) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
    EXPECT_EQ(describeComment(*target), c.comment) << c.name;
    // Holds for refused drops as well: the feedback may not stay behind when nothing was inserted.
    EXPECT_FALSE(target->isDropFeedbackShown()) << c.name;
  }
  // No case, not even a refused one, may stop the user with a message box.
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(Drops, AReadOnlyEditorIsNoDropTarget) {
  auto viewer = editor(true);
  // Two things are checked for each editor: the toolkit's flag on the widget and the registration
  // of the document. The writable editor is the counterproof, without which the test would also
  // pass if no editor ever registered.
  EXPECT_FALSE(viewer->widget()->acceptDrops());
  EXPECT_EQ(registeredDropTarget(static_cast<VWindow*>(viewer.get())), nullptr);
  auto writer = editor();
  EXPECT_TRUE(writer->widget()->acceptDrops());
  EXPECT_EQ(registeredDropTarget(static_cast<VWindow*>(writer.get())), writer->document()->dropTarget());
}

TEST_F(Drops, TheKeysAndWhatCanBeMadeGiveTheEffect) {
  auto target = editor();
  TOleDocument* document = target->document();
  // The flags say what can be made of the data, the four effects what comes of it with each key
  // state. Text shows the difference: it can be embedded but not linked, so Ctrl with Shift gives
  // no effect at all, although the flags are not zero.
  struct Offer {
    const char* name;
    std::function<void(QMimeData&)> fill;
    std::uint16_t flags;
    DWORD none, control, shift, both;  // the effect with no key, Ctrl, Shift, both
  } offers[] = {
      {"a file: embedded or linked", [this](QMimeData& m) { m.setUrls({url("photo.png")}); },
       TOleDocument::kCanEmbed | TOleDocument::kCanLink, DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_MOVE,
       DROPEFFECT_LINK},
      {"text: embedded only", [](QMimeData& m) { m.setText("t"); }, TOleDocument::kCanEmbed, DROPEFFECT_COPY,
       DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {"nothing known", [](QMimeData& m) { m.setData("application/x-unheard-of", "?"); }, 0, DROPEFFECT_NONE,
       DROPEFFECT_NONE, DROPEFFECT_NONE, DROPEFFECT_NONE},
  };
  // DragEnter and DragOver take screen coordinates, so the point is converted. It lies in the
  // middle of the editor's height, away from the scroll zones, which would add DROPEFFECT_SCROLL
  // to the effect.
  int x = 100, y = 100;
  vClientToScreen(target.get(), x, y);
  for (const Offer& o : offers) {
    QMimeData mime;
    o.fill(mime);
    IDataObject* data = oleDataObjectOnMime(&mime);
    const std::pair<DWORD, DWORD> keys[] = {
        {0, o.none}, {MK_CONTROL, o.control}, {MK_SHIFT, o.shift}, {MK_CONTROL | MK_SHIFT, o.both}};
    for (auto [state, expected] : keys) {
      // What the source offers is not asked.
      DWORD effect = DROPEFFECT_MOVE;
      document->DragEnter(data, state | MK_LBUTTON, POINTL{x, y}, &effect);
      EXPECT_EQ(effect, expected) << o.name << ", keys " << state;
      EXPECT_EQ(document->dragFlags(), o.flags) << o.name;
      // The data is kept only while a drop is possible. Text with Ctrl and Shift leaves null here,
      // though its flags still say it can be embedded.
      EXPECT_EQ(document->draggedData(), expected ? data : nullptr) << o.name << ", keys " << state;
      EXPECT_EQ(target->isDropFeedbackShown(), expected != DROPEFFECT_NONE) << o.name << ", keys " << state;
      // Set to another value than before, so that DragOver must write the effect itself, in
      // particular for the rows that expect a move, a link or nothing.
      effect = DROPEFFECT_COPY;
      document->DragOver(state, POINTL{x, y}, &effect);
      EXPECT_EQ(effect, expected) << o.name << ", keys " << state << ", over";
      // Ends this drag, so that the next key state starts with a DragEnter of its own.
      document->DragLeave();
      EXPECT_FALSE(target->isDropFeedbackShown());
    }
    data->Release();
  }
}

TEST_F(Drops, Resting11PixelsFromAnEdgeScrollsAfter50Milliseconds) {
  auto target = editor();
  std::string lines;
  // Sixty lines are far more than an editor 200 pixels high can show, so there is something to
  // scroll to.
  for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
  target->insertItems(std::make_unique<VString>(lines));
  // Begins at the first block, so the view has room to move down.
  target->showBlock(0, false);
  TOleDocument* document = target->document();
  // The only time the document knows in this test. It stands still unless the test adds to it,
  // which makes the 49 and 50 ms exact.
  DWORD now = 1000;
  document->setClock([&] { return now; });
  QMimeData mime;
  mime.setText("t");
  IDataObject* data = oleDataObjectOnMime(&mime);
  // Asked from the editor and not taken as 200, since the zone is measured from the edge of the
  // client area.
  const int bottom = target->clientHeight();
  auto at = [&](int y) {
    int x = 50;
    vClientToScreen(target.get(), x, y);
    return POINTL{x, y};
  };
  // Item, offset and line offset joined into one string, so that a scroll within a single item
  // also counts as a change.
  auto top = [&] {
    return std::to_string(target->topPosition().item) + ":" + std::to_string(target->topPosition().offset) + ":" +
           std::to_string(target->topLineOffset());
  };

  // Both sides of each limit: 11 pixels from an edge is still in the zone, 12 is not, and the edge
  // itself belongs to it.
  struct Zone {
    int y;
    int zone;
  } zones[] = {{0, TOleDocument::kTopZone},
               {11, TOleDocument::kTopZone},
               {12, TOleDocument::kNoZone},
               {bottom - 12, TOleDocument::kNoZone},
               {bottom - 11, TOleDocument::kBottomZone},
               {bottom, TOleDocument::kBottomZone}};
  for (const Zone& z : zones) {
    DWORD effect = 0;
    document->DragEnter(data, 0, at(z.y), &effect);
    EXPECT_EQ(document->scrollZone(), z.zone) << "y " << z.y;
    // Inside a zone the scroll flag is added to the copy and does not replace it: the data could
    // still be dropped there.
    EXPECT_EQ(effect, z.zone ? DROPEFFECT_COPY | DROPEFFECT_SCROLL : DROPEFFECT_COPY) << "y " << z.y;
    document->DragLeave();
  }

  DWORD effect = 0;
  // The wait begins on entering at 1000. Nothing moves at 1049, the first line scrolls at 1050,
  // and at 1051 the next one does, without another 50 ms.
  document->DragEnter(data, 0, at(bottom - 5), &effect);
  const std::string start = top();
  now += 49;
  document->DragOver(0, at(bottom - 5), &effect);
  EXPECT_EQ(top(), start) << "49 ms: not yet";
  now += 1;
  document->DragOver(0, at(bottom - 5), &effect);
  const std::string once = top();
  EXPECT_NE(once, start) << "50 ms: one line";
  now += 1;
  document->DragOver(0, at(bottom - 5), &effect);
  EXPECT_NE(top(), once) << "and again at every move in the zone";
  const std::string twice = top();

  // Leaving the zone must forget the wait that has run out. The zone is entered again at 1151, so
  // at 1200 only 49 ms have passed and nothing scrolls.
  document->DragOver(0, at(100), &effect);
  EXPECT_EQ(document->scrollZone(), TOleDocument::kNoZone);
  now += 100;
  document->DragOver(0, at(bottom - 5), &effect);
  now += 49;
  document->DragOver(0, at(bottom - 5), &effect);
  EXPECT_EQ(top(), twice) << "back in the zone, the wait starts again";
  // At 1201 the bottom zone would be due, but the pointer is now in the top zone, whose wait
  // starts only here and ends at 1251.
  now += 1;
  document->DragOver(0, at(5), &effect);
  EXPECT_EQ(top(), twice) << "another zone starts its own wait";
  now += 50;
  document->DragOver(0, at(5), &effect);
  EXPECT_NE(top(), twice) << "the top zone scrolls up";
  document->DragLeave();
  data->Release();
}

TEST_F(Drops, ADropInsertsWhatWasDroppedWhateverTheClipboardHolds) {
  auto source = editor();
  source->insertItems(std::make_unique<VString>("copied words"));
  source->selectAll();
  ASSERT_TRUE(source->copy());
  // The point of the test rests on this: were the clipboard empty, the drops would prove nothing
  // about the program's own copy.
  ASSERT_TRUE(TClipboardArchive::instance().holdsOwnCopy());

  auto target = editor();
  QMimeData text;
  text.setText("dropped words");
  EXPECT_TRUE(drag(*target, text, Qt::NoModifier).first);
  QMimeData files;
  files.setUrls({url("photo.png")});
  EXPECT_TRUE(drag(*target, files, Qt::NoModifier).first);
  // Both drops are there in the order they were made, and the "copied words" of the clipboard are
  // not.
  EXPECT_EQ(describeComment(*target), "text dropped words; object Picture");
}

TEST_F(Drops, ADropGoesInWhereThePointerIs) {
  auto target = editor();
  target->insertItems(std::make_unique<VString>("Some words\r\nand a second line"));
  QMimeData mime;
  mime.setText("[new]");
  QWidget* widget = target->widget();
  // The point lies on the second line, behind "and a". It is given in pixels, so the text expected
  // below also depends on the size of the font.
  QDragEnterEvent enter({48, 24}, kActions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QDropEvent drop(QPointF(48, 24), kActions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  ASSERT_TRUE(drop.isAccepted());
  // The drop splits the text into several items, so the runs are joined before the search. Items
  // that are not text give null and are passed over.
  std::string text;
  for (std::size_t i = 0; i < target->editBlock()->itemCount(); ++i)
    if (VString* run = textRun(target->editBlock()->at(i))) text += run->str();
  const std::size_t inserted = text.find("[new]");
  ASSERT_NE(inserted, std::string::npos);
  EXPECT_EQ(text.substr(0, inserted), "Some words\r\nand a") << "at the point, not at the caret (the end)";
  EXPECT_EQ(text.substr(inserted), "[new] second line");
}

// A file offer whose descriptor asks for the object's icon; with or
// without an icon picture.
class IconOffer final : public TestOffer {
 public:
  // Keeps a reference to the wrapped offer for its whole life, so the caller may release its own
  // at any time.
  IconOffer(IDataObject* files, bool hasIcon) : files_(files), hasIcon_(hasIcon) { files_->AddRef(); }
  ~IconOffer() override { files_->Release(); }
  // Answers the icon picture itself and passes everything else on to the wrapped offer. Of what
  // comes back only the object descriptor is changed, so that it names the icon as the aspect to
  // show.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat == CF_METAFILEPICT && format->dwAspect == DVASPECT_ICON) {
      // The descriptor still asks for an icon in this case, so the reader finds out only here that
      // none comes with it.
      if (!hasIcon_) return DV_E_DVASPECT;
      medium->tymed = TYMED_MFPICT;
      // Goes to the caller with the medium, as GetData requires; the offer keeps no pointer to it.
      medium->data = new OleMetaFilePict;
      return S_OK;
    }
    HRESULT hr = files_->GetData(format, medium);
    if (succeeded(hr) && format->cfFormat == vRegisterClipboardFormat("Object Descriptor"))
      const_cast<OleMemory*>(oleMemoryOf(*medium))->bytes[kObjectDescriptorAspectOffset] = DVASPECT_ICON;
    return hr;
  }
  // Passed on unchanged, so the icon is not announced here: only GetData knows whether there is
  // one.
  HRESULT QueryGetData(FORMATETC* f) override { return files_->QueryGetData(f); }

 private:
  IDataObject* files_;
  bool hasIcon_;
};

TEST_F(Drops, AnObjectDescribedAsAnIconIsShownAsOneWhenAnIconComesWithIt) {
  auto target = editor();
  QMimeData mime;
  mime.setUrls({url("report.pdf")});
  IDataObject* files = oleDataObjectOnMime(&mime);
  // The descriptor asks for an icon both times. With the picture the object is shown as an icon;
  // without it the object must still be made, but with its content.
  for (bool hasIcon : {true, false}) {
    auto* offer = new IconOffer(files, hasIcon);
    TOleObject item(target.get(), offer, false, target->document());
    // Released right after the object is built, so the checks below do not depend on the test
    // holding the offer.
    offer->Release();
    ASSERT_TRUE(item.hasContainer()) << hasIcon;
    EXPECT_EQ(item.getAspect(), static_cast<std::int32_t>(hasIcon ? DVASPECT_ICON : DVASPECT_CONTENT)) << hasIcon;
  }
  files->Release();
}

TEST_F(Drops, EachStepOfADropIsLogged) {
  ASSERT_TRUE(app_.openLog("c:\\tolelog.log"));
  auto target = editor();
  QMimeData mime;
  mime.setUrls({url("photo.png")});
  ASSERT_TRUE(drag(*target, mime, Qt::NoModifier).first);
  // A second drag that is refused and leaves again: it must log its DragEnter and DragLeave but
  // neither a drop nor the making of an object.
  QMimeData nothing;
  nothing.setData("application/x-unheard-of", "?");
  QDragEnterEvent enter({40, 20}, kActions, &nothing, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->widget(), &enter);
  QDragLeaveEvent leave;
  QApplication::sendEvent(target->widget(), &leave);
  // Closed before it is read, so that all lines are in the file.
  app_.closeLog();
  std::vector<std::string> lines = logLines(user_.state() / "konferra" / "tolelog.log");
  std::vector<std::string> steps;
  for (const std::string& line : lines) {
    // Parts of names, each standing for several lines: the first matches DragEnter, DragOver and
    // DragLeave, the last any OleCreate call, so a wrong one would show up in the comparison.
    // Lines about references and the like are left out.
    for (const char* step : {"TOleDocument::Drag", "TOleDocument::Drop", "Calling OleCreate"})
      if (line.find(step) != std::string::npos) steps.push_back(line);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"TOleDocument::DragEnter", "TOleDocument::DragOver", "TOleDocument::Drop",
                                             "   Calling OleCreateFromData", "TOleDocument::DragEnter",
                                             "TOleDocument::DragLeave"}));
}

TEST_F(Drops, TheDropBarShowsWhereTheDropWouldGo) {
  auto target = editor();
  target->insertItems(std::make_unique<VString>("Some words\r\nand a second line"));
  QMimeData mime;
  mime.setUrls({url("photo.png")});
  QDragEnterEvent enter({40, 8}, kActions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->widget(), &enter);
  // A move to another line than the one entered on, so the bar has to be there after following the
  // pointer.
  QDragMoveEvent move({48, 24}, kActions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->widget(), &move);
  ASSERT_TRUE(target->isDropBarShown());
  QImage shot = target->widget()->grab().toImage();
  // Kept for people to look at; nothing is compared with it, and the test does not depend on the
  // saving.
  shot.save(QString::fromStdString((std::filesystem::path(KONFERRA_SHOTS_DIR) / "ole-drop-bar.png").string()));
  QDragLeaveEvent leave;
  QApplication::sendEvent(target->widget(), &leave);
  EXPECT_FALSE(target->isDropBarShown());
}

// The editor shows what was dropped at once, on the screen and not only
// in a fresh rendering: a drop from another program is all that happens
// here, and no later paint would come.
TEST_F(Drops, WhatIsDroppedShowsAtOnceInAnEditorAlreadyOnTheScreen) {
  auto target = editor();
  target->insertItems(std::make_unique<VString>("Files: "));
  // Lets the first paint happen now. After the drop no events are processed on purpose, so the
  // picture must be painted by the drop itself.
  QApplication::processEvents();
  // Counts the pure red pixels of the window as the screen has it. widget->grab() would render the
  // widget anew and so hide a missing paint.
  auto redOnScreen = [&] {
    QImage shown = QGuiApplication::primaryScreen()->grabWindow(target->widget()->winId()).toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) red += shown.pixel(x, y) == qRgb(255, 0, 0);
    return red;
  };
  // With no red before the drop, whatever is counted afterwards comes from the dropped picture.
  ASSERT_EQ(redOnScreen(), 0);
  QMimeData mime;
  mime.setUrls({url("photo.png")});
  ASSERT_TRUE(drag(*target, mime, Qt::NoModifier).first);
  // At least 48 pixels; a lower limit, so a picture drawn larger passes too.
  EXPECT_GE(redOnScreen(), 8 * 6);
}

}  // namespace
