// Verifies the updates list over a frame on a real database: it lists the
// topics with new comments, held ones marked, with the first selected and
// the buttons following the selection; Open and Open All give the topics;
// Drop marks them read in the store and in the frame, ending a hold, and
// leaves a topic listed and unread when its record cannot be stored.
#include <gtest/gtest.h>

#include <QListWidget>

#include "platform/isam/scriptedengine.h"
#include "store/topics/cappend.h"
#include "store/topics/confdata.h"
#include "tests/frame/framedoubles.h"
#include "tests/windows/topiclists/topictree.h"
#include "tests/windows/windowshots.h"
#include "windows/topiclists/conftreebox.h"
#include "windows/topiclists/detail/cupdtdlg.h"

namespace {

using namespace frame_test;
using lists_test::lines;

class UpdatesList : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    for (const char* name : {"Lunch", "News", "Quiet"})
      topics.push_back(m.createConf(VString(name), root.get(), VString()));
  }
  void SetUp() override {
    // The database goes through an engine that a test can make refuse.
    real = isamSetEngine(&disk);
    start();
    for (auto& topic : topics) ASSERT_EQ(topic->addMember(*frame->user()), 0);
    add(*topics[0], 3);
    add(*topics[1], 1);
    Conference* news = loaded("News");
    std::unique_ptr<ConfData> record = frame->getConfUserRec(news->handle(), true);
    ASSERT_NE(record, nullptr);
    record->holdFlags = ConfData::kHeld;
    ASSERT_EQ(frame->putConfUserRec(*record), 0);
    frame->refreshConfStates(nullptr, nullptr, false);
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    topics.clear();
    isamSetEngine(real);
  }
  void add(Conference& topic, int n) {
    for (int i = 0; i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
      ASSERT_GT(topic.addAppend(std::move(comment)), 0);
    }
  }
  Conference* loaded(const char* name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    return nullptr;
  }
  std::vector<std::unique_ptr<Conference>> topics;
  ScriptedEngine disk{&isamEngine()};
  IsamEngine* real = nullptr;
};

TEST_F(UpdatesList, ListsTheTopicsWithNewCommentsAndOpensThem) {
  CUpdtDlg::Chosen chosen;
  CUpdtDlg dialog(*frame, chosen, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.title().str(), "Updates");
  EXPECT_EQ(lines(dialog.list()), (std::vector<std::string>{"Lunch  [3 appends]", "News  [1 append, on hold]"}));
  EXPECT_EQ(dialog.list().selectedIndexes(), std::vector<int>{0});
  CUpdtDlg again(*frame, chosen, VDialog::kBuildOnly);
  // The user's click is what the buttons follow.
  QListWidget* widget = static_cast<QListWidget*>(again.list().widget());
  again.widget()->show();
  QRect line = widget->visualItemRect(widget->item(0));
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, line.center());
  EXPECT_EQ(again.list().selCount(), 0);
  for (const char* name : {"open", "openAll", "drop"}) EXPECT_FALSE(again.isControlEnabled(name)) << name;
  EXPECT_TRUE(again.isControlEnabled("close"));
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                    widget->visualItemRect(widget->item(1)).center());
  EXPECT_TRUE(again.isControlEnabled("open"));
  again.press("open");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->size(), 1u);
  EXPECT_TRUE(chosen->front().isEqual(&loaded("News")->handle()));
  CUpdtDlg all(*frame, chosen, VDialog::kBuildOnly);
  EXPECT_EQ(chosen, nullptr) << "each run starts with no result";
  all.press("openAll");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->size(), 2u);
  CUpdtDlg closed(*frame, chosen, VDialog::kBuildOnly);
  closed.press("close");
  EXPECT_EQ(closed.result(), VDialog::kOk);
  EXPECT_EQ(chosen, nullptr);
}

TEST_F(UpdatesList, DropMarksTheTopicsReadAndEndsTheHold) {
  CUpdtDlg::Chosen chosen;
  CUpdtDlg dialog(*frame, chosen, VDialog::kBuildOnly);
  dialog.widget()->show();
  ASSERT_TRUE(windows_test::save(windows_test::framed(dialog), "updates.png"));
  dialog.list().setSel(1, true);
  windows_test::activate(dialog.widget());
  QTest::keyClick(dialog.list().widget(), Qt::Key_Delete);
  EXPECT_TRUE(lines(dialog.list()).empty()) << "dropped topics leave the list";
  for (const char* name : {"open", "openAll", "drop"}) EXPECT_FALSE(dialog.isControlEnabled(name)) << name;
  Conference* news = loaded("News");
  EXPECT_EQ(news->unreadCount, 0);
  EXPECT_FALSE(news->status & (kConfUnread | kConfHeld));
  std::unique_ptr<ConfData> record = frame->getConfUserRec(news->handle(), false);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->lastRead, 1);
  EXPECT_FALSE(record->holdFlags & ConfData::kHeld) << "the stored record ends the hold too";
  EXPECT_EQ(frame->getConfUserRec(loaded("Lunch")->handle(), false)->lastRead, 3);
  EXPECT_FALSE(frame->isUpdated());
}

TEST_F(UpdatesList, ATopicWhoseRecordIsNotStoredStaysListedAndUnread) {
  CUpdtDlg::Chosen chosen;
  CUpdtDlg dialog(*frame, chosen, VDialog::kBuildOnly);
  dialog.list().setSel(1, true);
  // The disk refuses every write from now on.
  for (const char* op : {"addVRecord", "reWriteVRecord", "addRecord", "writeAtPosition"})
    disk.fail(op, kIsamWriteFailed, -1, -1);
  boxes.boxes.clear();
  dialog.press("drop");
  EXPECT_EQ(lines(dialog.list()).size(), 2u);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
  EXPECT_TRUE(loaded("News")->status & kConfHeld);
  std::vector<std::string> texts;
  for (const auto& box : boxes.boxes) texts.push_back(box.text);
  // The database layer names the failed write first; then the topic.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Could not save user data for `Lunch`."), texts.end());
}

}  // namespace
