// Verifies what the PostMaster keeps between runs, on a real store with
// its mailbox on real mail servers (Dovecot and the SMTP sink, loopback):
// mail offered again — delivered twice, or after the mailbox numbered its
// mail afresh — is one comment; mail that cannot be stored stays unread
// and is written into the log once; a recipient refused for good is that
// recipient's failure alone and one refused for now keeps the comment
// first, nobody getting it twice; a comment that can never go is written
// once and the queue goes on; the first run mails only comments written
// since the PostMaster was set up; a POP3 mailbox's read mail stays read
// across a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "frame/jobs/cbktask.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/tpostmaster.h"
#include "ole/toleapp.h"
#include "platform/isam/scriptedengine.h"
#include "platform/mailapi/internetmail.h"
#include "store/directory/tdirectory.h"
#include "store/manager/confmanager.h"
#include "store/records/cupdateevent.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/mailservers.h"
#include "tests/support/scriptedimap.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class PostMasterRecords : public frame_test::FrameOnDatabase {
 protected:
  void SetUp() override {
    std::string missing = MailServers::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    FrameOnDatabase::SetUp();
    installInternetMail();
    manager().setPostMasterId(VString("TESTER"));
  }
  // The topics are there at login, so that the frame has them loaded.
  void beforeFrame() override {
    std::unique_ptr<Conference> root = manager().getRootConf();
    for (const char* name : {"PostMaster's Log", "Sales", "Attic"}) {
      topics.push_back(manager().createConf(VString(name), root.get(), VString("TESTER")));
      ASSERT_TRUE(topics.back());
    }
  }
  void TearDown() override {
    postMaster.reset();
    if (frame) {
      for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
        frame->taskProgress(job, 100);
        delete job;
      }
    }
    topics.clear();
    opened.clear();
    vimLibraryFinder() = nullptr;
    mapiLibraryFinder() = nullptr;
    smiLibraryFinder() = nullptr;
    FrameOnDatabase::TearDown();
    gOleApp = nullptr;
  }

  // The servers, and the PostMaster's mailbox on them ("pm", reading
  // through IMAP or POP3); alice, bob and carol are members of Sales who
  // take part by e-mail.
  void startMail(MailServers::Options options = {}, bool pop3 = false) {
    options.users = {"pm", "alice", "bob", "carol"};
    servers = std::make_unique<MailServers>(options);
    ASSERT_TRUE(servers->ok()) << servers->error();
    TDirectory& directory = *server->directory();
    for (const char* name : {"alice", "bob", "carol"}) {
      std::unique_ptr<TUser> user = directory.getUser(VString(std::string(name) == "alice" ? "ALICE"
                                                              : std::string(name) == "bob" ? "BOB"
                                                                                           : "CAROL"));
      ASSERT_TRUE(user);
      user->mailName = VString(servers->address(name));
      user->mailSystem = kMailVim;
      user->setMailFlag(true);
      ASSERT_EQ(directory.updateEntry(*user), 0);
      ASSERT_EQ(topics[1]->addMember(*user), 0);
    }
    auto systems = std::make_unique<VOrdCollect>();
    auto* box = new TMBVIM;
    box->loginName = VString("pm");
    box->dataPath = VString((pop3 ? servers->pop3Url() : servers->imapUrl()) + " " + servers->smtpUrl() +
                            " mailto:" + servers->address("pm"));
    std::unique_ptr<mailmime::SecretStore> secrets = mailmime::SecretStore::open();
    ASSERT_TRUE(secrets);
    ASSERT_TRUE(secrets->store(mailboxSecretKey(mailDatabaseKey(*server), *box), servers->password("pm")));
    systems->add(box);
    ASSERT_EQ(manager().setMailSystems(std::move(systems)), 0);
    ASSERT_TRUE(postMaster->initPostMaster(*frame));
  }

  ConfManager& manager() { return *server->manager(); }
  Conference* loaded(const std::string& name) {
    for (Conference* t : frame->loadedConfs())
      if (t->name().str() == name) return t;
    std::unique_ptr<Conference>& topic = opened[name];
    if (!topic) topic = manager().openConfByName(VString(name));
    return topic.get();
  }
  std::int32_t comments(const std::string& topic) { return loaded(topic)->lastAppendNumber(); }

  // A message put straight into the PostMaster's inbox.
  void deliver(const std::string& subject, const std::string& body, const std::string& messageId,
               const std::string& from = "Sam <sam@example.net>") {
    static int n = 0;
    fs::path file = servers->maildir("pm") / "new" / ("1700000000." + std::to_string(++n) + ".test");
    std::ofstream out(file, std::ios::binary);
    out << "From: " << from << "\r\nTo: pm@example.test\r\nSubject: " << subject
        << "\r\nDate: Mon, 6 Nov 2023 10:00:00 +0000\r\n";
    if (!messageId.empty()) out << "Message-ID: " << messageId << "\r\n";
    out << "\r\n" << body << "\r\n";
    out.close();
    servers->chownTree(file);
  }
  // The inbox's messages by whether they are read.
  int inInbox(bool read) {
    int count = 0;
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(servers->maildir("pm") / sub)) {
        std::string name = entry.path().filename().string();
        std::size_t flags = name.find(":2,");
        bool seen = flags != std::string::npos && name.find('S', flags) != std::string::npos;
        if (seen == read) ++count;
      }
    }
    return count;
  }
  int mailsOf(const std::string& user) {
    int count = 0;
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(servers->maildir(user) / sub)) {
        (void)entry;
        ++count;
      }
    }
    return count;
  }
  std::int32_t addComment(const std::string& topic, std::size_t pictures = 0) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Tess"));
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString("Figures"));
    for (std::size_t i = 0; i < pictures; ++i) items->add(new TBitMap(8, 6, nullptr));
    comment->insertPart(CAppend::kContent, std::move(items));
    return loaded(topic)->addAppend(std::move(comment));
  }
  // The log topic's comments' texts.
  std::vector<std::string> logTexts() {
    Conference* log = loaded("PostMaster's Log");
    std::vector<std::string> out;
    std::int32_t last = log ? log->lastAppendNumber() : 0;
    std::unique_ptr<VOrdCollect> read = last > 0 ? log->getAppends(1, last) : nullptr;
    for (std::size_t i = 0; read && i < read->count(); ++i) {
      auto* items = dynamic_cast<VOrdCollect*>(static_cast<CAppend*>(read->at(i))->part(CAppend::kContent));
      std::string text;
      for (std::size_t k = 0; items && k < items->count(); ++k)
        if (auto* run = dynamic_cast<VString*>(items->at(k))) text += run->str();
      out.push_back(text);
    }
    if (read) read->deleteAll();
    return out;
  }
  int logged(const std::string& part) {
    int count = 0;
    for (const std::string& text : logTexts()) count += text.find(part) != std::string::npos ? 1 : 0;
    return count;
  }
  // The connection of each message the SMTP server took, and the
  // connections it was told QUIT on, in order.
  std::vector<std::string> connections() {
    std::vector<std::string> out;
    for (const std::string& line : servers->smtpLog()) {
      std::size_t blank = line.find(' ');
      std::string what = line.substr(blank + 1);
      out.push_back(line.substr(0, blank) + (what == "quit" ? " quit" : ""));
    }
    return out;
  }
  // The comment number the update queue holds first in the topic, or 0.
  std::int32_t queuedFirst(const std::string& topic) {
    std::unique_ptr<CUpdateEvent> event = manager().takeUpdateEvent(false);
    return event && event->topic == loaded(topic)->number() ? event->comment : 0;
  }

  TOleApp app;
  UserDirs dirs{"pmrecords"};
  std::unique_ptr<MailServers> servers;
  std::vector<std::unique_ptr<Conference>> topics;
  std::map<std::string, std::unique_ptr<Conference>> opened;
  std::unique_ptr<TPostMaster> postMaster = std::make_unique<TPostMaster>();
};

