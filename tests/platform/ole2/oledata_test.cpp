// Verifies data objects over MIME data: which formats each kind of offer
// gives and in which medium, the paste list's first format offered, files
// split one per data object and made into embedded and linked objects, an
// offer forgotten when its drag ends, the clipboard read at each call, and
// a registered window handing a real drag's events to its drop target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ole2/oledata.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/kernel/vwindow.h"
#include "platform/views/pictures/vbitmap.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/tempdir.h"

namespace {

using namespace olekinds_testing;

// Statics of one file are set up from top to bottom, and kFormats below copies these values, so
// the registrations have to stay ahead of the table.
const CLIPFORMAT kPrivate = vRegisterClipboardFormat("Konferra Formatted Data");
const CLIPFORMAT kFileName = vRegisterClipboardFormat("FileName");
const CLIPFORMAT kEmbedded = vRegisterClipboardFormat("Embedded Object");
const CLIPFORMAT kEmbedSource = vRegisterClipboardFormat("Embed Source");
const CLIPFORMAT kLinkSource = vRegisterClipboardFormat("Link Source");
const CLIPFORMAT kDescriptor = vRegisterClipboardFormat("Object Descriptor");

// Pairs a format with the short word that the expected strings of the tests use for it.
struct Named {
  CLIPFORMAT format;
  const char* name;
};
// The table's order decides the order of the words in offered(), whatever order a data object has
// them in: text and a picture read "text dib bitmap". A format missing here goes unnoticed by
// every test that compares such strings.
const Named kFormats[] = {
    {CF_TEXT, "text"},           {CF_DIB, "dib"},
    {CF_BITMAP, "bitmap"},       {CF_METAFILEPICT, "metafile"},
    {kPrivate, "private"},       {kFileName, "filename"},
    {kEmbedded, "embedded"},     {kEmbedSource, "embedsource"},
    {kLinkSource, "linksource"}, {kDescriptor, "descriptor"},
};

// Only the format is filled in, so neither a medium nor an aspect is asked for by name. The
// comparison is with S_OK exactly, so a success code such as S_FALSE counts as not offered.
bool offers(IDataObject* data, CLIPFORMAT format) {
  FORMATETC query;
  query.cfFormat = format;
  return data->QueryGetData(&query) == S_OK;
}

// The formats offered, by name, blank-separated.
std::string offered(IDataObject* data) {
  // Stays empty when nothing in the table is offered, which is what the rows with unknown types
  // expect. The blank goes before each name but the first, so two names give "dib bitmap" with
  // nothing trailing.
  std::string names;
  for (const Named& f : kFormats)
    if (offers(data, f.format)) names += (names.empty() ? "" : " ") + std::string(f.name);
  return names;
}

// Copies the block from its first byte to its last instead of stopping at a NUL, so that
// terminators and embedded zero bytes can be compared. A medium without a memory block gives a
// text that no test expects, and the mismatch is then readable in the failure.
std::string blockText(const STGMEDIUM& medium) {
  const OleMemory* block = oleMemoryOf(medium);
  return block ? std::string(block->bytes.begin(), block->bytes.end()) : "(no block)";
}

// Sized in millimetres so that the metafile's frame comes out in round hundredths: 20 mm is 2000
// and 10 mm is 1000.
const char* const kSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='10mm'/>";

// Gives each test a directory with one file that decodes as a picture and one that does not, so
// that both classes of embedded object can be made from them. GoogleTest builds a new fixture
// object for every test, so no test sees files changed by another.
class DataObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    writeAll(dir_ / "photo.png", pngBytes(4, 3, qRgb(255, 0, 0)));
    // Need not be a readable document: it has to exist and not be a picture, and the tests then
    // expect a package made of it.
    writeAll(dir_ / "report.pdf", "%PDF-1.4 not much of a report");
  }
  // Turns a name in the test's directory into a file: URL, the form in which a file manager offers
  // files. The https address in the first test shows that other URLs do not count as files.
  QUrl file(const char* name) { return QUrl::fromLocalFile(QString::fromStdString(dir_.file(name))); }

  TempDir dir_{"oledata"};
};

