// Verifies the search options and their date entry: the date box in the
// three date orders, committing a field at its full width or when forced,
// replacing what is out of range and taking two-digit years by the one
// rule; the order in which OK checks the dates and the scope; Cancel
// restoring the scope with its marks; and the topic selection counting
// what it selected.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "foundation/tree.h"
#include "foundation/ttime.h"
#include "platform/views/kernel/veditline.h"
#include "platform/win/winmsgbox.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "tests/support/tempdir.h"
#include "tests/windows/topiclists/topictree.h"
#include "tests/windows/windowshots.h"
#include "windows/search/detail/csoptdlg.h"
#include "windows/search/csrchdlg.h"
#include "windows/search/detail/cstopdlg.h"
#include "windows/search/detail/tdatebox.h"
#include "windows/topiclists/conftreebox.h"

namespace {

using namespace lists_test;

// Builds the expected times as UTC, which agrees with the zone SetUp sets. The C fields count
// years from 1900 and months from 0, so 1995, 3, 10 is stored as 95, 2, 10. The hour defaults to
// noon, and minutes and seconds stay zero. The unsigned result has room for the 2099 dates used
// further down, which a signed 32-bit number could not hold.
std::uint32_t at(int year, int month, int day, int hour = 12) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return static_cast<std::uint32_t>(timegm(&tm));
}

// Reads the fields by their place from the left, not by their meaning, so the result shows the
// order of the date picture: 10 March 1995 reads 10/03/1995 under dd.MM.yy. The slashes are added
// here and say nothing of the separators on screen.
std::string shown(TDateBox& box) {
  return box.fieldAt(0).text().str() + "/" + box.fieldAt(1).text().str() + "/" + box.fieldAt(2).text().str();
}

// Sends real key events, so that the field reacts as it does to a user. Selecting everything first
// makes the new text replace the old. An empty text would send no key at all, so Delete removes
// the selection instead.
void typeInto(VEditLine& field, const char* text) {
  auto* edit = static_cast<QLineEdit*>(field.widget());
  edit->selectAll();
  if (*text) QTest::keyClicks(edit, text);
  else QTest::keyClick(edit, Qt::Key_Delete);
}

class DateBoxTest : public ::testing::Test {
 protected:
  // The zone has to be UTC because at() counts in UTC; with another zone the hour checks would be
  // off. tzset makes the C library take up the changed variable.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // The settings are read again only after the directories are restored, otherwise the picture a
  // test wrote would still hold for the next one.
  void TearDown() override {
    dirs_.restore();
    readIntlSettings();
  }
  // Takes effect only through the second call, which reads the file just written. The cases call
  // this before they build their box.
  void picture(const char* p) {
    dirs_.writeWinIni(std::string("[intl]\nsShortDate=") + p + "\n");
    readIntlSettings();
  }
  UserDirs dirs_{"datebox"};
};

