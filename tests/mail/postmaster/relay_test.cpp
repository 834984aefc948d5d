// Verifies the PostMaster between databases over real mail servers on
// loopback: each database's PostMaster has its own mailbox on one Dovecot
// and sends through one SMTP server, and names the next database's
// mailbox as an e-mail member of its topic and the one before in its
// routing table. A comment relayed from one database to the next keeps
// its first sender's lines and author; in a ring of three nothing comes
// round twice; automatic mail is written into the log once and made no
// comment unless another database relays it.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mail/dialogs/mailboxsecrets.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/tpostmaster.h"
#include "ole/toleapp.h"
#include "platform/mailapi/internetmail.h"
#include "platform/mailapi/mime/secretstore.h"
#include "store/directory/tdirectory.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/mailservers.h"
#include "tests/support/scopedenv.h"

namespace {

namespace fs = std::filesystem;
using frame_test::freshDirectory;

// One database with its workstation: its frame logged in as the
// supervisor, who is the PostMaster, with one Internet mailbox.
struct Site {
  fs::path dir;
  Server* server = nullptr;
  std::vector<std::unique_ptr<Conference>> made;
  frame_test::Dialogs dialogs;
  frame_test::Scripts scripts;
  frame_test::Items items;
  frame_test::Mail mail;
  frame_test::Ole ole;
  std::unique_ptr<CTopViewSub> frame;
  std::unique_ptr<TPostMaster> postMaster;