TEST_F(PostMasterRecords, MailOfferedAgainIsOneComment) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  struct Case {
    const char* what;
    std::string messageId;  // empty: told by the whole message
  } cases[] = {{"with a Message-ID", "<figures-1@example.net>"}, {"without one", ""}};
  std::int32_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deliver("Konferra: Sales", std::string("Numbers ") + c.what, c.messageId);
    deliver("Konferra: Sales", std::string("Numbers ") + c.what, c.messageId);
    EXPECT_EQ(postMaster->run(false, false), 1);
    EXPECT_EQ(comments("Sales"), ++stored) << "the same message delivered twice";
    EXPECT_EQ(inInbox(false), 0) << "both are marked read";
  }

  // The mailbox numbers its mail afresh (a new UIDVALIDITY) and shows it
  // all unread again.
  const fs::path box = servers->maildir("pm");
  for (const auto& entry : fs::directory_iterator(box / "cur")) {
    std::string name = entry.path().filename().string();
    fs::rename(entry.path(), box / "new" / name.substr(0, name.find(":2,")));
  }
  for (const auto& entry : fs::directory_iterator(box)) {
    if (entry.path().filename().string().rfind("dovecot", 0) == 0) fs::remove_all(entry.path());
  }
  std::ofstream(box / "dovecot-uidlist") << "3 V424242 N1\n";
  servers->chownTree(box);
  ASSERT_EQ(inInbox(false), 4);
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(comments("Sales"), stored) << "nothing stored twice";
  EXPECT_EQ(inInbox(false), 0) << "marked read again";
}