TEST_F(DateBoxTest, CommitsAndValidatesInTheThreeOrders) {
  // One entry into one field. With force the commit is asked for through date(); without it the
  // typing alone has to bring it about. The meaning of valid follows from that: date() did not
  // return -1, or the field still shows what was typed.
  struct Step {
    TDateBox::Field field;
    const char* typed;
    bool force;
    bool valid;
    const char* after;  // month/day/year, whatever the order
  };
  struct Case {
    const char* picture;
    const char* first;  // the fields from the left at the start
    // The steps run on one box, each starting from the date the one before left. In the first case
    // the day becomes 4 and stays 4 through all the later month and year steps.
    std::vector<Step> steps;
  } cases[] = {
      {"MM/dd/yy",
       "03/10/1995",
       {{TDateBox::kDay, "4", true, true, "03/04/1995"},
        {TDateBox::kDay, "45", false, false, "03/04/1995"},
        {TDateBox::kMonth, "12", false, true, "12/04/1995"},
        {TDateBox::kYear, "20", false, true, "12/04/1995"},
        {TDateBox::kYear, "2025", false, true, "12/04/2025"},
        {TDateBox::kYear, "07", true, true, "12/04/2007"},
        {TDateBox::kYear, "70", true, true, "12/04/1970"},
        {TDateBox::kYear, "95", true, true, "12/04/1995"},
        {TDateBox::kYear, "0", true, true, "12/04/2000"},
        {TDateBox::kYear, "1850", false, false, "12/04/2000"},
        {TDateBox::kDay, "0", true, false, "12/04/2000"}}},
      {"dd.MM.yy", "10/03/1995", {{TDateBox::kDay, "31", false, true, "03/31/1995"}}},
      {"yy-MM-dd", "1995/03/10", {{TDateBox::kMonth, "13", false, false, "03/10/1995"}}},
  };
  for (const Case& c : cases) {
    picture(c.picture);
    VDialog dialog(nullptr, "Date", 10, 10, 200, 60);
    TDateBox box({10, 10, 120, 24}, &dialog, VString("Start date"), 35);
    box.setDate(at(1995, 3, 10));
    EXPECT_EQ(shown(box), c.first) << c.picture;
    for (const Step& s : c.steps) {
      typeInto(box.field(s.field), s.typed);
      // date() is asked before value() is read below, because it is what commits a field that is
      // not at its full width. A day of 0 makes it return -1, and the value stays at 12/04/2000.
      bool valid = s.force ? box.date() != -1 : true;
      // Typing 45 as a day fills the field, which is then put back, so the text differs from what
      // was typed. Typing 20 as a year is only half the width: the text stays and the value
      // remains in 1995.
      if (!s.force) valid = box.field(s.field).text().str() == s.typed;
      EXPECT_EQ(valid, s.valid) << c.picture << " " << s.typed;
      TTime value(box.value());
      char got[32];
      // Always written as month, day and year, so that the expected dates read alike under all
      // three pictures.
      std::snprintf(got, sizeof got, "%02d/%02d/%04d", value.month(), value.day(), value.year());
      EXPECT_EQ(std::string(got), s.after) << c.picture << " " << s.typed;
      EXPECT_EQ(TTime(box.value()).hour(), 12) << "the time of day stays";
    }
  }
}

TEST_F(DateBoxTest, TheSpinArrowsStepTheFieldWithTheFocus) {
  VDialog dialog(nullptr, "Date", 10, 10, 200, 60);
  TDateBox box({10, 10, 120, 24}, &dialog, VString("Start date"), 35);
  box.setDate(at(1995, 1, 31));
  // The arrows act on the field that has the focus, and a field can take the focus only in a
  // window that is on the screen.
  windows_test::showExposed(dialog.widget());
  box.field(TDateBox::kDay).setFocus();
  box.spin(1);
  EXPECT_EQ(box.value(), at(1995, 2, 1)) << "day 32 is the first of the next month";
  box.field(TDateBox::kYear).setFocus();
  box.spin(-1);
  EXPECT_EQ(box.value(), at(1994, 2, 1));
}

