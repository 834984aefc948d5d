// Verifies the comment header: its text for named and anonymous comments,
// new or read, with long pen names and large numbers; the writer's name it
// gives; its strip red or green on the screen; and its monochrome form,
// black for a new comment and white for a read one, without its marks.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "foundation/pictures/tport.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "store/topics/cappend.h"
#include "windows/conversation/cappendheader.h"

namespace {

// A null author leaves out both parts, which makes the comment anonymous, and `pen` is then
// ignored. An empty `pen` with an author is still put in, and the header shows an empty name, not
// the anonymous one.
std::unique_ptr<CAppend> comment(const char* author, const std::string& pen, std::int32_t number) {
  auto c = std::make_unique<CAppend>();
  c->setNumber(number);
  c->setTime(1'000'000'000);
  if (author) {
    c->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
    c->insertPart(CAppend::kPenName, std::make_unique<VString>(pen));
  }
  return c;
}

// Takes the same moment as comment() and formats it through TTime, so the expected text follows
// the zone of the run. Named comments show the date and time, anonymous ones the date alone.
std::string dateAndTime(bool withTime) {
  TTime when(1'000'000'000);
  std::string s = when.shortDateString()->str();
  if (withTime) s += ", " + when.timeString(4)->str();
  return s;
}

TEST(CommentHeader, TextsAndWriters) {
  // Either side of the limit: 64 characters stay whole, and the 65th is cut from both the text and
  // the writer's name.
  const std::string long64(64, 'p'), long65(65, 'q');
  struct Case {
    const char* name;
    const char* author;
    std::string pen;
    std::int32_t number;
    bool isNew;
    std::string text;
    std::string writer;
  };
  const std::string by = resString(480), anonymous = resString(346);
  // The marks depend on `isNew`, the middle on the author. The writer is the pen name, not the
  // author's. In 16 signed bits 40000 would turn into -25536, so that row shows that the number
  // keeps its width.
  Case cases[] = {
      {"read", "ALICE", "Al", 7, false, "[ Al, " + dateAndTime(true) + "; #7" + by + "ALICE ]", "Al"},
      {"new", "ALICE", "Al", 8, true, "*** Al, " + dateAndTime(true) + "; #8" + by + "ALICE ***", "Al"},
      {"anonymous", nullptr, "", 9, false, "[ " + anonymous + ", " + dateAndTime(false) + "; #9 ]", anonymous},
      {"anonymous new", nullptr, "", 9, true, "*** " + anonymous + ", " + dateAndTime(false) + "; #9 ***", anonymous},
      {"pen name of 64", "BOB", long64, 1, false, "[ " + long64 + ", " + dateAndTime(true) + "; #1" + by + "BOB ]",
       long64},
      {"pen name of 65 cut", "BOB", long65, 1, false,
       "[ " + long65.substr(0, 64) + ", " + dateAndTime(true) + "; #1" + by + "BOB ]", long65.substr(0, 64)},
      {"number above 32767", "C", "", 40000, false, "[ , " + dateAndTime(true) + "; #40000" + by + "C ]", ""},
  };
  for (const Case& c : cases) {
    auto made = comment(c.author, c.pen, c.number);
    CAppendHeader header(made.get(), nullptr, c.isNew, true);
    EXPECT_EQ(header.text().str(), c.text) << c.name;
    EXPECT_EQ(header.writerName()->str(), c.writer) << c.name;
    EXPECT_EQ(header.writerLength(), static_cast<int>(c.writer.size())) << c.name;
    // The text-only header carries its text and draws nothing.
    TBitMap target(50, 20, false);
    TPort port(&target);
    EXPECT_FALSE(header.drawDIB(&port, 0, 0)) << c.name;
  }
  // Without a comment there is no strip either, although the last argument, false, asks for one as
  // in the tests below.
  CAppendHeader empty(nullptr, nullptr, true, false);
  EXPECT_TRUE(empty.text().isEmpty());
  EXPECT_FALSE(empty.hasBitmap());
}

TEST(CommentHeader, TheMonochromeTextLosesItsRealMarks) {
  auto made = comment("ALICE", "Al", 3);
  for (bool isNew : {false, true}) {
    CAppendHeader header(made.get(), nullptr, isNew, true);
    std::string inner = header.innerText().str();
    // The same text for both, although the marks differ in length: "*** " has four characters and
    // "[ " two, so cutting a fixed number would fail one of them.
    EXPECT_EQ(inner, "Al, " + dateAndTime(true) + "; #3" + resString(480) + "ALICE") << isNew;
  }
}

TEST(CommentHeader, RedForNewGreenForReadOnTheScreen) {
  auto made = comment("ALICE", "Al", 3);
  for (bool isNew : {false, true}) {
    CAppendHeader header(made.get(), nullptr, isNew, false);
    ASSERT_TRUE(header.hasBitmap());
    ASSERT_NE(header.image(), nullptr);
    // Sampled 3 pixels from the left at half height, where the strip's own colour is expected and
    // not its lettering.
    QColor face(header.image()->pixel(3, header.image()->height() / 2));
    EXPECT_EQ(face, isNew ? QColor(255, 0, 0) : QColor(0, 255, 0)) << isNew;
    int w, h;
    header.getSize(w, h);
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 8);
  }
}

TEST(CommentHeader, MonochromeTargetsGetBlackForNewAndWhiteForRead) {
  auto made = comment("ALICE", "Al", 3);
  for (bool isNew : {false, true}) {
    CAppendHeader header(made.get(), nullptr, isNew, false);
    TBitMap target(400, 40, true);
    TPort port(&target);
    int w = 0, h = 0;
    // Asks for the size on this port, which differs from getSize's; `h` then places the sample
    // below.
    header.displaySize(&port, w, h);
    ASSERT_TRUE(header.drawDIB(&port, 0, 0)) << isNew;
    ASSERT_NE(target.image(), nullptr);
    QColor face(target.image()->pixel(3, h / 2));
    // Black has lightness 0 and white 255, so 128 parts them: a read comment must be above it, a
    // new one not.
    EXPECT_EQ(face.lightness() > 128, !isNew) << isNew;
    // Narrower than the strip with its marks.
    int sw, sh;
    header.getSize(sw, sh);
    EXPECT_LT(w, sw) << isNew;
  }
}

}  // namespace
