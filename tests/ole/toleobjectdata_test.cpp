// Verifies the items made from data that holds no object and the plain
// paste: text cut into runs of at most 1024 bytes (never inside a character
// or between CR and LF), pictures up to 64000 bytes taken and the next size
// refused (as device-independent bitmaps and as bitmaps), metafile pictures
// sized from their frame on a 96-dpi screen and drawn from their SVG, the
// messages of a failed paste and of short memory, a paste over each kind
// of thing the clipboard may hold, and several files pasted as one object
// each.
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "editor/twineditor.h"
#include "ole/toledocument.h"
#include "platform/ole2/oledata.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/vport.h"
#include "tests/ole/oledatatesting.h"
#include "tests/support/modal.h"

namespace {

using namespace oledata_testing;

// A data object that offers one format in one block.
class BlockOffer final : public TestOffer {
 public:
  BlockOffer(CLIPFORMAT format, std::vector<std::uint8_t> bytes) : format_(format), bytes_(std::move(bytes)) {}
  // Builds a fresh medium from bytes_ on each call, so one offer can be pasted from again; the
  // failed-paste test relies on this when it uses the same text offer after the memory probe is
  // lifted. The caller releases the medium.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    *medium = oleMemoryMedium(bytes_);
    return S_OK;
  }
  // Compares the format and the aspect; the medium type and index asked for are ignored. GetData
  // asks here first, so the two methods cannot disagree on what is offered.
  HRESULT QueryGetData(FORMATETC* format) override {
    return format->cfFormat == format_ && format->dwAspect == DVASPECT_CONTENT ? S_OK : DV_E_FORMATETC;
  }

 private:
  CLIPFORMAT format_;
  std::vector<std::uint8_t> bytes_;
};

// A 24-bit DIB of the size, white, with `extra` bytes after its bits.
std::vector<std::uint8_t> dib(int width, int height, std::size_t extra = 0) {
  std::vector<std::uint8_t> block = vDibInfoHeader(width, height, 24);
  // resize fills just the bytes it adds, so the header stays as built and the bits become 0xFF,
  // which is white. The padded row length is used because DIB rows end on a four-byte boundary.
  block.resize(block.size() + vDibRowBytes(width, 24) * static_cast<std::size_t>(height) + extra, 0xFF);
  return block;
}

// Copies by iterator over the view's length, so a NUL inside the text is kept and reaches the code
// under test.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

class StaticItems : public DataTest {
 protected:
  // The items are held by pointer, so a reference returned here stays valid when a later call
  // makes the vector grow. They are declared after editor_ and therefore destroyed before the
  // editor they point to.
  TOleObject& item() {
    items_.push_back(std::make_unique<TOleObject>(&editor_, app_.appDocument()));
    return *items_.back();
  }
  // The pieces' lengths of a text made into items.
  std::vector<std::size_t> pieces(std::string_view text, std::vector<std::string>* texts = nullptr) {
    STGMEDIUM medium = oleMemoryMedium(bytes(text));
    std::unique_ptr<VObject> made = item().makeStaticItem(CF_TEXT, medium);
    // The medium is released before the runs are read, so the items made must hold their own copy
    // of the text.
    ReleaseStgMedium(&medium);
    std::vector<std::size_t> lengths;
    // The cast gives null both when no item was made and when the item is no list; either way the
    // caller sees an empty vector, which the bad UTF-8 check counts on.
    auto* list = dynamic_cast<VOrdCollect*>(made.get());
    if (!list) return lengths;
    for (VObject* run : *list) {
      lengths.push_back(textRun(run)->length());
      if (texts) texts->push_back(textRun(run)->str());
    }
    // Frees the runs explicitly while the list still exists; their text and lengths have been
    // copied out by now.
    list->deleteAll();
    return lengths;
  }

  Pane pane_;
  TWinEditor editor_{&pane_, 0, 0, 300, 200, "Add comment", 4, false, 0};
  std::vector<std::unique_ptr<TOleObject>> items_;
};