TEST_F(DataObjects, EachKindOfOfferGivesItsFormats) {
  // One offer and what must come of it. The words in formats follow the order of kFormats, not the
  // order in which the offer was filled.
  struct Row {
    const char* name;
    // A std::function rather than a plain function pointer, because the row with the local file
    // captures the fixture to reach its directory.
    std::function<void(QMimeData&)> fill;
    const char* formats;
    // For create, S_OK means an object can be embedded, OLE_S_STATIC that only a picture can be
    // made, and S_FALSE that neither can. For link, only the local file gives S_OK.
    HRESULT create, link;
  } rows[] = {
      {"text", [](QMimeData& m) { m.setText("words"); }, "text", S_FALSE, S_FALSE},
      {"the toolkit's image", [](QMimeData& m) { m.setImageData(QImage(3, 2, QImage::Format_RGB32)); }, "dib bitmap",
       OLE_S_STATIC, S_FALSE},
      {"PNG bytes", [](QMimeData& m) { m.setData("image/png", QByteArray::fromStdString(pngBytes(3, 2, 0))); },
       "dib bitmap", OLE_S_STATIC, S_FALSE},
      {"an SVG drawing", [](QMimeData& m) { m.setData("image/svg+xml", kSvg); }, "metafile", OLE_S_STATIC, S_FALSE},
      {"the private format",
       [](QMimeData& m) { m.setData(QString::fromStdString(vClipboardMimeType(kPrivate)), "token"); }, "private",
       S_FALSE, S_FALSE},
      {"a local file with its name as text",
       [this](QMimeData& m) {
         // The path is offered twice, as a URL and as text, yet "text" is missing from the
         // expected formats: the name of a local file must not be pasted as words.
         m.setUrls({file("photo.png")});
         m.setText(QString::fromStdString(dir_.file("photo.png")));
       },
       "filename embedded embedsource linksource descriptor", S_OK, S_OK},
      {"a remote address",
       [](QMimeData& m) {
         // The same pair of URL and text, but the address is not local, so no file format appears
         // and the text stays on offer.
         m.setUrls({QUrl("https://example.org/a.png")});
         m.setText("https://example.org/a.png");
       },
       "text", S_FALSE, S_FALSE},
      {"a type nobody knows", [](QMimeData& m) { m.setData("application/x-unheard-of", "?"); }, "", S_FALSE, S_FALSE},
  };
  for (const Row& r : rows) {
    // Declared inside the loop and ahead of the data object made on it, so it is still there when
    // that object is released at the end of the round.
    QMimeData mime;
    r.fill(mime);
    IDataObject* data = oleDataObjectOnMime(&mime);
    EXPECT_EQ(offered(data), r.formats) << r.name;
    EXPECT_EQ(OleQueryCreateFromData(data), r.create) << r.name;
    EXPECT_EQ(OleQueryLinkFromData(data), r.link) << r.name;
    data->Release();
  }
}

