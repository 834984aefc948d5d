// Verifies the trace log: clamped levels, start and end lines appended to
// the log, traced groups, the line format and the settings dialog.
#include "foundation/ttrace.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/modal.h"
#include "tests/support/tempdir.h"
#include "platform/win/winmsgbox.h"

namespace {

// Drives a new TTrace in each test and reads back the log file it wrote. An entry is written only
// while tracing is on, its group is traced and its level is not above the level set. Groups are
// registered by number and name in SetUp, then chosen for tracing by name, while entries carry the
// number. The settings dialog sets the level, the choice of groups and the on switch together, so
// its tests check all three afterwards.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = std::make_unique<TTrace>("c:\\kftest");
    const std::pair<int, const char*> groups[] = {
        {101, "Log"}, {102, "User-related"}, {103, "Conference"}, {1, "TDatabase"}};
    // Registering a group doesn't trace it: isTraced stays false for 103 until the group is added
    // by name or everything is traced.
    for (auto [number, name] : groups) trace_->addGroup(number, name);
  }
  // Destroys the trace while dirs_, which provides its directory, still exists.
  void TearDown() override { trace_.reset(); }
  std::string log() const {
    // Binary mode keeps the \r\n line ends as written, since the tests compare them.
    std::ifstream in(trace_->fileName(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  UserDirs dirs_{"ttrace"};
  std::unique_ptr<TTrace> trace_;
};

TEST_F(Trace, LevelsAreClamped) {
  struct Case {
    int set, stored;
  } cases[] = {{120, 90}, {-5, 0}, {60, 60}};
  for (const auto& c : cases) {
    trace_->setLevel(c.set);
    EXPECT_EQ(trace_->level(), c.stored);
  }
}

TEST_F(Trace, StartAndEndLinesAreAppendedNeverTruncated) {
  EXPECT_EQ(trace_->fileName(), (dirs_.state() / "konferra" / "kftest.log").string());
  trace_->enable(true);
  trace_->enable(true);  // already on: nothing
  trace_->enable(false);
  trace_->enable(true);
  trace_->enable(false);
  std::regex line(R"(\d\d:\d\d:\d\d Trace (started|ended) on \d\d/\d\d/\d\d\r\n)");
  std::string text = log();
  // Two runs leave two started and two ended lines. A second enable(true) that wrote a line would
  // make five, and a log truncated at the second start would keep only two.
  auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator());
  EXPECT_EQ(count, 4) << text;
  EXPECT_NE(text.find("Trace started"), std::string::npos);
  EXPECT_LT(text.find("Trace started"), text.find("Trace ended"));
}

// The program names its groups at every start; a name given again keeps
// one entry (the sanitizer sees no key left behind) with the new number.
TEST_F(Trace, AGroupNamedAgainTakesTheNewNumber) {
  trace_->addGroup(104, "Log");
  std::unique_ptr<VOrdCollect> names = trace_->groupNames();
  EXPECT_EQ(names->count(), 4u);
  // The unique_ptr frees just the collection, so its entries have to be deleted first.
  names->deleteAll();
  EXPECT_EQ(trace_->addTracedGroup("Log"), 0);
  EXPECT_TRUE(trace_->isTraced(104));
  EXPECT_FALSE(trace_->isTraced(101));
}

TEST_F(Trace, OnlyTracedGroupsAtOrBelowTheLevelAreWritten) {
  EXPECT_EQ(trace_->addTracedGroup("Nope"), -1);
  EXPECT_EQ(trace_->addTracedGroup("Log"), 0);
  EXPECT_TRUE(trace_->isTraced(101));
  EXPECT_FALSE(trace_->isTraced(103));
  trace_->setLevel(50);
  trace_->enable(true);
  VString object;
  // With the level at 50, the entry at 50 passes because the limit is inclusive, the one at 60 is
  // dropped and the one at 40 passes. The note at level 10 is low enough but belongs to group 103,
  // which isn't traced.
  trace_->enter(&object, "open", 101, 50, "x");
  trace_->note(&object, "open", 103, 10, "not traced");
  trace_->leave(&object, "open", 101, 60);
  trace_->leave(&object, "open", 101, 40);
  trace_->enable(false);
  std::string text = log();
  EXPECT_NE(text.find(" -> VString::open, 101 , 50 , 'x'\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("not traced"), std::string::npos);
  EXPECT_NE(text.find("  <-VString::open, 101 , 40 \r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(", 60 "), std::string::npos);
  trace_->setTraceAll(true);
  EXPECT_TRUE(trace_->isTraced(103));
}

TEST_F(Trace, SettingsDialogWithLevelZeroAsksNothingMore) {
  ScriptedMessageBoxes boxes;
  // The answer is arranged beforehand because settingsDialog returns only after its modal dialog
  // has closed.
  whenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("answer")->setText("0");
    clickButton(dialog, "ok");
  });
  trace_->settingsDialog();
  EXPECT_EQ(trace_->level(), 0);
  // Level 0 ends the dialog early: no question about tracing all groups is asked, and tracing
  // stays off.
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(trace_->isOn());
}

TEST_F(Trace, SettingsDialogChoosesTheTracedGroups) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDNO);
  whenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("answer")->setText("70");
    clickButton(dialog, "ok");
    // Answering No leads to a second dialog with the group lists. Its handler is arranged from
    // inside the first one, so that it meets the later dialog.
    whenModal([](QWidget* lists) {
      auto* source = lists->findChild<QListWidget*>("source");
      for (const char* name : {"Log", "Conference"}) source->findItems(name, Qt::MatchExactly)[0]->setSelected(true);
      clickButton(lists, "add");
      clickButton(lists, "ok");
    });
  });
  trace_->settingsDialog();
  EXPECT_EQ(trace_->level(), 70);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Trace All groups?");
  EXPECT_EQ(boxes.boxes[0].style & MB_DEFMASK, unsigned(MB_DEFBUTTON2)) << "No is the default while not tracing all";
  EXPECT_TRUE(trace_->isTraced(101));
  EXPECT_TRUE(trace_->isTraced(103));
  EXPECT_FALSE(trace_->isTraced(102));
  EXPECT_TRUE(trace_->isOn());
  trace_->enable(false);
}

}  // namespace