  ConfManager& manager() { return *server->manager(); }
  Conference* loaded(const std::string& name) {
    for (Conference* t : frame->loadedConfs())
      if (t->name().str() == name) return t;
    return nullptr;
  }
  // The topic's comments, each "author|pen name|its texts".
  std::vector<std::string> comments(const std::string& topic) {
    std::vector<std::string> out;
    Conference* t = loaded(topic);
    std::int32_t last = t ? t->lastAppendNumber() : 0;
    std::unique_ptr<VOrdCollect> read = last > 0 ? t->getAppends(1, last) : nullptr;
    for (std::size_t i = 0; read && i < read->count(); ++i) {
      auto* comment = static_cast<CAppend*>(read->at(i));
      auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
      std::string texts;
      for (std::size_t k = 0; items && k < items->count(); ++k)
        if (auto* run = dynamic_cast<VString*>(items->at(k))) texts += run->str();
      auto text = [&](std::int16_t part) {
        const VString* s = comment->textPart(part);
        return s ? s->str() : std::string("(none)");
      };
      out.push_back(text(CAppend::kAuthor) + "|" + text(CAppend::kPenName) + "|" + texts);
    }
    if (read) read->deleteAll();
    return out;
  }
};

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MailServers::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    MailServers::Options options;
    options.users = {"pm0", "pm1", "pm2", "carol"};
    servers = std::make_unique<MailServers>(options);
    ASSERT_TRUE(servers->ok()) << servers->error();
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    installInternetMail();
    secretsHome = freshDirectory("relay-secrets");
    // The font configuration is read before the configuration home moves:
    // read after, fontconfig leaks part of what it parses.
    QFontDatabase::families();
    secretsEnv = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", secretsHome.string());
  }
  void TearDown() override {
    for (auto& site : sites) {
      if (!site->frame) continue;
      site->postMaster->endOfWork();
      site->postMaster.reset();
      EXPECT_TRUE(frame_test::finishJobs(*site->frame));
      site->frame.reset();
      site->made.clear();
      fs::remove_all(site->dir);
    }
    sites.clear();
    vimLibraryFinder() = nullptr;
    mapiLibraryFinder() = nullptr;
    smiLibraryFinder() = nullptr;
    gOleApp = nullptr;
    if (!secretsHome.empty()) fs::remove_all(secretsHome);
  }

  std::string pm(std::size_t k) const { return servers->address("pm" + std::to_string(k)); }

  // Database k of n, all of one company (so of one company name and
  // server handle): its PostMaster's mailbox is pm<k>; RELAY, an e-mail
  // member of Sales, is the next database's mailbox (when `ring` or k is
  // not the last), and mail from the one before is routed into Sales.
  // Carol takes part in Sales by e-mail at every database but the first.
  void addSite(std::size_t k, std::size_t n, bool ring) {
    auto site = std::make_unique<Site>();
    Site& s = *site;
    sites.push_back(std::move(site));
    s.dir = freshDirectory("relay" + std::to_string(k));
    std::unique_ptr<ServerFunc> made = frame_test::installServer(s.dir, "TESTER", "Acme");
    ASSERT_EQ(made->status(), 0);
    s.server = made.get();
    std::unique_ptr<Conference> root = s.manager().getRootConf();
    for (const char* name : {"Sales", "PostMaster's Log"}) {
      s.made.push_back(s.manager().createConf(VString(name), root.get(), VString("TESTER")));
      ASSERT_TRUE(s.made.back());
    }
    TDirectory& directory = *s.server->directory();
    auto member = [&](const char* name, const std::string& address) {
      std::unique_ptr<TUser> user = directory.getUser(VString(name));
      ASSERT_TRUE(user);
      user->mailName = VString(address);
      user->mailSystem = kMailVim;
      user->setMailFlag(true);
      ASSERT_EQ(directory.updateEntry(*user), 0);
      ASSERT_EQ(s.made[0]->addMember(*user), 0);
    };
    if (ring || k + 1 < n) member("RELAY", pm((k + 1) % n));
    if (k > 0) member("CAROL", servers->address("carol"));
    if (ring || k > 0) {
      auto routing = std::make_unique<VDictionary>();
      routing->atKeyPut(new VString(pm((k + n - 1) % n)), new CHandle(s.made[0]->handle()));
      ASSERT_EQ(s.manager().setMailRouting(std::move(routing)), 0);
    }

    auto box = std::make_unique<TMBVIM>();
    const std::string login = "pm" + std::to_string(k);
    box->loginName = VString(login);
    box->dataPath = VString(servers->imapUrl() + " " + servers->smtpUrl() + " mailto:" + pm(k));
    ASSERT_TRUE(mailmime::SecretStore::openFile()->store(mailboxSecretKey(mailDatabaseKey(*s.server), *box),
                                                         servers->password(login)));
    auto systems = std::make_unique<VOrdCollect>();
    systems->add(box.release());
    ASSERT_EQ(s.manager().setMailSystems(std::move(systems)), 0);
    ASSERT_EQ(s.manager().setPostMasterId(VString("TESTER")), 0);

    s.frame = std::make_unique<CTopViewSub>();
    CTopView::Neighbours neighbours;
    neighbours.dialogs = &s.dialogs;
    neighbours.scripts = &s.scripts;
    neighbours.items = &s.items;
    neighbours.mail = &s.mail;
    neighbours.ole = &s.ole;
    s.frame->setNeighbours(neighbours);
    s.frame->addServer(std::move(made));
    s.dialogs.answers = {std::string("Tess")};
    ASSERT_EQ(s.frame->login(1, 0), 1);
    s.postMaster = std::make_unique<TPostMaster>();
    ASSERT_TRUE(s.postMaster->initPostMaster(*s.frame));
  }

  // One run of every database's PostMaster in turn.
  void runAll() {
    for (auto& site : sites) EXPECT_EQ(site->postMaster->run(false, false), 1);
  }
  std::size_t unread(const std::string& user) {
    fs::path fresh = servers->maildir(user) / "new";
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(fresh)) n += entry.is_regular_file() ? 1 : 0;
    for (const auto& entry : fs::directory_iterator(servers->maildir(user) / "cur"))
      n += entry.path().filename().string().find(":2,S") == std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> delivered(const std::string& user) {
    std::vector<std::string> out;
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(servers->maildir(user) / sub)) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return out;
  }
  std::int32_t write(Site& site, const std::string& text) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Tess"));
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(text));
    comment->insertPart(CAppend::kContent, std::move(items));
    return site.loaded("Sales")->addAppend(std::move(comment));
  }

  std::unique_ptr<MailServers> servers;
  frame_test::NetworkUser network{"tester"};
  BufferSoundDevice sound;
  ScriptedMessageBoxes boxes;
  TOleApp app;
  fs::path secretsHome;
  std::unique_ptr<ScopedEnv> secretsEnv;
  ScopedEnv noSecretService{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  std::vector<std::unique_ptr<Site>> sites;
};