// Puts four kinds of data into one offer and reads them back one format at a time, which also
// shows that they do not hide one another. One medium variable serves for all reads, so each has
// to be released before the next fills it.
TEST_F(DataObjects, DataTravelInTheirMedia) {
  QMimeData mime;
  // The accented letter takes two bytes in UTF-8, so five letters make six bytes, and seven with
  // the terminator expected below.
  mime.setText("h\xC3\xA9llo");
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  mime.setImageData(image);
  mime.setData("image/svg+xml", kSvg);
  // The length is given because the bytes contain a zero; without it the array would end after the
  // "a".
  mime.setData(QString::fromStdString(vClipboardMimeType(kPrivate)), QByteArray("a\0b", 3));
  IDataObject* data = oleDataObjectOnMime(&mime);

  STGMEDIUM medium;
  ASSERT_EQ(OleStdGetData(data, CF_TEXT, nullptr, DVASPECT_CONTENT, &medium), S_OK);
  EXPECT_EQ(blockText(medium), std::string("h\xC3\xA9llo\0", 7)) << "UTF-8 with its NUL";
  ReleaseStgMedium(&medium);
  // Releasing also clears the pointer, so a medium that is used again does not carry a stale one.
  EXPECT_EQ(medium.data, nullptr);

  ASSERT_EQ(OleStdGetData(data, CF_DIB, nullptr, DVASPECT_CONTENT, &medium), S_OK);
  ASSERT_NE(oleMemoryOf(medium), nullptr);
  // Refers into the medium's block rather than copying it, so it may be used only until the medium
  // is released below.
  const auto& dib = oleMemoryOf(medium)->bytes;
  // Three pixels of three bytes make 9, and rows are padded to a multiple of four, giving 12; two
  // rows and the header make 40 + 24 = 64 bytes.
  ASSERT_EQ(dib.size(), 40u + 12u * 2u) << "a 40-byte header and two rows of 24 bits, padded";
  // In the bitmap header the width starts at byte 4, the height at 8 and the bits per pixel at 14.
  // They are stored low byte first, and these values are small enough for that byte to hold them
  // whole.
  EXPECT_EQ(dib[4], 3);
  EXPECT_EQ(dib[8], 2);
  EXPECT_EQ(dib[14], 24);
  ReleaseStgMedium(&medium);

  ASSERT_EQ(OleStdGetData(data, CF_BITMAP, nullptr, DVASPECT_CONTENT, &medium), S_OK);
  ASSERT_NE(oleBitmapOf(medium), nullptr);
  int width = 0, height = 0;
  oleBitmapOf(medium)->getSize(width, height);
  // Checks both sides in one number: 3 * 10 + 2 = 32.
  EXPECT_EQ(width * 10 + height, 32);
  ReleaseStgMedium(&medium);

  ASSERT_EQ(OleStdGetData(data, CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, &medium), S_OK);
  ASSERT_NE(oleMetaFilePictOf(medium), nullptr);
  EXPECT_EQ(oleMetaFilePictOf(medium)->svg, kSvg);
  EXPECT_EQ(oleMetaFilePictOf(medium)->frame.xExt, 2000) << "20 mm in hundredths";
  EXPECT_EQ(oleMetaFilePictOf(medium)->frame.yExt, 1000);
  ReleaseStgMedium(&medium);

  ASSERT_EQ(OleStdGetData(data, kPrivate, nullptr, DVASPECT_CONTENT, &medium), S_OK);
  // Three bytes and no more: unlike text, the private format gets no terminator added.
  EXPECT_EQ(blockText(medium), std::string("a\0b", 3)) << "its bytes as they are";
  ReleaseStgMedium(&medium);

  // The drawing is offered, but only as content, so the refusal has to name the aspect and not the
  // format.
  EXPECT_EQ(OleStdGetData(data, CF_METAFILEPICT, nullptr, DVASPECT_ICON, &medium), DV_E_DVASPECT) << "no icon picture";
  FORMATETC wrongMedium;
  wrongMedium.cfFormat = CF_TEXT;
  // The text is there but travels in memory, so asking for it in a storage must fail on the
  // medium.
  wrongMedium.tymed = TYMED_ISTORAGE;
  EXPECT_EQ(data->QueryGetData(&wrongMedium), DV_E_TYMED);
  data->Release();
}