TEST_F(PostMasterRecords, AMarkTheServerRefusesIsWrittenAndItsMailComesAgainAsTheSameComment) {
  // A server of the test's own, which can refuse a mark; the mailbox
  // sends its marks without waiting for their answers.
  ImapHolding imap;
  for (std::uint32_t uid : {1u, 2u}) {
    imap.messages[uid] = "From: Sam <sam@example.net>\r\nSubject: Konferra: Sales\r\nMessage-ID: <m" +
                         std::to_string(uid) + "@example.net>\r\n\r\nNumbers " + std::to_string(uid) + "\r\n";
  }
  imap.refuse = {1};
  ScriptedServer scripted(QHostAddress::LocalHost, "* OK ready\r\n", imap.handler());
  auto systems = std::make_unique<VOrdCollect>();
  auto* box = new TMBVIM;
  box->loginName = VString("pm");
  box->dataPath = VString("imap://127.0.0.1:" + std::to_string(scripted.port()) + "/INBOX mailto:pm@example.test");
  std::unique_ptr<mailmime::SecretStore> secrets = mailmime::SecretStore::open();
  ASSERT_TRUE(secrets);
  ASSERT_TRUE(secrets->store(mailboxSecretKey(mailDatabaseKey(*server), *box), "secret"));
  systems->add(box);
  ASSERT_EQ(manager().setMailSystems(std::move(systems)), 0);
  ASSERT_TRUE(postMaster->initPostMaster(*frame));

  EXPECT_EQ(postMaster->run(false, false), 0) << "the run tells of the refused mark";
  EXPECT_EQ(comments("Sales"), 2);
  // Fetched together, the two are marked together, and refused together.
  EXPECT_EQ(logged("messages 1, 2 were not marked read: cannot store"), 1);
  EXPECT_TRUE(imap.stored.empty());
  // Offered again, it is known as stored and only marked read.
  imap.refuse.clear();
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(comments("Sales"), 2) << "nothing stored twice";
  EXPECT_EQ(imap.stored, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(imap.messages.empty());
}

// Mail from outside is a comment under its sender's display name (the
// address when there is none), with name and address on the origin line
// and the address as its author, through either mailbox.
TEST_F(PostMasterRecords, MailFromOutsideIsACommentUnderItsSendersName) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  struct Case {
    const char* from;
    const char* penName;
    const char* origin;
  };
  const Case cases[] = {
      {"Dan Brown <dan@example.net>", "Dan Brown", "%*ReceivedFrom: Dan Brown; dan@example.net"},
      {"dan@example.net", "dan@example.net", "%*ReceivedFrom: dan@example.net; dan@example.net"},
  };
  for (const char* mailbox : {"Internet mail", "Local system mail"}) {
    if (std::string_view(mailbox) == "Local system mail") {
      dirs.writeWinIni("[MAIL]\nMaildir=" + servers->maildir("pm").string() + "\n");
      auto systems = std::make_unique<VOrdCollect>();
      auto* box = new TMBMAPI;
      box->loginName = VString(servers->address("pm"));
      systems->add(box);
      ASSERT_EQ(manager().setMailSystems(std::move(systems)), 0);
      ASSERT_TRUE(postMaster->initPostMaster(*frame));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mailbox) + ", From: " + c.from);
      const std::int32_t before = comments("Sales");
      deliver("Konferra: Sales", "Hello", "<" + std::to_string(before) + "@example.net>", c.from);
      ASSERT_EQ(postMaster->run(false, false), 1);
      std::int32_t last = comments("Sales");
      ASSERT_EQ(last, before + 1);
      std::unique_ptr<VOrdCollect> read = loaded("Sales")->getAppends(last, last);
      ASSERT_TRUE(read && read->count() == 1);
      auto* comment = static_cast<CAppend*>(read->at(0));
      EXPECT_EQ(comment->textPart(CAppend::kPenName)->str(), c.penName);
      EXPECT_EQ(comment->textPart(CAppend::kAuthor)->str(), "dan@example.net");
      EXPECT_EQ(comment->textPart(CAppend::kOrigin)->str(), c.origin);
      read->deleteAll();
    }
  }
}

