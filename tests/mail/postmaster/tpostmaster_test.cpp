// Verifies the PostMaster on a logged-in frame over a real store: who it
// is (the letter case counts), its mailboxes opened at its start with a
// refused login worded and written into its log topic as a comment of the
// PostMaster's, tried again at each run with the same failure written
// once, and both boxes when there is no log topic to write to; the
// progress of a run over two mailboxes; and the question for a mailbox
// password this workstation does not keep, answered by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/jobs/cbktask.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/tpostmaster.h"
#include "platform/mailapi/mime/secretstore.h"
#include "ole/toleapp.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"

namespace {

namespace fs = std::filesystem;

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

// Simple MAPI with an inbox for each profile logged on: each message asks
// for the topic General by its subject.
class InboxMapi : public SimpleMapi {
 public:
  std::map<std::string, int> counts;  // messages by profile
  std::map<LHANDLE, std::string> profiles;
  std::string idOf(LHANDLE session, int n) { return profiles[session] + "#" + std::to_string(n); }

  int sendMail(LHANDLE, std::uintptr_t, const MapiMessage&, std::uint32_t, std::uint32_t) override { return 0; }
  int logon(std::uintptr_t, const std::string& profile, const std::string&, std::uint32_t, std::uint32_t,
            LHANDLE& session) override {
    session = static_cast<LHANDLE>(profiles.size() + 1);
    profiles[session] = profile;
    return 0;
  }
  int logoff(LHANDLE, std::uintptr_t, std::uint32_t, std::uint32_t) override { return 0; }
  int deleteMail(LHANDLE, std::uintptr_t, const std::string&, std::uint32_t, std::uint32_t) override { return 0; }
  int findNext(LHANDLE session, std::uintptr_t, const std::string&, const std::string& seed, std::uint32_t,
               std::uint32_t, std::string& id) override {
    int next = 0;
    while (!seed.empty() && next < counts[profiles[session]] && idOf(session, next) != seed) ++next;
    if (!seed.empty()) ++next;
    if (next >= counts[profiles[session]]) return 16;
    id = idOf(session, next);
    return 0;
  }
  int readMail(LHANDLE, std::uintptr_t, const std::string& id, std::uint32_t, std::uint32_t,
               std::unique_ptr<MapiMessage>& message) override {
    message = std::make_unique<MapiMessage>();
    message->subject = "konferra: General";
    message->noteText = "Mail " + id;
    message->originator.name = "Morag";
    message->originator.address = "morag@example.org";
    return 0;
  }
  int freeBuffer(const void*) override { return 0; }
  int resolveName(LHANDLE, std::uintptr_t, const std::string&, std::uint32_t, std::uint32_t,
                  std::unique_ptr<MapiRecipDesc>&) override {
    return 14;
  }
};

// The percents the progress box showed in a run with progress, over two
// mailboxes of these many messages each and a queue of more comments
// than the outgoing part has room for.
class PostMasterProgress : public PostMaster {
 protected:
  std::vector<int> runOver(int first, int second) {
    auto inbox = std::make_shared<InboxMapi>();
    inbox->counts = {{"first@example.org", first}, {"second@example.org", second}};
    mapiLibraryFinder() = [inbox](std::string_view) { return inbox; };
    auto systems = std::make_unique<VOrdCollect>();
    for (const char* login : {"first@example.org", "second@example.org"}) {
      auto* box = new TMBMAPI;
      box->loginName = VString(login);
      systems->add(box);
    }
    EXPECT_EQ(manager().setMailSystems(std::move(systems)), 0);
    EXPECT_TRUE(postMaster->initPostMaster(*frame));
    CTopView::FoundConference general = frame->findConferenceByName(VString("General"));
    EXPECT_TRUE(general);
    for (int i = 0; general && i < 30; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
      comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Tess"));
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString("Queued " + std::to_string(i)));
      comment->insertPart(CAppend::kContent, std::move(items));
      EXPECT_GT(general.topic->addAppend(std::move(comment)), 0);
    }
    dialogs.log.percents.clear();
    EXPECT_EQ(postMaster->run(true, false), 1);
    EXPECT_EQ(dialogs.log.progressOpen, 0) << "the box closes";
    return dialogs.log.percents;
  }
};