TEST_F(DataObjects, AFileTellsItsNameAndTheObjectItMakes) {
  struct Row {
    const char* file;
    // The class expected for an object embedded from the file; a link to either file has a class
    // of its own.
    CLSID clsid;
  } rows[] = {{"photo.png", CLSID_KonferraPicture}, {"report.pdf", CLSID_KonferraPackage}};
  for (const Row& r : rows) {
    QMimeData mime;
    mime.setUrls({file(r.file)});
    IDataObject* data = oleDataObjectOnMime(&mime);
    STGMEDIUM medium;
    ASSERT_EQ(OleStdGetData(data, kFileName, nullptr, DVASPECT_CONTENT, &medium), S_OK) << r.file;
    // The name is the full path and its block ends with a NUL, which the comparison includes.
    EXPECT_EQ(blockText(medium), dir_.file(r.file) + std::string(1, '\0')) << r.file;
    ReleaseStgMedium(&medium);
    ASSERT_EQ(OleStdGetData(data, kDescriptor, nullptr, DVASPECT_CONTENT, &medium), S_OK) << r.file;
    const auto& d = oleMemoryOf(medium)->bytes;
    // Has to stop the test on failure, because the lines below read into the block by fixed
    // offsets.
    ASSERT_GT(d.size(), kObjectDescriptorSize);
    // The descriptor begins with its own total size, low byte first. Comparing that one byte is
    // enough for a descriptor shorter than 256 bytes.
    EXPECT_EQ(d[0], d.size());
    // The class id follows the four bytes of the size.
    EXPECT_EQ(guidFromBytes(&d[4]), r.clsid) << r.file;
    EXPECT_EQ(d[kObjectDescriptorAspectOffset], DVASPECT_CONTENT) << "drawn as its content";
    ReleaseStgMedium(&medium);
    // The descriptor names the object's type and the file it is made of.
    std::string type, source;
    ASSERT_TRUE(OleStdReadObjectDescriptor(data, &type, &source));
    EXPECT_EQ(type, r.clsid == CLSID_KonferraPicture ? "Konferra Picture" : "Konferra Package");
    EXPECT_EQ(source, dir_.file(r.file));

    // One storage for each object, so that what the link keeps cannot mix with what the embedded
    // object wrote.
    MemoryStorage embedded, linked;
    void* out = nullptr;
    // The result comes back as a void pointer to the interface asked for, so the casts below are
    // right only while the id passed here is IID_IOleObject.
    ASSERT_EQ(OleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, embedded.storage, &out), S_OK);
    CLSID clsid;
    static_cast<IOleObject*>(out)->GetUserClassID(&clsid);
    EXPECT_EQ(clsid, r.clsid) << r.file;
    static_cast<IOleObject*>(out)->Release();
    ASSERT_EQ(OleCreateLinkFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, linked.storage, &out),
              S_OK);
    static_cast<IOleObject*>(out)->GetUserClassID(&clsid);
    // The link's class is the same for both files, since it stands for the file and not for what
    // the file contains.
    EXPECT_EQ(clsid, CLSID_KonferraFileLink) << r.file;
    static_cast<IOleObject*>(out)->Release();
    data->Release();
  }

  QMimeData text;
  text.setText("no file");
  IDataObject* data = oleDataObjectOnMime(&text);
  MemoryStorage storage;
  // Starts as null and is passed to both failing calls, so the check at the end shows that neither
  // left a pointer behind.
  void* out = nullptr;
  EXPECT_EQ(OleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage.storage, &out),
            DV_E_FORMATETC);
  EXPECT_EQ(OleCreateLinkFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage.storage, &out),
            DV_E_FORMATETC);
  EXPECT_EQ(out, nullptr);
  data->Release();
}