TEST_F(PostMasterRecords, MailThatCannotBeStoredStaysUnreadAndIsWrittenOnce) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  ASSERT_EQ(loaded("Attic")->removeStore(), 0);
  deliver("Konferra: Attic", "Into the attic", "<attic@example.net>");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(postMaster->run(false, false), 0);
    EXPECT_EQ(inInbox(false), 1) << "offered again at the next run";
    EXPECT_EQ(logged("appending the message to the 'Attic' topic"), 1);
  }
}

// The real engine behind a disk that refuses the next added record of one
// class (class names stay plain in the stored records).
class RefusingClass : public ScriptedEngine {
 public:
  using ScriptedEngine::ScriptedEngine;
  int addVRecord(int file, std::string_view record) override {
    if (!refused.empty() && record.find(refused) != std::string_view::npos) {
      refused.clear();
      fail("addVRecord", kIsamWriteFailed);
    }
    return ScriptedEngine::addVRecord(file, record);
  }
  std::string refused;
};

class PostMasterOnRefusingDisk : public PostMasterRecords {
 protected:
  void SetUp() override {
    real = isamSetEngine(&disk);
    PostMasterRecords::SetUp();
  }
  void TearDown() override {
    PostMasterRecords::TearDown();
    isamSetEngine(real);
  }
  RefusingClass disk{&isamEngine()};
  IsamEngine* real = nullptr;
};

// A comment made from mail, its queue entry and the note that its mail is
// stored are kept together: when one of them cannot be written none is,
// and the mail stays unread; a note without its comment would lose the
// mail at the next run, a comment without its note be stored twice.
TEST_F(PostMasterOnRefusingDisk, AFailureAmongTheWritesOfAMessageLeavesNoneOfThem) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  int mailed = 0;
  for (const char* refused : {"CAppend", "CUpdateEvent", "CMailNote"}) {
    SCOPED_TRACE(refused);
    deliver("Konferra: Sales", std::string("Numbers ") + refused, std::string("<") + refused + "@example.net>");
    const std::int32_t before = comments("Sales");
    disk.refused = refused;
    EXPECT_EQ(postMaster->run(false, false), 0);
    EXPECT_TRUE(disk.refused.empty()) << "the write was refused";
    EXPECT_EQ(comments("Sales"), before);
    EXPECT_EQ(queuedFirst("Sales"), 0) << "no queue entry for a comment not there";
    EXPECT_EQ(inInbox(false), 1);
    EXPECT_EQ(logged("appending the message to the 'Sales' topic"), before + 1);

    EXPECT_EQ(postMaster->run(false, false), 1);
    EXPECT_EQ(comments("Sales"), before + 1) << "stored at the next run, once";
    EXPECT_EQ(inInbox(false), 0);
    EXPECT_EQ(mailsOf("alice"), ++mailed) << "and mailed on";
  }
}

TEST_F(PostMasterRecords, ARecipientRefusedForGoodIsDroppedOneRefusedForNowIsTriedAgain) {
  MailServers::Options options;
  options.refusals = {{"bob@example.test", "550"}, {"carol@example.test", "451"}};
  ASSERT_NO_FATAL_FAILURE(startMail(options));
  const std::int32_t first = addComment("Sales");
  addComment("Sales");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(postMaster->run(false, false), 1);
    EXPECT_EQ(mailsOf("alice"), 1) << "never mailed twice, and the next comment waits";
    EXPECT_EQ(mailsOf("bob") + mailsOf("carol"), 0);
    EXPECT_EQ(logged("bob@example.test"), 1) << "the refusal for good is written once";
    EXPECT_EQ(logged("Unable to `Send Message` on VIM-compatible mail system - there was an 'unknown'"), 1)
        << (logTexts().empty() ? "" : logTexts().back());
    EXPECT_EQ(logged("carol@example.test"), 0);
    EXPECT_EQ(queuedFirst("Sales"), first) << "kept first for the recipient refused for now";
  }
}

