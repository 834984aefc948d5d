// Verifies a topic that another workstation deletes, here a second server
// object over the same database directory: the next poll takes it away as
// it does for this workstation's own deletions, with no box, whether its
// window is open or not; a read before that poll tells the user the topic
// is gone; a missing file of a topic that still exists is still reported
// as damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "store/manager/confmanager.h"
#include "store/topics/conffuncctree.h"
#include "tests/windows/topic/topicwindowfixture.h"

namespace {

using namespace frame_test;

const std::string kGone = "The `Lunch` conference is not available; it may have been deleted.";
const std::string kDamaged = "A Konferra file could not be opened.";

struct Case {
  const char* name;
  bool window;     // the topic's window is open on this workstation
  bool deleted;    // the other workstation deletes the topic, else loses its comment file
  bool readFirst;  // the window reads its conversation before the poll runs
  // The beginnings of the boxes shown; for damage, the store's own box
  // however often the reads meet the missing file.
  std::vector<std::string> boxes;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DeletedElsewhereTest : public topic_test::TopicWindowTest, public ::testing::WithParamInterface<Case> {
 protected:
  // This workstation lets go of the topic's files, as it does when it needs
  // the room for others; whatever the other one does to them then really
  // happens to them.
  void letGo(const char* name) {
    auto* topic = dynamic_cast<ConfFuncCtree*>(loaded(name));
    ASSERT_TRUE(topic);
    TDatabase* db = server->database();
    db->close(topic->openAppendFile(true));
    db->close(topic->openIndexFile(true));
  }
  // The other workstation adds a comment to the topic, then deletes the
  // topic or loses its comment file.
  bool elsewhere(const char* name, bool deleteTopic) {
    ScriptedMessageBoxes quiet;
    ServerFunc other((dir / "QORVCT.CFG").string());
    if (other.status() != 0) return false;
    std::unique_ptr<Conference> topic = other.manager()->openConfByName(VString(name));
    if (!topic) return false;
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
    if (topic->addAppend(std::move(comment)) <= 0) return false;
    if (deleteTopic) return other.manager()->deleteConf(*topic) == 0;
    auto& files = dynamic_cast<ConfFuncCtree&>(*topic);
    return other.database()->deleteFile(files.openAppendFile(false)) == 0;
  }
  bool isOpen(CMDIView* w) {
    std::vector<TTopicWindow*> windows = frame->topicWindows();
    return std::find(windows.begin(), windows.end(), w) != windows.end();
  }
  std::vector<std::string> boxBeginnings() {
    std::vector<std::string> shown;
    for (const std::string& text : boxTexts()) shown.push_back(text.substr(0, text.find('\n')));
    return shown;
  }
};

TEST_P(DeletedElsewhereTest, ThePollOrAReadFindsWhatHappened) {
  const Case& c = GetParam();
  CMDIView* w = c.window ? open("Lunch") : nullptr;
  ASSERT_EQ(w != nullptr, c.window);
  const CHandle handle = loaded("Lunch")->handle();
  letGo("Lunch");
  ASSERT_TRUE(elsewhere("Lunch", c.deleted));
  boxes.boxes.clear();
  if (c.readFirst) w->updateConversation(true);
  EXPECT_EQ(frame->checkUpdates(), c.deleted ? 0 : 1) << "the comment of a topic that went is no news";
  for (int i = 0; i < 20 && w && isOpen(w) == c.deleted; ++i) VNotifier::instance().waitYield(10);
  std::vector<std::string> shown = boxBeginnings();
  if (!c.deleted && !shown.empty()) shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  EXPECT_EQ(shown, c.boxes);
  EXPECT_EQ(frame->findLoadedConf(handle) == nullptr, c.deleted) << "the poll takes a deleted topic, and only that";
  if (w) {
    EXPECT_EQ(isOpen(w), !c.deleted) << "its window goes with it";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletedElsewhereTest,
                         ::testing::Values(Case{"PolledWithItsWindowOpen", true, true, false, {}},
                                           Case{"PolledWithItsWindowClosed", false, true, false, {}},
                                           Case{"ReadBeforeThePoll", true, true, true, {kGone}},
                                           Case{"DamagedWhileTheTopicStillExists", true, false, true, {kDamaged}}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