TEST_F(DataObjects, SeveralFilesSplitIntoOneOfferEachInOrder) {
  QMimeData mime;
  // Deliberately not in alphabetical order, so that a split which sorted the names would fail.
  mime.setUrls({file("report.pdf"), file("photo.png")});
  IDataObject* data = oleDataObjectOnMime(&mime);
  EXPECT_EQ(oleOfferedFiles(data), (std::vector<std::string>{dir_.file("report.pdf"), dir_.file("photo.png")}));
  std::vector<IDataObject*> pieces = oleSplitFiles(data);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(oleOfferedFiles(pieces[0]), std::vector<std::string>{dir_.file("report.pdf")});
  EXPECT_EQ(oleOfferedFiles(pieces[1]), std::vector<std::string>{dir_.file("photo.png")});
  EXPECT_EQ(offered(pieces[1]), "filename embedded embedsource linksource descriptor");
  // A piece keeps its file after the drag's data are gone.
  oleForgetMimeData(data);
  data->Release();
  MemoryStorage storage;
  void* out = nullptr;
  ASSERT_EQ(OleCreateFromData(pieces[1], IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage.storage, &out),
            S_OK);
  static_cast<IOleObject*>(out)->Release();
  // A count of zero here shows that the object created from the second piece kept no reference to
  // it.
  for (IDataObject* piece : pieces) EXPECT_EQ(piece->Release(), 0u);

  QMimeData one;
  one.setUrls({file("photo.png")});
  data = oleDataObjectOnMime(&one);
  pieces = oleSplitFiles(data);
  ASSERT_EQ(pieces.size(), 1u);
  // The same pointer comes back with a reference of its own: the caller releases the piece and
  // then the offer, and only the second release reaches zero. The caller can thus release the
  // pieces in the same way for one file as for several.
  EXPECT_EQ(pieces[0], data) << "one file: the offer itself";
  pieces[0]->Release();
  EXPECT_EQ(data->Release(), 0u);
}

// What is expected is a position in the caller's list, so the list's order decides and not the
// order in which the data were offered.
TEST_F(DataObjects, ThePasteListsFirstFormatOffered) {
  auto entry = [](CLIPFORMAT format, DWORD medium) {
    OLEUIPASTEENTRY e;
    e.fmtetc.cfFormat = format;
    e.fmtetc.tymed = medium;
    return e;
  };
  // Positions count from 0: private, text, embedded, metafile, DIB, bitmap, link source. A picture
  // offers both DIB (4) and bitmap (5) and so gives 4; a file offers embedded (2) and link source
  // (6) and so gives 2. Moving an entry changes the expected indexes below.
  const std::vector<OLEUIPASTEENTRY> list = {
      entry(kPrivate, TYMED_HGLOBAL),       entry(CF_TEXT, TYMED_HGLOBAL), entry(kEmbedded, TYMED_ISTORAGE),
      entry(CF_METAFILEPICT, TYMED_MFPICT), entry(CF_DIB, TYMED_HGLOBAL),  entry(CF_BITMAP, TYMED_GDI),
      entry(kLinkSource, TYMED_ISTREAM),
  };
  struct Row {
    const char* name;
    std::function<void(QMimeData&)> fill;
    // The position of the first entry that the data can give, or -1 when they can give none.
    int index;
  } rows[] = {
      {"text and a picture",
       [](QMimeData& m) {
         m.setText("t");
         m.setImageData(QImage(2, 2, QImage::Format_RGB32));
       },
       1},
      {"a picture", [](QMimeData& m) { m.setImageData(QImage(2, 2, QImage::Format_RGB32)); }, 4},
      {"a drawing", [](QMimeData& m) { m.setData("image/svg+xml", kSvg); }, 3},
      {"a file", [this](QMimeData& m) { m.setUrls({file("report.pdf")}); }, 2},
      {"nothing known", [](QMimeData& m) { m.setData("application/x-unheard-of", "?"); }, -1},
  };
  for (const Row& r : rows) {
    QMimeData mime;
    r.fill(mime);
    IDataObject* data = oleDataObjectOnMime(&mime);
    EXPECT_EQ(OleStdGetPriorityClipboardFormat(data, list.data(), static_cast<int>(list.size())), r.index) << r.name;
    data->Release();
  }
}

TEST_F(DataObjects, TheClipboardIsReadAtEachCall) {
  IDataObject* data = nullptr;
  // Fetched once, before anything is put on the clipboard, and kept to the end, so the answers
  // below cannot come from a copy taken at this point.
  ASSERT_EQ(OleGetClipboard(&data), S_OK);
  QApplication::clipboard()->setText("first");
  EXPECT_EQ(offered(data), "text");
  QApplication::clipboard()->setImage(QImage(2, 2, QImage::Format_RGB32));
  EXPECT_EQ(offered(data), "dib bitmap");
  // An emptied clipboard leaves the object usable; it merely has nothing to offer.
  QApplication::clipboard()->clear();
  EXPECT_EQ(offered(data), "");
  data->Release();
}

