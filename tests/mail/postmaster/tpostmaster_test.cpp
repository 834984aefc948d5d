// Verifies the PostMaster on a logged-in frame over a real store: who it
// is (the letter case counts), its mailboxes opened at its start with a
// refused login worded and written into its log topic as a comment of the
// PostMaster's, tried again at each run with the same failure written
// once, and both boxes when there is no log topic to write to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/jobs/cbktask.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/postmaster/tpostmaster.h"
#include "ole/toleapp.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

// Simple MAPI that refuses every log-on while told to, and has no mail.
class RefusingMapi : public SimpleMapi {
 public:
  int logons = 0;
  bool refuse = true;
  int sendMail(LHANDLE, std::uintptr_t, const MapiMessage&, std::uint32_t, std::uint32_t) override { return 2; }
  int logon(std::uintptr_t, const std::string&, const std::string&, std::uint32_t, std::uint32_t,
            LHANDLE& session) override {
    ++logons;
    session = refuse ? 0 : 5;
    return refuse ? kMailLoginFailed : 0;
  }
  int logoff(LHANDLE, std::uintptr_t, std::uint32_t, std::uint32_t) override { return 0; }
  int deleteMail(LHANDLE, std::uintptr_t, const std::string&, std::uint32_t, std::uint32_t) override { return 2; }
  int findNext(LHANDLE, std::uintptr_t, const std::string&, const std::string&, std::uint32_t, std::uint32_t,
               std::string&) override {
    return 16;
  }
  int readMail(LHANDLE, std::uintptr_t, const std::string&, std::uint32_t, std::uint32_t,
               std::unique_ptr<MapiMessage>&) override {
    return 2;
  }
  int freeBuffer(const void*) override { return 0; }
  int resolveName(LHANDLE, std::uintptr_t, const std::string&, std::uint32_t, std::uint32_t,
                  std::unique_ptr<MapiRecipDesc>&) override {
    return 14;
  }
};

class PostMaster : public frame_test::FrameOnDatabase {
 protected:
  void SetUp() override {
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    FrameOnDatabase::SetUp();
    mapiLibraryFinder() = [this](std::string_view) { return mapi; };
    manager().setPostMasterId(VString("TESTER"));
    auto systems = std::make_unique<VOrdCollect>();
    auto* box = new TMBMAPI;
    box->loginName = VString("pm@example.org");
    systems->add(box);
    ASSERT_EQ(manager().setMailSystems(std::move(systems)), 0);
  }
  void TearDown() override {
    postMaster.reset();
    // The log's comments started their indexing.
    for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
      frame->taskProgress(job, 100);
      delete job;
    }
    mapiLibraryFinder() = nullptr;
    FrameOnDatabase::TearDown();
    gOleApp = nullptr;
  }
  ConfManager& manager() { return *server->manager(); }
  void makeLogTopic() {
    std::unique_ptr<Conference> root = manager().getRootConf();
    ASSERT_TRUE(manager().createConf(VString("PostMaster's Log"), root.get(), VString("TESTER")));
  }
  // The comments of the log topic as "pen name: text".
  std::vector<std::string> logComments() {
    CTopView::FoundConference log = frame->findConferenceByName(VString("PostMaster's Log"));
    std::vector<std::string> out;
    if (!log) return out;
    std::int32_t last = log.topic->lastAppendNumber();
    std::unique_ptr<VOrdCollect> read = last > 0 ? log.topic->getAppends(1, last) : nullptr;
    for (std::size_t i = 0; read && i < read->count(); ++i) {
      auto* comment = static_cast<CAppend*>(read->at(i));
      auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
      const VString* pen = comment->textPart(CAppend::kPenName);
      std::string text = pen ? pen->str() + ": " : ": ";
      for (std::size_t k = 0; items && k < items->count(); ++k)
        if (auto* run = dynamic_cast<VString*>(items->at(k))) text += run->str();
      out.push_back(text);
    }
    if (read) read->deleteAll();
    return out;
  }

  TOleApp app;
  std::shared_ptr<RefusingMapi> mapi = std::make_shared<RefusingMapi>();
  std::unique_ptr<TPostMaster> postMaster = std::make_unique<TPostMaster>();
};

TEST_F(PostMaster, OnlyTheUserNamedExactlyIsThePostMaster) {
  manager().setPostMasterId(VString("tester"));
  EXPECT_FALSE(postMaster->initPostMaster(*frame)) << "the letter case counts";
  EXPECT_FALSE(postMaster->isPostMasterOn());
  EXPECT_EQ(mapi->logons, 0) << "no mailbox opened for someone else";
  manager().setPostMasterId(VString("TESTER"));
  ASSERT_NO_FATAL_FAILURE(makeLogTopic());
  EXPECT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_TRUE(postMaster->isPostMasterOn());
  EXPECT_EQ(mapi->logons, 1);
}

TEST_F(PostMaster, ARefusedLoginIsWrittenIntoTheLogTopic) {
  ASSERT_NO_FATAL_FAILURE(makeLogTopic());
  boxes.boxes.clear();
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_EQ(logComments(), std::vector<std::string>{
                               "PostMaster: Unable to `Open Session` on MAPI-compatible mail system - could not login. "
                               "If the mailbox name and password are correct, you may need to close another "
                               "mail-enabled application."});
  EXPECT_TRUE(boxes.boxes.empty()) << "an unattended PostMaster writes, it does not ask";
  // Each run tries the mailbox again; the same failure is written once.
  EXPECT_EQ(postMaster->run(false, false), 0);
  EXPECT_EQ(postMaster->run(false, false), 0);
  EXPECT_EQ(mapi->logons, 3);
  EXPECT_EQ(logComments().size(), 1u);
  // Once it works, a failure after is written again.
  mapi->refuse = false;
  EXPECT_EQ(postMaster->run(false, false), 1);
  static_cast<TMailBox*>(postMaster->mailSystems()->at(0))->closeSession();
  mapi->refuse = true;
  EXPECT_EQ(postMaster->run(false, false), 0);
  EXPECT_EQ(logComments().size(), 2u);
}

TEST_F(PostMaster, WithoutALogTopicBothBoxesShow) {
  boxes.boxes.clear();
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to append to PostMaster's error log topic 'PostMaster's Log'.");
  EXPECT_EQ(boxes.boxes[1].text.rfind("Unable to `Open Session`", 0), 0u);
  // A cancel is told nowhere.
  boxes.boxes.clear();
  TMBMAPI box;
  postMaster->mailError(kMailCancelled, &box, true, VString());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