// A day the new month or year lacks is carried forward, not cut to the last day. 30 February 1995
// is two days past the 28th and becomes 2 March; 29 February moved to 1995 becomes 1 March. Day
// and month then both have to be shown anew, though only one field was typed in.
TEST_F(DateBoxTest, ACommitThatRollsTheDateOverShowsEveryFieldItMoved) {
  struct Case {
    const char* name;
    std::uint32_t start;
    TDateBox::Field field;
    const char* typed;
    std::uint32_t value;
    const char* shown;  // month/day/year
  } cases[] = {
      {"February has no 30th", at(1995, 1, 30), TDateBox::kMonth, "02", at(1995, 3, 2), "03/02/1995"},
      {"1995 has no 29th of February", at(1996, 2, 29), TDateBox::kYear, "1995", at(1995, 3, 1), "03/01/1995"},
      {"nothing rolls over", at(1995, 1, 10), TDateBox::kMonth, "04", at(1995, 4, 10), "04/10/1995"},
  };
  for (const Case& c : cases) {
    VDialog dialog(nullptr, "Date", 10, 10, 200, 60);
    TDateBox box({10, 10, 120, 24}, &dialog, VString("Start date"), 35);
    box.setDate(c.start);
    // The typed texts fill their fields, two digits for a month and four for a year, so they
    // commit without date() being called.
    typeInto(box.field(c.field), c.typed);
    EXPECT_EQ(box.value(), c.value) << c.name;
    EXPECT_EQ(shown(box), c.shown) << c.name;
  }
  // A part the commit left alone keeps the digits being typed there.
  VDialog dialog(nullptr, "Date", 10, 10, 200, 60);
  TDateBox box({10, 10, 120, 24}, &dialog, VString("Start date"), 35);
  box.setDate(at(1995, 1, 30));
  // The 19 is half a year and is not committed, so the date is still in 1995 when the month turns
  // it into 2 March. Month and day are rewritten; the year did not move, so its field keeps the
  // 19.
  typeInto(box.field(TDateBox::kYear), "19");
  typeInto(box.field(TDateBox::kMonth), "02");
  EXPECT_EQ(shown(box), "03/02/19");
}

class OptionsTest : public DateBoxTest {
 protected:
  void SetUp() override {
    DateBoxTest::SetUp();
    // North is the one topic without the joined flag, so its search mark tells the joined scope
    // from the scope of all topics.
    tree = std::make_unique<OwnedTree>(makeTree({{0, new TestTopic("Sales", 2, 1, kConfJoined)},
                                                 {1, new TestTopic("North", 3, 1)},
                                                 {0, new TestTopic("Admin", 4, 1, kConfJoined)}}));
    parameters.setTree(tree->get());
    parameters.setStartDate(at(2024, 1, 1, 0));
    parameters.setEndDate(at(2024, 12, 31, 23));
    // Puts the scope held in the parameters onto the topics as kConfInSearch marks. It comes after
    // the tree and the parameters are set up, since it works from both.
    CSrchDlg::markScope(*tree->get(), parameters);
  }
  // Declared before the parameters, which keep a pointer into it, so that it is destroyed after
  // them.
  std::unique_ptr<OwnedTree> tree;
  CSearchData parameters;
  VString filter;
  ScriptedMessageBoxes boxes;
};

TEST_F(OptionsTest, OkChecksTheDatesAndTheScopeInOrder) {
  // The dialog is only built and not run, so the constructor returns and the test calls ok()
  // itself.
  CSOptDlg dialog(nullptr, parameters, filter, VDialog::kBuildOnly);
  EXPECT_TRUE(dialog.isChecked("all"));
  EXPECT_FALSE(dialog.isControlEnabled("select"));
  dialog.widget()->show();
  ASSERT_TRUE(windows_test::save(windows_test::framed(dialog), "options.png"));
  struct Case {
    const char* name;
    std::uint32_t start, end;
    // Text typed over the day once both dates are set; null leaves that date as it is. A day of 0
    // is what makes a date invalid here.
    const char* badStart;
    const char* badEnd;
    const char* message;
    const char* focus;
  } cases[] = {
      {"both bad: the end first", at(2024, 1, 1), at(2024, 2, 1), "0", "0", "Please enter a valid date.", "end"},
      {"a bad start", at(2024, 1, 1), at(2024, 2, 1), "0", nullptr, "Please enter a valid date.", "start"},
      {"end before start", at(2024, 3, 1), at(2024, 2, 1), nullptr, nullptr,
       "Starting date may not be \nlater than the ending date.", "start"},
      {"a start in the future", at(2099, 1, 1), at(2099, 2, 1), nullptr, nullptr,
       "Starting date may not be \nlater than today's date.", "start"},
  };
  for (const Case& c : cases) {
    dialog.startBox().setDate(c.start);
    dialog.endBox().setDate(c.end);
    if (c.badStart) typeInto(dialog.startBox().field(TDateBox::kDay), c.badStart);
    if (c.badEnd) typeInto(dialog.endBox().field(TDateBox::kDay), c.badEnd);
    // Emptied just before OK, so that the count of one shows that the check stops at the first
    // fault even when both dates are bad.
    boxes.boxes.clear();
    dialog.ok();
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].text, c.message) << c.name;
    EXPECT_EQ(dialog.result(), VDialog::kCancel) << c.name << ": the dialog stays";
  }
  dialog.startBox().setDate(at(2024, 5, 5));
  dialog.endBox().setDate(at(2024, 5, 5));
  // The dates pass now, so OK goes on to the scope, which is for chosen topics while none is
  // chosen.
  dialog.press("selected");
  EXPECT_TRUE(dialog.isControlEnabled("select"));
  boxes.boxes.clear();
  dialog.ok();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Please select at least one topic to search,\nor choose `All available` or `All joined`.");
  dialog.press("joined");
  dialog.setChecked("case", true);
  boxes.boxes.clear();
  dialog.ok();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(dialog.result(), VDialog::kOk) << "a start equal to the end is taken";
  // The joined scope is held as two flags together: all topics, narrowed to the joined ones.
  EXPECT_TRUE(parameters.allTopics() && parameters.joinedOnly() && parameters.caseSensitive());
  EXPECT_EQ(parameters.startDate(), at(2024, 5, 5));
  EXPECT_FALSE(tree->topic("North")->status & kConfInSearch) << "the joined scope is marked";
}

