// Verifies the picture chooser: the grid of a directory's pictures, sorted,
// with an empty directory giving an empty grid and no answer; long names
// cut to their own captions; the scroll range and the keys of a 4 by 4
// grid over 17 pictures; a file that is no picture leaving the grid; Browse taking a pattern, a picture file or
// refusing a file that is none; answers named in the shown directory while
// the current directory stays as it was; and the size limit of a picture,
// with pictures of exactly 64,000 bytes and of the next size a picture can
// have.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/drag/vbox.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/modal.h"
#include "tests/support/tempdir.h"
#include "tests/windows/windowshots.h"
#include "windows/picturechooser/tbitmapselect.h"
#include "windows/picturechooser/detail/tviewbitmaps.h"

namespace {

using namespace windows_test;
namespace fs = std::filesystem;

// A picture file of one colour with a white stripe, of the size given.
void writePicture(const fs::path& path, int width, int height, VColorRef colour) {
  TBitMap picture(width, height, false);
  VPort port(&picture);
  vFillBox(port, 0, 0, width, height, colour);
  vFillBox(port, 0, height / 3, width, std::max(1, height / 6), vRgb(255, 255, 255));
  ASSERT_TRUE(picture.writeFile(path.string())) << path;
}

class PictureChooser : public ::testing::Test {
 protected:
  void SetUp() override { here_ = fs::current_path(); }
  void TearDown() override { EXPECT_EQ(fs::current_path(), here_) << "the current directory never changes"; }

  // The chooser over the directory, built and shown, not run.
  std::unique_ptr<TBitMapSelect> chooser(const fs::path& directory, int size = 38, int rows = 4, int columns = 4) {
    auto made = std::make_unique<TBitMapSelect>(result_, nullptr, size, size, rows, columns, nullptr, true,
                                                directory.string(), VDialog::kBuildOnly);
    showExposed(made->widget());
    made->grid().paintClientNow();
    return made;
  }
  static void answerFileDialog(const std::string& typed) {
    whenModal([typed](QWidget* dialog) {
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(typed));
      static_cast<QDialog*>(dialog)->accept();
    });
  }

  TempDir dir_{"chooser"};
  fs::path here_;
  std::unique_ptr<VString> result_;
};

TEST_F(PictureChooser, AnEmptyDirectoryGivesAnEmptyGridAndNoAnswer) {
  auto dialog = chooser(dir_.path());
  EXPECT_EQ(dialog->grid().count(), 0);
  EXPECT_EQ(dialog->grid().selection(), "");
  EXPECT_EQ(dialog->text("path").str(), dir_.file("*.bmp"));
  EXPECT_EQ(dialog->widget()->windowTitle().toStdString(), "Select Bitmap");
  ASSERT_TRUE(dialog->press("ok"));
  EXPECT_EQ(dialog->result(), VDialog::kOk);
  EXPECT_FALSE(result_);
}

TEST_F(PictureChooser, TheGridShowsThePicturesSortedAndAnswersWithTheFullName) {
  const VColorRef colours[] = {vRgb(0, 128, 128), vRgb(128, 0, 0), vRgb(0, 0, 128), vRgb(128, 128, 0), vRgb(0, 128, 0)};
  const char* names[] = {"wave.bmp", "anchor.BMP", "gull.bmp", "net.bmp", "buoy.bmp"};
  for (int i = 0; i < 5; ++i) writePicture(dir_ / names[i], 48, 40, colours[i]);
  std::ofstream(dir_ / "notes.txt") << "not a picture, not matched";
  auto dialog = chooser(dir_.path());
  EXPECT_EQ(dialog->grid().names(),
            (std::vector<std::string>{"anchor.BMP", "buoy.bmp", "gull.bmp", "net.bmp", "wave.bmp"}));
  dialog->grid().select(2);
  dialog->grid().paintClientNow();
  save(framed(*dialog), "tbitmapselect.png");
  ASSERT_TRUE(dialog->press("ok"));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->str(), dir_.file("gull.bmp"));
}

TEST_F(PictureChooser, EachNameStaysInsideItsOwnCaption) {
  // Three long names side by side and a short one, in the first row of
  // 38 by 38 cells, whose captions are 74 pixels wide and abut.
  const char* names[] = {"aaaaaaaaaaaaaaaaaaaaaaaa.bmp", "bbbbbbbbbbbbbbbbbbbbbbbb.bmp", "c.bmp",
                         "dddddddddddddddddddddddd.bmp"};
  for (const char* name : names) writePicture(dir_ / name, 16, 16, vRgb(0, 128, 128));
  auto dialog = chooser(dir_.path());
  ASSERT_EQ(dialog->grid().count(), 4);
  save(framed(*dialog), "tbitmapselect-long-names.png");
  QImage grid = static_cast<QAbstractScrollArea*>(dialog->grid().widget())
                    ->viewport()
                    ->grab()
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
  const int strip = 38 + 36, top = 36 / 2 + 38 + 6;
  auto ink = [&](int x) {
    for (int y = top; y < top + 18; ++y) {
      if (pixel(grid, x, y) != QColor(192, 192, 192)) return true;
    }
    return false;
  };
  for (int cell = 0; cell < 4; ++cell) {
    int left = cell * strip;
    bool any = false;
    for (int x = left + 1; x < std::min(left + strip, grid.width()) - 1; ++x) any = any || ink(x);
    EXPECT_TRUE(any) << names[cell] << " shows at least a part of its name";
    EXPECT_FALSE(ink(left)) << names[cell] << " leaves the left edge of its caption bare";
    // The scroll bar covers the last pixel of the last column.
    EXPECT_FALSE(ink(std::min(left + strip, grid.width()) - 1))
        << names[cell] << " leaves the right edge of its caption bare";
  }
}