TEST_F(StaticItems, TextIsCutIntoRunsOfAtMost1024Bytes) {
  const std::string e = "\xC3\xA9";  // two bytes, one character
  struct Case {
    const char* name;
    std::string text;
    // The lengths expected, in bytes. With 1023 letters, CR LF and 100 more, a cut at 1024 would
    // part CR from LF, so the first run stops at 1023 and the second has 2 + 100 = 102. With 1022
    // letters and a three-byte character, the cut would fall inside it, giving 1022 and 3 + 1 = 4.
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"2500 bytes", std::string(2500, 'a'), {1024, 1024, 452}},
      {"exactly 1024", std::string(1024, 'a'), {1024}},
      {"CR LF at the cut goes on together", std::string(1023, 'a') + "\r\n" + std::string(100, 'b'), {1023, 102}},
      {"a character at the cut goes on whole", std::string(1023, 'a') + e + std::string(10, 'b'), {1023, 12}},
      {"a three-byte character one short of the cut", std::string(1022, 'a') + "\xE2\x82\xAC" + "b", {1022, 4}},
      {"the text ends at its NUL", std::string("abc\0def", 7), {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.text), c.lengths) << c.name;

  std::vector<std::string> texts;
  pieces(std::string(1023, 'a') + "\r\nnext", &texts);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "\r\nnext");
  // pieces appends to the vector it is given, so the runs of the previous text have to go first.
  texts.clear();
  pieces("one\ntwo\r\nthree", &texts);
  EXPECT_EQ(texts, std::vector<std::string>{"one\r\ntwo\r\nthree"}) << "another program's line ends become CR LF";
  // The byte 0xFF cannot occur in UTF-8. One such byte rejects the whole text; the good words
  // around it are not kept.
  EXPECT_TRUE(pieces("bad \xFF bytes").empty()) << "text that is no UTF-8 makes no item";
}

TEST_F(StaticItems, PicturesUpTo64000BytesAreTakenAndTheNextSizeRefused) {
  // Guards the numbers the cases rest on: 520 pixels of 3 bytes make a row of 1560, which needs no
  // padding, 41 rows make 63960, and the header adds 40, so 64000 exactly.
  ASSERT_EQ(dib(520, 41).size(), 64000u);
  struct Case {
    const char* name;
    CLIPFORMAT format;
    // The offer may be built on the caller's QMimeData, so that object has to live until the offer
    // is released; the loop declares it first and releases the offer at the end of the round.
    std::function<IDataObject*(QMimeData&)> data;
    bool taken;
  } cases[] = {
      {"a DIB of 64000 bytes", CF_DIB, [](QMimeData&) { return new BlockOffer(CF_DIB, dib(520, 41)); }, true},
      {"a DIB of 64001 bytes", CF_DIB, [](QMimeData&) { return new BlockOffer(CF_DIB, dib(520, 41, 1)); }, false},
      {"a bitmap whose DIB has 64000 bytes", CF_BITMAP,
       [](QMimeData& m) {
         m.setImageData(QImage(520, 41, QImage::Format_RGB32));
         return oleDataObjectOnMime(&m);
       },
       true},
      {"a bitmap one pixel wider", CF_BITMAP,
       [](QMimeData& m) {
         // One pixel more makes a row of 1563 bytes, padded to 1564; 41 rows and the header come
         // to 64164, the smallest step over the limit that widening this picture can give.
         m.setImageData(QImage(521, 41, QImage::Format_RGB32));
         return oleDataObjectOnMime(&m);
       },
       false},
  };
  for (const Case& c : cases) {
    boxes_.boxes.clear();
    QMimeData mime;
    IDataObject* data = c.data(mime);
    TOleObject& target = item();
    EXPECT_EQ(target.pasteFromData(c.format, data, false, false, nullptr), c.taken) << c.name;
    // The paste leaves its result in the target, and this call hands it over to the test. A
    // refused paste must leave nothing to take.
    std::unique_ptr<VObject> taken = target.takeStaticItems();
    EXPECT_EQ(taken != nullptr, c.taken) << c.name;
    if (c.taken) {
      auto* picture = dynamic_cast<TBitMap*>(taken.get());
      ASSERT_NE(picture, nullptr) << c.name;
      EXPECT_EQ(picture->dibSize(), 64000u) << c.name;
    }
    // The boxes are cleared at the top of each round, so this counts the message of this case
    // alone: one for a refusal, none for a picture taken.
    EXPECT_EQ(shown(kTooLarge), c.taken ? 0 : 1) << c.name;
    EXPECT_FALSE(target.hasContainer()) << c.name;
    data->Release();
  }
}