// The comments of a run go over one connection to the submission server,
// ended at the run's end.
TEST_F(PostMasterRecords, TheCommentsOfARunGoOverOneConnectionEndedWithTheRun) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  for (int i = 0; i < 3; ++i) addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(connections(), (std::vector<std::string>{"1", "1", "1", "1 quit"}));
  addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(connections(), (std::vector<std::string>{"1", "1", "1", "1 quit", "2", "2 quit"}));
  for (const char* user : {"alice", "bob", "carol"}) EXPECT_EQ(mailsOf(user), 4) << user;
}

// A connection the server ends within the run (here after each message to
// alice, as it would one it has timed out) is made again for the next
// comment, and nobody misses one.
TEST_F(PostMasterRecords, AConnectionTheServerEndsWithinARunIsMadeAgain) {
  MailServers::Options options;
  options.refusals = {{"alice@example.test", "idle"}};
  ASSERT_NO_FATAL_FAILURE(startMail(options));
  for (int i = 0; i < 3; ++i) addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(connections(), (std::vector<std::string>{"1", "2", "3", "3 quit"}));
  for (const char* user : {"alice", "bob", "carol"}) EXPECT_EQ(mailsOf(user), 3) << user;
  EXPECT_EQ(queuedFirst("Sales"), 0);
  EXPECT_TRUE(logTexts().empty());
}

TEST_F(PostMasterRecords, AMalformedAddressRefusesOnlyItsRecipient) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  std::unique_ptr<TUser> carol = server->directory()->findEntry(VString("CAROL"));
  ASSERT_TRUE(carol);
  carol->mailName = VString("carol at example.test");
  ASSERT_EQ(server->directory()->updateEntry(*carol), 0);
  addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(mailsOf("alice"), 1);
  EXPECT_EQ(mailsOf("bob"), 1);
  EXPECT_EQ(logged("carol at example.test"), 1);
  EXPECT_EQ(queuedFirst("Sales"), 0) << "a refusal for good is not tried again";
}

TEST_F(PostMasterRecords, ACommentThatCanNeverGoIsWrittenOnceAndTheQueueGoesOn) {
  ASSERT_NO_FATAL_FAILURE(startMail());
  addComment("Sales", 50);
  addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(logged("too many file attachments"), 1);
  EXPECT_EQ(mailsOf("alice"), 1) << "the comment after it went";
  EXPECT_FALSE(manager().takeUpdateEvent(false));
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(logged("too many file attachments"), 1);
}

TEST_F(PostMasterRecords, TheFirstRunMailsOnlyCommentsWrittenSinceThePostMasterWasSetUp) {
  addComment("Sales");
  addComment("Sales");
  // Set up a second after those two were written.
  const std::uint32_t since = static_cast<std::uint32_t>(std::time(nullptr)) + 1;
  ASSERT_EQ(manager().deleteMailNote('S', "SET UP"), 0);
  ASSERT_EQ(manager().notePostMasterSince(since), 0);
  ASSERT_EQ(manager().notePostMasterSince(since + 100), 0);
  EXPECT_EQ(manager().postMasterSince(), since) << "the first moment stays";
  while (static_cast<std::uint32_t>(std::time(nullptr)) < since)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NO_FATAL_FAILURE(startMail());
  addComment("Sales");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(mailsOf("alice"), 1);
  EXPECT_EQ(mailsOf("bob"), 1);
  EXPECT_EQ(logged("2 comments written before the PostMaster was set up"), 1);
  EXPECT_EQ(queuedFirst("Sales"), 0);
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(logTexts().size(), 1u) << "one summary line";
}

TEST_F(PostMasterRecords, APop3MailboxsReadMailStaysReadAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(startMail({}, true));
  deliver("Konferra: Sales", "By POP3", "<pop-1@example.net>");
  EXPECT_EQ(postMaster->run(false, false), 1);
  ASSERT_EQ(comments("Sales"), 1);
  // The program ends and starts again; the records of stored mail are
  // gone too, so only the mailbox's own list can tell.
  postMaster = std::make_unique<TPostMaster>();
  ASSERT_GE(manager().pruneMailNotes('M', 0xFFFFFFFFu), 1);
  ASSERT_TRUE(postMaster->initPostMaster(*frame));
  deliver("Konferra: Sales", "Later", "<pop-2@example.net>");
  EXPECT_EQ(postMaster->run(false, false), 1);
  EXPECT_EQ(comments("Sales"), 2) << "only the new message";
}

}  // namespace
