// Verifies the editors' clipboard: copies as plain text and as items (spans
// across blocks, headers becoming text), cut and paste in one editor and
// between two, text from another program (made into comment text), a copy
// of another instance, pictures that are no text, the length check of the
// text, the archive file that grew too large, a disk that fills up during a
// copy (with an archive whose writes fail), and the file only this user can
// open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "editor/input/tclipboardarchive.h"
#include "tests/editor/editorfixture.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/win/winmsgbox.h"

namespace {

class CAppendHeader : public TBitMap {
  V_CLASS(CAppendHeader);
};
V_REGISTER(CAppendHeader, "CAppendHeader", vCreate<CAppendHeader>, &TBitMap::classRecord());

// An archive whose writes fail once the switch is on: a full disk.
class FullDiskArchive : public VArchiver {
 public:
  static inline bool full = false;
  std::size_t write(const void* from, std::size_t n) override { return full ? 0 : VArchiver::write(from, n); }
};

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    vSetClipboardWindow(&window_);
    QApplication::clipboard()->clear();
    releaseClipboardFile();
    createClipboardFile();
    for (TestEditor* e : {&first, &second}) {
      e->setCallbacks(owner.callbacks());
      e->setMeasure(&measure);
      e->resized(400, 200);
    }
  }
  void TearDown() override {
    FullDiskArchive::full = false;
    QApplication::clipboard()->clear();
    TClipboardArchive::instance().setArchiveMaker(nullptr);
    releaseClipboardFile();
    vSetClipboardWindow(nullptr);
  }
  static std::string clipboardText() { return QApplication::clipboard()->text().toStdString(); }
  static void selectAll(TestEditor& e) { e.selectAll(); }
  static void caretAtEnd(TestEditor& e) {
    TEditPosition end;
    e.endPosition(end);
    e.setCaret(end);
  }

  VBitMap window_{4, 4, false};
  Owner owner;
  FixedMeasure measure;
  TestEditor first{&owner, 0, 0, 400, 200, false, 0};
  TestEditor second{&owner, 0, 0, 400, 200, false, 0};
};

TEST_F(Clipboard, CopiesGoOutAsTextAndComeBackAsItems) {
  struct Case {
    const char* name;
    std::function<void(TestEditor&)> fill;
    TEditPosition from, to;
    const char* text;   // what another program reads
    const char* items;  // what a paste of this program gives
  } cases[] = {
      {"a span across blocks",
       [](TestEditor& e) { setDocument(e, "first part/#|second part"); },
       {0, 0, 6},
       {1, 0, 6},
       "part\nsecond",
       "part/#/\r\n/second"},
      {"a header becomes a line of text",
       [](TestEditor& e) {
         auto* header = new CAppendHeader;
         header->name() = "ALICE, 1 March\r\n";
         e.setBlock(0, makeBlock({header, "Hello"}));
       },
       {0, 0, 0},
       {0, 1, 5},
       "ALICE, 1 March\nHello",
       "ALICE, 1 March\r\n/Hello"},
      {"a format in force comes along, the default's does not",
       [](TestEditor& e) {
         auto* bold = new TEditTextFormat;
         bold->style = TEditTextFormat::kBold;
         e.setBlock(0, makeBlock({"plain ", bold, "bold text"}));
       },
       {0, 2, 2},
       {0, 2, 6},
       "ld t",
       "%/ld t"},
      {"the next block's own format",
       [](TestEditor& e) {
         setDocument(e, "one|two");
         e.document().blockAt(1)->format = std::make_unique<TEditTextFormat>();
       },
       {0, 0, 1},
       {1, 0, 2},
       "ne\ntw",
       "ne/\r\n/%/tw"},
  };
  for (const Case& c : cases) {
    Owner o;
    TestEditor from(&o, 0, 0, 400, 200, false, 0), into(&o, 0, 0, 400, 200, false, 0);
    c.fill(from);
    from.setCaret(c.to);
    from.select(c.from, c.to);
    ASSERT_TRUE(from.copy()) << c.name;
    EXPECT_TRUE(from.canPaste()) << c.name;
    EXPECT_EQ(clipboardText(), c.text) << c.name;
    EXPECT_EQ(TClipboardArchive::instance().textLength(),
              static_cast<long>(std::string(c.text).size()) + std::count(c.text, c.text + std::strlen(c.text), '\n'))
        << c.name << ": counted with CR LF";
    into.paste();
    EXPECT_EQ(describeDocument(into), c.items) << c.name;
  }
}