TEST_F(StaticItems, AMetafilePictureIsSizedFromItsFrameAndDrawnFromItsSvg) {
  // The expected sizes hold at 96 dpi only. Extents are in hundredths of a millimetre, so 2540 is
  // one inch and gives 96 pixels, and 1270 gives 48. The other frames, whose extents are absent or
  // do not count, give 64 by 64.
  ASSERT_EQ(VPort::screenCaps().logPixelsX, 96);
  ASSERT_EQ(VPort::screenCaps().logPixelsY, 96);
  // Red on the left half, nothing on the right.
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 1'><rect width='1' height='1' fill='red'/></svg>";
  struct Case {
    const char* name;
    VMetaFilePict frame;
    int width, height;
  } cases[] = {
      {"anisotropic, 2540 by 1270", {MM_ANISOTROPIC, 2540, 1270}, 96, 48},
      {"isotropic without an extent", {MM_ISOTROPIC, 0, 0}, 64, 64},
      {"the text mode", {MM_TEXT, 0, 0}, 64, 64},
      {"the text mode whatever the extents", {MM_TEXT, 2540, 1270}, 64, 64},
  };
  for (const Case& c : cases) {
    STGMEDIUM medium;
    medium.tymed = TYMED_MFPICT;
    // The frame and its SVG go to the medium as one heap block; the test keeps no pointer to it
    // and ends its use with ReleaseStgMedium.
    medium.data = new OleMetaFilePict{c.frame, svg};
    std::unique_ptr<VObject> made = item().makeStaticItem(CF_METAFILEPICT, medium);
    ReleaseStgMedium(&medium);
    auto* picture = dynamic_cast<TBitMap*>(made.get());
    ASSERT_NE(picture, nullptr) << c.name;
    EXPECT_EQ(describeItem(picture), "picture " + std::to_string(c.width) + "x" + std::to_string(c.height)) << c.name;
    const QImage* pixels = picture->image();
    ASSERT_NE(pixels, nullptr);
    // The points lie at a quarter and three quarters of the width, halfway down. In the square 64
    // by 64 cases they are (16,32) and (48,32), which hit the right halves whether the 2 by 1
    // drawing is stretched or centred.
    EXPECT_EQ(pixels->pixel(c.width / 4, c.height / 2) & 0xFFFFFF, 0xFF0000u) << c.name << ": the drawing";
    EXPECT_EQ(pixels->pixel(c.width * 3 / 4, c.height / 2) & 0xFFFFFF, 0xFFFFFFu) << c.name << ": cleared first";
  }
}

TEST_F(StaticItems, AFailedPasteSaysSoOnce) {
  QMimeData empty;
  IDataObject* nothing = oleDataObjectOnMime(&empty);
  EXPECT_FALSE(item().pasteFromData(CF_TEXT, nothing, false, false, nullptr));
  // The boxes are not cleared between the first two failures, so the count goes from 1 to 2, one
  // message for each.
  EXPECT_EQ(shown(kNoPaste), 1) << "no data";
  nothing->Release();

  BlockOffer* bad = new BlockOffer(CF_TEXT, bytes("no \xFF UTF-8"));
  EXPECT_FALSE(item().pasteFromData(CF_TEXT, bad, false, false, nullptr));
  EXPECT_EQ(shown(kNoPaste), 2) << "no item";

  boxes_.boxes.clear();
  // The probe is static and refuses any size. It has to be taken away again below, or later pastes
  // in the same process would fail as well.
  TOleObject::setMemoryProbe([](std::size_t) { return false; });
  BlockOffer* text = new BlockOffer(CF_TEXT, bytes("fine words"));
  TOleObject& target = item();
  EXPECT_FALSE(target.pasteFromData(CF_TEXT, text, false, false, nullptr));
  EXPECT_EQ(shown(kNoMemory), 1);
  EXPECT_EQ(boxes_.boxes.size(), 1u) << "short memory is the one message";
  EXPECT_EQ(target.takeStaticItems(), nullptr);
  TOleObject::setMemoryProbe(nullptr);
  // The same target and the same offer now succeed, so a paste that ran short of memory leaves
  // neither of them unusable.
  EXPECT_TRUE(target.pasteFromData(CF_TEXT, text, false, false, nullptr));
  EXPECT_EQ(takeWords(target), "text fine words");
  EXPECT_EQ(target.pasteFromData(CF_DIB, text, false, false, nullptr), false) << "a format the data lack";
  EXPECT_FALSE(target.pasteFromData(vRegisterClipboardFormat("Unheard Of"), text, false, false, nullptr))
      << "a format of no use: nothing, and no message";
  bad->Release();
  text->Release();
}