TEST_F(Relay, ACommentRelayedToTheNextDatabaseKeepsItsFirstSendersLinesAndAuthor) {
  ASSERT_NO_FATAL_FAILURE(addSite(0, 2, true));
  ASSERT_NO_FATAL_FAILURE(addSite(1, 2, true));
  ASSERT_EQ(write(*sites[0], "Figures for March."), 1);
  runAll();
  ASSERT_EQ(sites[1]->comments("Sales").size(), 1u);
  // The relay speaks for the author it names; the block's lines go.
  EXPECT_EQ(sites[1]->comments("Sales")[0], "TESTER|Tess|Subject: Konferra: Sales\r\n\r\nFigures for March.");
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;

  // The second database sends it on with the first sender's lines and the
  // path it came by, never back to the first database.
  std::vector<std::string> carol = delivered("carol");
  ASSERT_EQ(carol.size(), 1u);
  EXPECT_NE(carol[0].find("X-Konferra-Origin: " + pm(0) + ", " + pm(1) + "\r\n"), std::string::npos) << carol[0];
  EXPECT_NE(carol[0].find("From: Tess <" + pm(1) + ">\r\n"), std::string::npos) << carol[0];
  const std::string received = "%*ReceivedFrom: Tess; " + pm(0) + "\r\n%*Path: " + pm(0) + "\r\n";
  const std::string first = "%*Konferra 1.1\r\n%*SentBy: Tess [TESTER]; ";
  std::size_t at = carol[0].find(received + first);
  EXPECT_NE(at, std::string::npos) << carol[0];
  EXPECT_EQ(carol[0].find("%*Konferra", at + received.size() + first.size()), std::string::npos)
      << "one block, the first sender's";
  EXPECT_EQ(unread("pm0"), 0u);
  EXPECT_EQ(delivered("pm0").size(), 0u) << "nothing goes back to where the comment came from";
}

TEST_F(Relay, ARingOfThreeDatabasesEndsWhereTheCommentStarted) {
  for (std::size_t k = 0; k < 3; ++k) ASSERT_NO_FATAL_FAILURE(addSite(k, 3, true));
  ASSERT_EQ(write(*sites[0], "Round we go?"), 1);
  for (int round = 0; round < 3; ++round) runAll();
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(sites[k]->comments("Sales").size(), 1u) << k;
    EXPECT_EQ(unread("pm" + std::to_string(k)), 0u) << k;
  }
  // The comment came back to its own database once, listing all three,
  // and was set aside there.
  std::vector<std::string> back = delivered("pm0");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NE(back[0].find("X-Konferra-Origin: " + pm(0) + ", " + pm(1) + ", " + pm(2)), std::string::npos);
  EXPECT_EQ(delivered("pm1").size(), 1u);
  EXPECT_EQ(delivered("pm2").size(), 1u);
}

TEST_F(Relay, AutomaticMailIsWrittenIntoTheLogOnceAndMadeACommentOnlyWhenRelayed) {
  ASSERT_NO_FATAL_FAILURE(addSite(0, 1, false));
  struct Mail {
    const char* file;
    std::string from, extra, subject;
  };
  const std::vector<Mail> mails = {
      {"1.auto", "Ann <ann@example.test>", "Auto-Submitted: auto-replied\r\n", "Konferra: Sales"},
      {"2.bounce", "Mail Delivery System <MAILER-DAEMON@example.test>", "",
       "Undelivered Mail Returned to Sender: Konferra: Sales"},
      {"3.relayed", "<" + pm(1) + ">", "X-Konferra-Origin: " + pm(1) + "\r\nPrecedence: bulk\r\n", "Konferra: Sales"},
      {"4.ours", "<" + pm(1) + ">", "X-Konferra-Origin: " + pm(0) + ", " + pm(1) + "\r\n", "Konferra: Sales"},
      {"5.person", "Ann <ann@example.test>", "", "Konferra: Sales"},
  };
  for (const Mail& m : mails) {
    std::ofstream(servers->maildir("pm0") / "new" / m.file, std::ios::binary)
        << "From: " << m.from << "\r\nTo: " << pm(0) << "\r\nSubject: " << m.subject << "\r\nMessage-ID: <" << m.file
        << "@example.test>\r\n"
        << m.extra << "Content-Type: text/plain\r\n\r\n"
        << m.file << " body\r\n";
  }
  servers->chownTree(servers->maildir("pm0"));
  runAll();
  runAll();
  EXPECT_EQ(sites[0]->comments("Sales"),
            (std::vector<std::string>{pm(1) + "|" + pm(1) + "|3.relayed body", "ann@example.test|Ann|5.person body"}));
  const std::string found =
      "TESTER|PostMaster|Automatic mail found in VIM-compatible mail mailbox was not made a comment";
  EXPECT_EQ(
      sites[0]->comments("PostMaster's Log"),
      (std::vector<std::string>{
          found + " (Auto-Submitted: auto-replied).\r\nSender: ann@example.test\r\n"
                  "Subject: Konferra: Sales",
          found + " (From: MAILER-DAEMON@example.test).\r\nSender: "
                  "MAILER-DAEMON@example.test\r\nSubject: Undelivered Mail Returned to Sender: Konferra: Sales"}));
  EXPECT_EQ(unread("pm0"), 0u) << "every one marked read";
}

}  // namespace