TEST_F(Clipboard, CutAndPasteInOneEditorAndBetweenTwo) {
  setDocument(first, "hello world");
  first.setCaret({0, 0, 11});
  first.select({0, 0, 6}, {0, 0, 11});
  EXPECT_TRUE(first.key(K_Ctrl | 'X', ""));
  EXPECT_EQ(describeDocument(first), "hello ");
  EXPECT_EQ(clipboardText(), "world");
  first.setCaret({0, 0, 0});
  EXPECT_TRUE(first.key(K_Ctrl | 'V', ""));
  EXPECT_EQ(describeDocument(first), "world/hello ");
  EXPECT_EQ(describe(first.caretPosition()), describe({0, 1, 0}));
  // The same copy pastes into another editor of the program, twice.
  setDocument(second, "[]");
  second.setCaret({0, 0, 1});
  second.key(VK_INSERT | K_Shift, "");
  second.paste();
  EXPECT_EQ(describeDocument(second), "[/world/world/]");
  // A read-only editor copies but takes no paste.
  Owner o;
  TestEditor reader(&o, 0, 0, 400, 200, true, 0);
  setDocument(reader, "read me");
  reader.setCaret({0, 0, 4});
  reader.select({0, 0, 0}, {0, 0, 4});
  EXPECT_TRUE(reader.key(K_Ctrl | 'C', ""));
  EXPECT_EQ(clipboardText(), "read");
  EXPECT_FALSE(reader.key(K_Ctrl | 'V', ""));
  EXPECT_EQ(describeDocument(reader), "read me");
  // Nor do Cut and Paste called on it directly, as the frame's commands do.
  EXPECT_EQ(reader.cut(), 0);
  EXPECT_EQ(reader.paste(), 0);
  EXPECT_EQ(describeDocument(reader), "read me");
  EXPECT_EQ(clipboardText(), "read");
}

TEST_F(Clipboard, AnotherProgramsTextOrCopyIsPastedAsText) {
  setDocument(first, "ours");
  first.setCaret({0, 0, 4});
  first.select({0, 0, 0}, {0, 0, 4});
  ASSERT_TRUE(first.copy());
  ASSERT_TRUE(TClipboardArchive::instance().isOwned());
  // Another program takes the clipboard: the archive is let go.
  QApplication::clipboard()->setText("from elsewhere\nline two\r\nline three");
  EXPECT_FALSE(TClipboardArchive::instance().isOwned());
  setDocument(second, "");
  second.setCaret({0, 0, 0});
  second.paste();
  EXPECT_EQ(describeDocument(second), "from elsewhere\r\nline two\r\nline three");

  // Another instance's copy: the private format with another's token and
  // its text. The archive is not read, the text is.
  ASSERT_TRUE(first.copy());
  auto* foreign = new QMimeData;
  foreign->setText("their text");
  foreign->setData(QString::fromStdString(vClipboardMimeType(FormattedDataFormat())), "konferra:1:0000:7");
  QApplication::clipboard()->setMimeData(foreign);
  setDocument(second, "");
  second.setCaret({0, 0, 0});
  EXPECT_TRUE(second.canPaste());
  second.paste();
  EXPECT_EQ(describeDocument(second), "their text");
  EXPECT_EQ(readFormattedClipboard(&second, FormattedDataFormat()), nullptr);
}

// Another program's text goes in as comment text: CR LF for every line end,
// no control characters but the tab; nothing left is nothing pasted.
TEST_F(Clipboard, AnotherProgramsTextIsMadeIntoCommentText) {
  struct Case {
    const char* name;
    QString clip;
    const char* after;  // pasted between x and y
  };
  const Case cases[] = {
      {"line ends of every kind", QString("a\rb\nc") + QChar(0x2028) + "d" + QChar(0x2029) + "e\r\nf",
       "x/a\r\nb\r\nc\r\nd\r\ne\r\nf/y"},
      {"NUL and other controls go, the tab stays", QString::fromUtf8("a\0b\x07\x1B\tc\x7F", 8), "x/ab\tc/y"},
      {"accents and emoji stay", QString::fromUtf8("e\xCC\x81\xF0\x9F\x91\x8D"), "x/e\xCC\x81\xF0\x9F\x91\x8D/y"},
      {"only controls: nothing", QString::fromUtf8("\x01\x02"), "xy"},
  };
  for (const Case& c : cases) {
    QApplication::clipboard()->setText(c.clip);
    setDocument(second, "xy");
    second.setCaret({0, 0, 1});
    second.paste();
    EXPECT_EQ(describeDocument(second), c.after) << c.name;
  }
}

