// Verifies the activity log viewer over a log of known records: the range
// it opens with, the line of each kind of record, one look-up for a run of
// records about one topic, "user" for a group change and "Unknown" for a
// type it does not know, an empty list for "from" above "to", and the
// refusal of a number that is not above 0; and over a real database, what
// the log of a new topic shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "foundation/terrormgr.h"
#include "platform/views/core/vcollect.h"
#include "store/manager/confmgrshell.h"
#include "store/records/conflog.h"
#include "store/topics/confshell.h"
#include "tests/store/support/installed.h"
#include "tests/windows/windowshots.h"
#include "windows/activitylog/clogdlg.h"

namespace {

using namespace windows_test;

class NamedTopic : public ConfShell {
 public:
  NamedTopic(std::int32_t number, const std::string& name) {
    handle_ = CHandle(number, 1, 1, number);
    name_ = VString(name);
  }
};

// A change log in memory, numbered from 1, with the topics it names.
class LogManager : public ConfMgrShell {
 public:
  // Numbers start at 1, so the count is also the last number; an empty log gives 0.
  std::int32_t lastLogSeqno() override { return static_cast<std::int32_t>(log.size()); }
  // `sequence` goes in as the first number wanted and comes out as the last one in the log. With
  // 30 records, 25 returns the six records 25 to 30 and leaves 30 behind. A start past the end
  // gives an empty collection, not null.
  std::unique_ptr<VOrdCollect> readLog(std::int32_t& sequence) override {
    auto records = std::make_unique<VOrdCollect>();
    // Number n stands at index n - 1. The clamp comes before the cast: 0 would otherwise become
    // -1, then a huge unsigned index, and nothing would be read.
    for (std::size_t i = static_cast<std::size_t>(std::max(sequence, 1) - 1); i < log.size(); ++i) {
      // A copy, so that the collection holds no pointer into `log`, whose records move when the
      // vector grows.
      records->add(new ConfLog(log[i]));
    }
    sequence = lastLogSeqno();
    return records;
  }
  // Counts the call before it searches, so numbers without a topic count too. The viewer shows
  // null as NIL, as for 12 below.
  std::unique_ptr<Conference> getConfByNumber(std::int32_t number) override {
    ++lookups[number];
    auto found = topics.find(number);
    if (found == topics.end()) return nullptr;
    return std::make_unique<NamedTopic>(number, found->second);
  }
  // Records of the type about the topic, a second apart.
  void fill(std::size_t count, std::int16_t type = kLogAppend, std::int32_t topic = 7) {
    // The size is taken before the record goes in: the first is stamped kStart, the thirtieth
    // kStart + 29, and a second fill carries on from there.
    for (std::size_t i = 0; i < count; ++i)
      log.emplace_back(type, topic, kStart + static_cast<std::uint32_t>(log.size()));
  }

  static constexpr std::uint32_t kStart = 1700000000;  // 11/14 22:13:20 UTC
  std::vector<ConfLog> log;
  std::map<std::int32_t, std::string> topics{{7, "Harbour"}, {9, "Lighthouse"}};
  std::map<std::int32_t, int> lookups;
};

// Times show in UTC while a test runs.
class ActivityLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, as setenv may invalidate the pointer getenv gave.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (oldTz_.empty()) unsetenv("TZ");
    else setenv("TZ", oldTz_.c_str(), 1);
    // Makes the C library take up the zone just put back; changing the variable alone need not do
    // so.
    tzset();
  }
  static std::vector<std::string> lines(const CLogDlg& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.lineCount(); ++i) out.push_back(d.line(i).str());
    return out;
  }
  static void retype(CLogDlg& d, const char* name, const std::string& text) {
    auto* edit = d.widget()->findChild<QLineEdit*>(name);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  std::string oldTz_;
};

// The viewer opens at the last number less 100, but not below 1: 500 gives 400 to 500, which is
// 101 lines as both ends count. 101 records are the edge, where 101 - 100 is just 1; for 50 the
// start is held at 1.
TEST_F(ActivityLog, OpensOnTheLastHundredAndOneRecords) {
  struct Case {
    std::size_t records;
    std::string from, to;
    int lines;
  };
  for (const Case& c : {Case{50, "1", "50", 50}, Case{500, "400", "500", 101}, Case{101, "1", "101", 101}}) {
    LogManager manager;
    manager.fill(c.records);
    CLogDlg dialog(nullptr, &manager, VDialog::kBuildOnly);
    EXPECT_EQ(dialog.text("last").str(), std::to_string(c.records)) << c.records;
    EXPECT_EQ(dialog.text("from").str(), c.from) << c.records;
    EXPECT_EQ(dialog.text("to").str(), c.to) << c.records;
    EXPECT_EQ(dialog.lineCount(), c.lines) << c.records;
  }
}