TEST_F(StaticItems, PlainPasteTakesWhatTheClipboardHolds) {
  const std::string own = TClipboardArchive::instance().token();
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    bool pasted;
    const char* items;  // the static items, or the object made
  } cases[] = {
      {"text", [](QMimeData& m) { m.setText("pasted words"); }, true, "text pasted words"},
      {"a picture", [](QMimeData& m) { m.setImageData(QImage(5, 4, QImage::Format_RGB32)); }, true, "picture 5x4"},
      {"a drawing of 20 by 10 mm",
       [](QMimeData& m) {
         // 20 by 10 mm is 2000 by 1000 hundredths; at 96 dpi that is 75.6 by 37.8 pixels, and the
         // expected 75 by 37 shows that fractions are dropped.
         m.setData("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='10mm'/>");
       },
       true, "picture 75x37"},
      {"a file", [this](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(QString::fromStdString(file("photo.png")))}); },
       true, "object Picture"},
      {"another run's copy: its text",
       [](QMimeData& m) {
         // The token names a different run, so this run's archive cannot supply the copy and the
         // paste has to fall back to the text offered beside it.
         m.setData(QString::fromStdString(vClipboardMimeType(FormattedDataFormat())), "other-run:7");
         m.setText("their words");
       },
       true, "text their words"},
      {"nothing of use", [](QMimeData& m) { m.setData("application/x-unheard-of", "?"); }, false, ""},
  };
  for (const Case& c : cases) {
    auto* mime = new QMimeData;
    c.fill(*mime);
    // The clipboard takes ownership of the mime data, which is why it is made with new and not
    // deleted here.
    QApplication::clipboard()->setMimeData(mime);
    TOleObject& target = item();
    EXPECT_EQ(target.pasteCommand(), c.pasted) << c.name;
    // A paste that made an object has a container and is described as such; otherwise the static
    // items are taken out and described. With nothing pasted the words are empty.
    EXPECT_EQ(target.hasContainer() ? describeItem(&target) : takeWords(target), c.items) << c.name;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Paste Special shows its dialog over what the clipboard holds, and OK
// pastes the form chosen there.
TEST_F(StaticItems, PasteSpecialAsksForTheFormAndPastesIt) {
  auto* mime = new QMimeData;
  mime->setText("special words");
  QApplication::clipboard()->setMimeData(mime);
  bool asked = false;
  // Set up before the command, because the command does not return while its dialog is open. The
  // callback writes to asked by reference.
  whenModal([&](QWidget* dialog) {
    asked = dialog->windowTitle() == QStringLiteral("Paste Special");
    QApplication::setActiveWindow(dialog);
    // The key is sent once the window is active, so that Return reaches the dialog's default
    // button. A failed assertion here leaves just the callback, not the test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    pressKey(dialog, Qt::Key_Return);
  });
  TOleObject& target = item();
  EXPECT_TRUE(target.pasteSpecialCommand());
  EXPECT_TRUE(asked) << "the dialog was shown";
  EXPECT_EQ(takeWords(target), "text special words");
}

TEST_F(StaticItems, SeveralFilesOnTheClipboardMakeOneObjectEachInOrder) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file("report.pdf"))),
                 QUrl::fromLocalFile(QString::fromStdString(file("photo.png")))});
  QApplication::clipboard()->setMimeData(mime);
  IDataObject* clipboard = nullptr;
  ASSERT_EQ(OleGetClipboard(&clipboard), S_OK);
  TEditItems items = TOleObject::itemsFromData(&editor_, clipboard, false, app_.appDocument());
  EXPECT_EQ(describeItems(items.get()), "object Package; object Picture");
  // The same data object is read a second time with the link flag set: the two files now become
  // links, still one for each file.
  items = TOleObject::itemsFromData(&editor_, clipboard, true, app_.appDocument());
  EXPECT_EQ(describeItems(items.get()), "link File Link; link File Link");
  clipboard->Release();

  QMimeData nothing;
  nothing.setData("application/x-unheard-of", "?");
  IDataObject* data = oleDataObjectOnMime(&nothing);
  // Data of no use give an empty list rather than a null pointer, since the result is used here
  // without a check.
  EXPECT_EQ(TOleObject::itemsFromData(&editor_, data, false, app_.appDocument())->count(), 0u);
  data->Release();
}

TEST_F(StaticItems, PlainPasteOfThisRunsCopyReadsTheArchive) {
  editor_.insertItems(std::make_unique<VString>("own words"));
  editor_.selectAll();
  // copy works on the selection, so everything is selected first. The clipboard then carries this
  // run's own token, unlike the foreign one in the plain paste cases.
  ASSERT_TRUE(editor_.copy());
  TOleObject& target = item();
  EXPECT_TRUE(target.pasteCommand());
  EXPECT_EQ(takeWords(target), "text own words");
}

}  // namespace