TEST_F(Clipboard, APictureAloneIsNothingToPaste) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QApplication::clipboard()->setImage(image);
  EXPECT_FALSE(first.canPaste());
  setDocument(first, "text");
  first.setCaret({0, 0, 2});
  first.paste();
  EXPECT_EQ(describeDocument(first), "text");
  QApplication::clipboard()->setText("now text");
  EXPECT_TRUE(first.canPaste());
}

TEST_F(Clipboard, TextThatDoesNotMatchItsLengthIsNotRendered) {
  ScriptedMessageBoxes boxes;
  setDocument(first, "abcd");
  first.setCaret({0, 0, 4});
  first.select({0, 0, 0}, {0, 0, 4});
  ASSERT_TRUE(first.copy());
  // The file changed under the archive: a longer run where the copy was.
  VArchiver image;
  VString longer("wxyz1");
  image.putObject(&longer, true);
  std::ofstream(TClipboardArchive::instance().path(), std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(image.buffer().data()), static_cast<std::streamsize>(image.buffer().size()));
  EXPECT_EQ(clipboardText(), "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could not perform paste operation");
}

TEST_F(Clipboard, AFileGrownPast64000BytesIsReplacedByTheNextCopy) {
  setDocument(first, std::string(70000, 'x') + "|small");
  first.setCaret({0, 1, 0});
  first.select({0, 0, 0}, {0, 1, 0});
  ASSERT_TRUE(first.copy());
  const std::string large = TClipboardArchive::instance().path();
  EXPECT_GT(std::filesystem::file_size(large), 64000u);
  first.setCaret({1, 0, 5});
  first.select({1, 0, 0}, {1, 0, 5});
  ASSERT_TRUE(first.copy());
  EXPECT_FALSE(std::filesystem::exists(large)) << "not needed after the next copy, and too large to keep";
  EXPECT_NE(TClipboardArchive::instance().path(), large);
  EXPECT_EQ(clipboardText(), "small");
  ASSERT_TRUE(first.copy());
  EXPECT_EQ(clipboardText(), "small");
}

TEST_F(Clipboard, AFullDiskLeavesTheClipboardsCopyReadable) {
  ScriptedMessageBoxes boxes;
  releaseClipboardFile();
  TClipboardArchive::instance().setArchiveMaker([] { return std::make_unique<FullDiskArchive>(); });
  createClipboardFile();
  setDocument(first, "kept/#|lost");
  first.setCaret({0, 2, 0});
  first.select({0, 0, 0}, {0, 2, 0});
  ASSERT_TRUE(first.copy());
  FullDiskArchive::full = true;
  first.setCaret({1, 0, 4});
  first.select({1, 0, 0}, {1, 0, 4});
  EXPECT_FALSE(first.copy());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Operation failed - not enough disk space in temporary file directory.");
  EXPECT_EQ(clipboardText(), "kept") << "the clipboard's copy is still there";
  setDocument(second, "");
  second.setCaret({0, 0, 0});
  second.paste();
  EXPECT_EQ(describeDocument(second), "kept/#");
  // A cut that cannot copy deletes nothing.
  EXPECT_EQ(first.cut(), 1);
  EXPECT_EQ(describeDocument(first), "kept/#|lost");
}

TEST_F(Clipboard, AClipboardThatCannotBeOpenedTellsTheOwner) {
  setDocument(first, "abc");
  first.setCaret({0, 0, 2});
  first.select({0, 0, 0}, {0, 0, 2});
  vSetClipboardWindow(nullptr);
  EXPECT_FALSE(first.copy());
  EXPECT_EQ(owner.copyFailures, 1);
  EXPECT_FALSE(TClipboardArchive::instance().isOwned());
  EXPECT_EQ(first.cut(), 1);
  EXPECT_EQ(describeDocument(first), "abc") << "nothing is cut that the clipboard did not take";
}

TEST_F(Clipboard, TheArchiveIsAFileOnlyThisUserCanOpen) {
  const std::string& path = TClipboardArchive::instance().path();
  ASSERT_FALSE(path.empty());
  struct stat file {
  }, dir{};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 077, 0u) << "nobody else may enter its directory";
  EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("kon", 0), 0u);
  releaseClipboardFile();
  EXPECT_FALSE(std::filesystem::exists(path)) << "removed at the end";
}

}  // namespace