TEST_F(OptionsTest, CancelRestoresTheScopeAndItsMarks) {
  CSOptDlg dialog(nullptr, parameters, filter, VDialog::kBuildOnly);
  dialog.press("joined");
  dialog.startBox().setDate(at(2024, 5, 5));
  dialog.ok();
  ASSERT_TRUE(parameters.joinedOnly());
  EXPECT_FALSE(tree->topic("North")->status & kConfInSearch);
  // The second dialog finds the joined scope. Its ok() has already written the scope of all topics
  // when cancel() is called, so cancelling has to undo stored settings and tree marks, not just
  // drop what the controls show.
  CSOptDlg again(nullptr, parameters, filter, VDialog::kBuildOnly);
  EXPECT_TRUE(again.isChecked("joined"));
  again.press("all");
  again.ok();
  again.cancel();
  EXPECT_TRUE(parameters.joinedOnly()) << "the scope is back as the dialog found it";
  EXPECT_FALSE(tree->topic("North")->status & kConfInSearch);
  EXPECT_EQ(parameters.startDate(), at(2024, 5, 5)) << "Cancel keeps the dates as they were";
}

TEST_F(OptionsTest, TheTopicSelectionCountsWhatItSelected) {
  parameters.setAllTopics(false);
  // Marking again with the scope of all topics switched off is what lets the dialog start with an
  // empty right list.
  CSrchDlg::markScope(*tree->get(), parameters);
  CSTopDlg dialog(nullptr, parameters, filter, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.left().count(), 3);
  EXPECT_EQ(dialog.right().count(), 0);
  dialog.press("addAll");
  EXPECT_EQ(dialog.left().count(), 0);
  EXPECT_EQ(dialog.right().count(), 3) << "every topic but the root";
  dialog.right().setSel(0, true);
  dialog.press("remove");
  EXPECT_EQ(dialog.left().count(), 1);
  dialog.press("joined");
  EXPECT_EQ(dialog.right().count(), 0) << "switching Include empties the selection";
  dialog.press("addAll");
  EXPECT_EQ(dialog.right().count(), 2) << "North is selected but not joined, so neither listed";
  dialog.ok();
  EXPECT_EQ(dialog.result(), VDialog::kOk);
  // The number kept is that of the lines on the right, Sales and Admin.
  EXPECT_EQ(parameters.topicCount(), 2);
  EXPECT_TRUE(tree->topic("North")->status & kConfInSearch) << "yet it is searched";
}

}  // namespace