TEST_F(ActivityLog, TheLineOfEachRecord) {
  LogManager manager;
  // The order of the topics decides the look-ups: 0 gets NIL without one, 7 and 7 share one, 9 and
  // 9 share one, 12 finds nothing, and 7 is looked up again since 12 came between. The offsets
  // give the times: 61 seconds after 22:13:20 is 22:14:21, and 86400 is the next day.
  manager.log = {
      {kLogInitial, 0, LogManager::kStart},
      {kLogAdd, 7, LogManager::kStart + 61},
      {kLogAppend, 7, LogManager::kStart + 62},
      {kLogRename, 9, LogManager::kStart + 3600},
      {kLogGroupChange, 9, LogManager::kStart + 3601},
      {kLogMemberChange, 12, LogManager::kStart + 86400},
      {11, 7, LogManager::kStart + 86401},
  };
  CLogDlg dialog(nullptr, &manager, VDialog::kBuildOnly);
  EXPECT_EQ(lines(dialog), (std::vector<std::string>{
                               "11/14 22:13:20  1  0:Initial  0:NIL",
                               "11/14 22:14:21  2  2:Add  7:Harbour",
                               "11/14 22:14:22  3  8:Append  7:Harbour",
                               "11/14 23:13:20  4  5:Rename  9:Lighthouse",
                               "11/14 23:13:21  5  10:GroupChange  9:Lighthouse",
                               "11/15 22:13:20  6  7:MbrChange  12:NIL",
                               "11/15 22:13:21  7  11:Unknown  7:Harbour",
                           }));
  // A run of records about one topic is looked up once; the group change
  // keeps the name of the record before it, which had the same number.
  EXPECT_EQ(manager.lookups[7], 2);
  EXPECT_EQ(manager.lookups[9], 1);
  EXPECT_EQ(manager.lookups.count(0), 0u);
}

// 42 differs from the 7 before it, so there is no name to keep: the line says "user", and no topic
// 42 is looked up.
TEST_F(ActivityLog, AGroupChangeAfterAnotherNumberNamesTheUser) {
  LogManager manager;
  manager.log = {{kLogAppend, 7, LogManager::kStart}, {kLogGroupChange, 42, LogManager::kStart + 1}};
  CLogDlg dialog(nullptr, &manager, VDialog::kBuildOnly);
  ASSERT_EQ(dialog.lineCount(), 2);
  EXPECT_EQ(dialog.line(1).str(), "11/14 22:13:21  2  10:GroupChange  42:user");
  EXPECT_EQ(manager.lookups.count(42), 0u);
}

TEST_F(ActivityLog, UpdateTakesTheRangeAndRefusesNumbersBelowOne) {
  LogManager manager;
  manager.fill(30);
  CLogDlg dialog(nullptr, &manager, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  save(framed(dialog), "clogdlg.png");
  struct Case {
    const char* name;
    std::string from, to;
    std::int32_t wantFrom, wantTo;
    int lines;
    bool refused;
  };
  // The rows run in order on one dialog, and a refused field keeps what an earlier row left. "0"
  // leaves "from" at the 12 of the row before while "to" becomes 20, so 12 to 20 gives 9 lines;
  // "many" then leaves that 20, and 3 to 20 gives 18. Moving a row changes what the later ones
  // expect.
  const Case cases[] = {
      {"a range inside the log", "5", "8", 5, 8, 4, false},
      {"a range past the log's end shows what there is", "25", "90", 25, 90, 6, false},
      {"from above to shows nothing", "12", "10", 12, 10, 0, false},
      {"zero is refused, the old value stays", "0", "20", 12, 20, 9, true},
      {"text is refused", "3", "many", 3, 20, 18, true},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    retype(dialog, "from", c.from);
    retype(dialog, "to", c.to);
    ASSERT_TRUE(dialog.press("ok")) << c.name;
    EXPECT_TRUE(dialog.isVisible()) << "Update keeps the viewer open: " << c.name;
    EXPECT_EQ(dialog.from(), c.wantFrom) << c.name;
    EXPECT_EQ(dialog.to(), c.wantTo) << c.name;
    // The field must show the value in force: after "0" is refused it reads 12 again.
    EXPECT_EQ(dialog.text("from").str(), std::to_string(c.wantFrom)) << c.name;
    EXPECT_EQ(dialog.lineCount(), c.lines) << c.name;
    EXPECT_EQ(boxes.boxes.size(), c.refused ? 1u : 0u) << c.name;
    if (c.refused) {
      EXPECT_EQ(gErrorMgr->lastCode(), 2508) << c.name;
      EXPECT_EQ(boxes.boxes[0].text, "Please input a number greater than 0.") << c.name;
    }
  }
  ASSERT_TRUE(dialog.press("cancel"));
  EXPECT_EQ(dialog.text("cancel").str(), "&Close");
}

class ActivityLogOnDatabase : public InstalledServer {};

TEST_F(ActivityLogOnDatabase, ANewTopicShowsInTheLog) {
  ConfManager* manager = server_->manager();
  std::unique_ptr<Conference> root = manager->getRootConf();
  std::unique_ptr<Conference> topic = manager->createConf(VString("Quayside"), root.get(), VString("SUP"));
  ASSERT_TRUE(topic);
  CLogDlg dialog(nullptr, manager, VDialog::kBuildOnly);
  ASSERT_GT(dialog.lineCount(), 0);
  std::string last = dialog.line(dialog.lineCount() - 1).str();
  // The search starts at the record's type, as the time and the sequence number before it depend
  // on the run.
  EXPECT_NE(last.find("2:Add  " + std::to_string(topic->number()) + ":Quayside"), std::string::npos) << last;
  EXPECT_EQ(dialog.text("last").str(), std::to_string(manager->lastLogSeqno()));
}

}  // namespace