TEST_F(PostMasterProgress, IncomingStepsByMailboxToFiftyThenTwoAnEventToNinetyFive) {
  ASSERT_NO_FATAL_FAILURE(makeLogTopic());
  std::unique_ptr<Conference> root = manager().getRootConf();
  ASSERT_TRUE(manager().createConf(VString("General"), root.get(), VString("TESTER")));
  struct Case {
    int first, second;
    std::vector<int> incoming;  // up to and with the 50 the part ends at
  };
  const Case cases[] = {
      // Each message its share of the mailbox's 25; each mailbox ends at
      // its own step.
      {3, 1, {8, 16, 25, 25, 50, 50, 50}},
      {0, 2, {25, 37, 50, 50, 50}},
      {0, 0, {25, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second) + " messages");
    std::vector<int> shown = runOver(c.first, c.second);
    ASSERT_GT(shown.size(), c.incoming.size() + 2);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + static_cast<long>(c.incoming.size())), c.incoming);
    // Each comment of the queue 2 more, never beyond 95; 95 at the end of
    // the part, then 100.
    std::vector<int> outgoing(shown.begin() + static_cast<long>(c.incoming.size()), shown.end() - 2);
    ASSERT_GE(outgoing.size(), 30u);
    for (std::size_t i = 0; i < outgoing.size(); ++i)
      EXPECT_EQ(outgoing[i], std::min(95, 52 + 2 * static_cast<int>(i))) << "event " << i;
    EXPECT_EQ((std::vector<int>(shown.end() - 2, shown.end())), (std::vector<int>{95, 100}));
  }
  CTopView::FoundConference general = frame->findConferenceByName(VString("General"));
  ASSERT_TRUE(general);
  EXPECT_EQ(general.topic->lastAppendNumber(), 3 * 30 + 3 + 1 + 2) << "every message became a comment";
}

// Answers the password question each time it comes, and counts it;
// nothing is asked once it goes.
class PasswordQuestion {
 public:
  explicit PasswordQuestion(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == answered_) return;
      answered_ = modal;
      ++asked;
      answer_(modal);
    });
    timer_.start(5);
  }
  int asked = 0;

 private:
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  QPointer<QWidget> answered_;
};

// An Internet mailbox set up on another workstation: no password here.
class PostMasterPassword : public PostMaster {
 protected:
  void SetUp() override {
    home = frame_test::freshDirectory("secrets");
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // The file, never a secret service the machine may have.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    PostMaster::SetUp();
    auto systems = std::make_unique<VOrdCollect>();
    auto* box = new TMBVIM;
    box->loginName = VString("pm@example.org");
    box->dataPath = VString("imap://127.0.0.1:9/INBOX smtp://127.0.0.1:9");
    systems->add(box);
    ASSERT_EQ(manager().setMailSystems(std::move(systems)), 0);
    ASSERT_NO_FATAL_FAILURE(makeLogTopic());
  }
  void TearDown() override {
    PostMaster::TearDown();
    fs::remove_all(home);
  }
  std::optional<std::string> kept() {
    std::unique_ptr<mailmime::SecretStore> store = mailmime::SecretStore::openFile();
    std::unique_ptr<VOrdCollect> list = manager().mailSystems();
    std::optional<std::string> out =
        store->lookUp(mailboxSecretKey(mailDatabaseKey(*server), *static_cast<TMailBox*>(list->at(0))));
    list->deleteAll();
    return out;
  }
  std::string passwordInUse() { return static_cast<TMailBox*>(postMaster->mailSystems()->at(0))->password.str(); }
  fs::path home;
};

TEST_F(PostMasterPassword, AskedOnceNamingTheMailboxMaskedAndKeptHere) {
  std::string question;
  bool masked = false;
  PasswordQuestion typed([&](QWidget* box) {
    question = box->windowTitle().toStdString() + ": " + box->findChild<QLabel*>("question")->text().toStdString();
    auto* edit = box->findChild<QLineEdit*>("password");
    masked = edit && edit->hasFocus() && edit->echoMode() == QLineEdit::Password;
    QTest::keyClicks(edit, "s3cret");
    windows_test::save(windows_test::framed(*VDialog::running()), "cmailpassdlg.png");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_EQ(typed.asked, 1);
  EXPECT_EQ(question,
            "Mailbox Password: The PostMaster needs the password of the VIM-compatible mail mailbox `pm@example.org`, "
            "which this workstation does not keep yet. It will be kept here, never in the Konferra database.");
  EXPECT_TRUE(masked) << "the typing goes into a masked line";
  EXPECT_EQ(kept(), std::optional<std::string>("s3cret"));
  EXPECT_EQ(passwordInUse(), "s3cret");
  // Kept now: a restart finds it and asks nothing.
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_EQ(typed.asked, 1);
  EXPECT_EQ(passwordInUse(), "s3cret");
}

TEST_F(PostMasterPassword, ACancelledQuestionIsNotPutAgainInTheSession) {
  PasswordQuestion cancelled([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_EQ(cancelled.asked, 1);
  EXPECT_EQ(kept(), std::nullopt);
  EXPECT_EQ(passwordInUse(), "");
  // The runs with a restart and the options' restarts go on without it.
  postMaster->run(false, true);
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  EXPECT_EQ(cancelled.asked, 1);
  // A new session asks again.
  TPostMaster next;
  ASSERT_TRUE(next.initPostMaster(*frame));
  EXPECT_EQ(cancelled.asked, 2);
}

}  // namespace