class Pane : public VView {
 public:
  // Large enough for the points of the drag below, which lie near (10, 20), to fall inside it.
  Pane() : VView(nullptr, 0, 0, 200, 100) {}
};

// Writes down the calls and what the data offered at each.
class RecordingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override { return queryOnly(this, IID_IDropTarget, iid, out); }
  // The count is kept for the test to read and nothing is deleted at zero, since the target is a
  // local variable of the test.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    // Kept because DragOver is given no data object. No reference is taken, so the pointer is good
    // only as long as the window holds the object of the entry.
    entered = data;
    return note("enter " + offered(data), keys, point, effect);
  }
  HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    return note("over " + offered(entered), keys, point, effect);
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    return note("drop " + offered(data), keys, point, effect);
  }
  // The shared end of the three calls that carry an effect. It stores what the window passed on
  // and hands back the effect the test has set in answer, which the window then reports to the
  // drag's source.
  HRESULT note(std::string call, DWORD keys, POINTL point, DWORD* effect) {
    calls.push_back(std::move(call));
    lastKeys = keys;
    lastPoint = point;
    *effect = answer;
    return S_OK;
  }
  // Starts at 1 for the test itself, so a registration shows as 2.
  ULONG refs = 1;
  DWORD answer = DROPEFFECT_COPY;
  IDataObject* entered = nullptr;
  std::vector<std::string> calls;
  DWORD lastKeys = 0;
  POINTL lastPoint;
};

// Sends made-up Qt drag events straight to the widget. sendEvent returns only after the event was
// handled, so the target's records can be checked at once without running an event loop.
TEST_F(DataObjects, ARegisteredWindowHandsItsDragsToTheTarget) {
  Pane pane;
  pane.show();
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(&pane, &target), S_OK);
  // Qt delivers drags only to widgets that accept drops, so registering has to switch this on.
  EXPECT_TRUE(pane.widget()->acceptDrops());
  EXPECT_EQ(target.refs, 2u);

  QMimeData mime;
  mime.setUrls({file("photo.png")});
  // The source allows all three actions, so the outcome depends on the target's answer alone.
  const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const Qt::KeyboardModifiers linkKeys = Qt::ControlModifier | Qt::ShiftModifier;
  target.answer = DROPEFFECT_LINK;
  QDragEnterEvent enter({10, 20}, actions, &mime, Qt::LeftButton, linkKeys);
  QApplication::sendEvent(pane.widget(), &enter);
  EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
  EXPECT_EQ(target.lastKeys, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
  // The event gives the point within the widget, while the target must be told it in screen
  // coordinates.
  QPoint screen = pane.widget()->mapToGlobal(QPoint(10, 20));
  EXPECT_EQ(target.lastPoint.x, screen.x());
  EXPECT_EQ(target.lastPoint.y, screen.y());
  QDragMoveEvent move({11, 20}, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
  target.answer = DROPEFFECT_MOVE;
  QApplication::sendEvent(pane.widget(), &move);
  // The source allowed a move, but hearing of a copy keeps it from deleting its own data
  // afterwards.
  EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "a move is told as a copy";
  QDropEvent drop(QPointF(11, 20), actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane.widget(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_TRUE(drop.isAccepted());
  const std::string files = "filename embedded embedsource linksource descriptor";
  // The three entries list the same formats, and no "leave" follows the drop.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter " + files, "over " + files, "drop " + files}))
      << "the data object of the entry lasts the whole drag";

  // Has to come before the end of the test: the target is declared after the pane and so is
  // destroyed first, and the window must have let go of it by then.
  ASSERT_EQ(RevokeDragDrop(&pane), S_OK);
  EXPECT_FALSE(pane.widget()->acceptDrops());
  EXPECT_EQ(target.refs, 1u);
}

}  // namespace