TEST_F(PictureChooser, SeventeenPicturesInAFourByFourGrid) {
  for (int i = 0; i < 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.bmp", i);
    writePicture(dir_ / name, 16, 16, vRgb(10 * i, 100, 200));
  }
  auto dialog = chooser(dir_.path());
  TViewBitMaps& grid = dialog->grid();
  EXPECT_EQ(grid.scrollMinimum(VScrollView::kVertical), 0);
  EXPECT_EQ(grid.scrollMaximum(VScrollView::kVertical), 1);
  grid.setScrollPosition(VScrollView::kVertical, 4);
  EXPECT_EQ(grid.first(), 1) << "moving the bar down shows the 2nd to the 17th";
  grid.keyDown(VK_HOME, "");
  EXPECT_EQ(grid.first(), 0);
  grid.select(13);
  grid.keyDown(VK_DOWN, "");
  EXPECT_EQ(grid.selected(), 16) << "the selection stays on the last picture";
  EXPECT_EQ(grid.first(), 1) << "never more than one";
  EXPECT_EQ(grid.scrollPosition(VScrollView::kVertical), 1) << "the bar follows";
  grid.keyDown(VK_DOWN, "");
  EXPECT_EQ(grid.selected(), 16);
  grid.keyDown(VK_UP, "");
  grid.keyDown(VK_LEFT, "");
  EXPECT_EQ(grid.selected(), 11);
  grid.keyDown(VK_PRIOR, "");
  EXPECT_EQ(grid.first(), 0);
}

TEST_F(PictureChooser, AFileThatIsNoPictureLeavesTheGrid) {
  writePicture(dir_ / "a.bmp", 20, 20, vRgb(200, 0, 0));
  std::ofstream(dir_ / "b.bmp") << "garbage, no picture";
  writePicture(dir_ / "c.bmp", 20, 20, vRgb(0, 200, 0));
  auto dialog = chooser(dir_.path());
  EXPECT_EQ(dialog->grid().names(), (std::vector<std::string>{"a.bmp", "c.bmp"}));
  dialog->grid().select(1);
  ASSERT_TRUE(dialog->press("ok"));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->str(), dir_.file("c.bmp"));
}

TEST_F(PictureChooser, BrowseTakesAPatternAPictureOrRefusesWhatIsNone) {
  writePicture(dir_ / "one.bmp", 20, 20, vRgb(200, 0, 0));
  writePicture(dir_ / "two.dib", 20, 20, vRgb(0, 0, 200));
  writePicture(dir_ / "three.dib", 20, 20, vRgb(0, 200, 0));
  std::ofstream(dir_ / "broken.bmp") << "no picture";
  auto dialog = chooser(dir_.path());
  ASSERT_EQ(dialog->grid().names(), std::vector<std::string>{"one.bmp"});

  answerFileDialog("*.dib");
  dialog->browse();
  EXPECT_TRUE(dialog->isVisible()) << "a pattern keeps the chooser open";
  EXPECT_EQ(dialog->text("path").str(), dir_.file("*.dib"));
  dialog->grid().paintClientNow();
  EXPECT_EQ(dialog->grid().names(), (std::vector<std::string>{"three.dib", "two.dib"}));

  {
    ScriptedMessageBoxes boxes;
    answerFileDialog(dir_.file("broken.bmp"));
    dialog->browse();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Graphic file is invalid or missing - please try another one.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(result_);
  }

  answerFileDialog(dir_.file("one.bmp"));
  dialog->browse();
  EXPECT_EQ(dialog->result(), VDialog::kOk);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->str(), dir_.file("one.bmp"));
}

TEST_F(PictureChooser, TheStartDirectoryIsBitmapsUnderTheCurrentOne) {
  EXPECT_EQ(TBitMapSelect::startDirectory(), here_.string());
  fs::create_directory(here_ / "BITMAPS");
  std::string start = TBitMapSelect::startDirectory();
  fs::remove(here_ / "BITMAPS");
  EXPECT_EQ(start, (here_ / "BITMAPS").string());
}

TEST(PictureLimit, APictureOfSixtyFourThousandBytesIsTheLargestTaken) {
  TempDir dir("limit");
  // One pixel wide, 24 bits: each row is 4 bytes after the 40 of the
  // header, so a picture can have 64,000 bytes and next 64,004.
  struct Case {
    int height;
    std::uint32_t bytes;
    bool taken;
  };
  for (Case c : {Case{15990, 64000, true}, Case{15991, 64004, false}}) {
    std::string file = dir.file("tall" + std::to_string(c.height) + ".bmp");
    writePicture(file, 1, c.height, vRgb(9, 9, 9));
    TBitMap probe;
    ASSERT_TRUE(probe.loadFile(file));
    ASSERT_EQ(probe.dibSize(), c.bytes);
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TBitMap> read = TBitMapSelect::readPicture(file);
    EXPECT_EQ(read != nullptr, c.taken) << c.bytes;
    if (c.taken) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, "Graphic object is too large - please try another one.");
    }
  }
  EXPECT_EQ(TBitMapSelect::kMaxPictureBytes, 64000u);
}

}  // namespace
