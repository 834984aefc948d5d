// Verifies both mailboxes over real Internet mail on loopback: the VIM
// mailbox with an IMAP mailbox and an SMTP server named in its data path,
// the MAPI mailbox with a Maildir and the SMTP server of win.ini; a
// comment's text and picture sent from one, read back as text and a
// Picture object by the other, our own mail left out, marked read and
// deleted.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/mailapi/internetmail.h"
#include "platform/mailapi/maildir.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/mailservers.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class InternetMailboxes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MailServers::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    servers = std::make_unique<MailServers>();
    ASSERT_TRUE(servers->ok()) << servers->error();
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    installInternetMail();
  }
  void TearDown() override {
    vimLibraryFinder() = nullptr;
    mapiLibraryFinder() = nullptr;
    smiLibraryFinder() = nullptr;
    gOleApp = nullptr;
  }
  // A VIM mailbox of the user: the IMAP inbox, the SMTP server and the
  // user's address in its data path.
  std::unique_ptr<TMBVIM> vimBox(const std::string& user) {
    auto box = std::make_unique<TMBVIM>();
    box->loginName = VString(user);
    box->password = VString(servers->password(user));
    box->dataPath = VString(servers->imapUrl() + " " + servers->smtpUrl() + " mailto:" + servers->address(user));
    return box;
  }
  std::unique_ptr<TMailMessage> comment(const std::string& to) {
    auto m = std::make_unique<TMailMessage>();
    m->subject = VString("RE: konferra: Sales");
    m->recipients = std::make_unique<VOrdCollect>();
    m->recipients->add(new VString(to));
    m->items = std::make_unique<VOrdCollect>();
    m->items->add(new VString("The figures: "));
    m->items->add(new TBitMap(8, 6, false));
    m->items->add(new VString(" and more."));
    return m;
  }
  std::vector<std::string> itemsOf(const TMailMessage& m) {
    std::vector<std::string> out;
    for (std::size_t i = 0; m.items && i < m.items->count(); ++i) {
      VObject* item = m.items->at(i);
      if (auto* s = dynamic_cast<VString*>(item)) out.push_back(s->str());
      else if (auto* o = dynamic_cast<TOleObject*>(item)) out.push_back(o->ensureLoaded(false) ? "(object)" : "(none)");
      else out.push_back("(other)");
    }
    return out;
  }

  std::unique_ptr<MailServers> servers;
  UserDirs dirs{"internetmail"};
  ScriptedMessageBoxes boxes;
  TOleApp app;
};

TEST_F(InternetMailboxes, ACommentSentByOneVimMailboxIsReadByAnother) {
  std::unique_ptr<TMBVIM> alice = vimBox("alice");
  std::unique_ptr<TMailMessage> sent = comment(servers->address("bob"));
  ASSERT_EQ(alice->sendMessage(nullptr, sent.get(), false), 0) << alice->statusText.str();
  // Alice's own copy to herself is no mail for her.
  std::unique_ptr<TMailMessage> own = comment(servers->address("alice"));
  ASSERT_EQ(alice->sendMessage(nullptr, own.get(), false), 0) << alice->statusText.str();
  ASSERT_EQ(alice->openSession(nullptr, false), 0) << alice->statusText.str();
  VOrdCollect mine;
  EXPECT_EQ(alice->getUnread(&mine), 0);
  EXPECT_EQ(mine.count(), 0u) << "our own mail is left out";
  alice->closeSession();

  std::unique_ptr<TMBVIM> bob = vimBox("bob");
  ASSERT_EQ(bob->openSession(nullptr, false), 0) << bob->statusText.str();
  EXPECT_EQ(bob->implementationName.str(), kInternetMailName);
  VOrdCollect list;
  ASSERT_EQ(bob->getUnread(&list), 0) << bob->statusText.str();
  ASSERT_EQ(list.count(), 1u);
  auto* message = static_cast<TMailMessage*>(list.at(0));
  EXPECT_EQ(message->subject.str(), "RE: konferra: Sales");
  EXPECT_EQ(message->senderName.str(), servers->address("alice"));
  ASSERT_EQ(bob->fillMessage(message), 0) << bob->statusText.str();
  EXPECT_EQ(message->senderAddress.str(), servers->address("alice"));
  EXPECT_EQ(itemsOf(*message), (std::vector<std::string>{"The figures: ", "(object)", " and more."}));
  EXPECT_EQ(bob->markRead(message), 0);
  VOrdCollect again;
  EXPECT_EQ(bob->getUnread(&again), 0);
  EXPECT_EQ(again.count(), 0u) << "read mail is not unread";
  list.deleteAll();
  bob->closeSession();

  // A wrong password is a refused login with the server's words.
  std::unique_ptr<TMBVIM> wrong = vimBox("carol");
  wrong->password = VString("not-it");
  EXPECT_EQ(wrong->openSession(nullptr, false), 0) << "the connection is made for each run";
  VOrdCollect none;
  EXPECT_EQ(wrong->getUnread(&none), kMailVimLogin);
  EXPECT_FALSE(wrong->statusText.str().empty());
  EXPECT_EQ(wrong->lastOperation.str(), "Get Unread Messages");
  wrong->closeSession();
}

TEST_F(InternetMailboxes, TheLocalMailboxReadsItsMaildirAndSendsThroughTheServerOfWinIni) {
  dirs.writeWinIni("[MAIL]\nMaildir=" + servers->maildir("carol").string() + "\nSMTPServer=" + servers->smtpUrl() +
                   "\n");
  // Mail for Carol, from Alice's VIM mailbox.
  std::unique_ptr<TMBVIM> alice = vimBox("alice");
  std::unique_ptr<TMailMessage> sent = comment(servers->address("carol"));
  ASSERT_EQ(alice->sendMessage(nullptr, sent.get(), false), 0) << alice->statusText.str();

  TMBMAPI carol;
  carol.loginName = VString(servers->address("carol"));
  ASSERT_EQ(carol.openSession(nullptr, false), 0);
  VOrdCollect list;
  ASSERT_EQ(carol.getUnread(&list), 0);
  ASSERT_EQ(list.count(), 1u);
  auto* message = static_cast<TMailMessage*>(list.at(0));
  EXPECT_EQ(message->senderAddress.str(), servers->address("alice"));
  ASSERT_EQ(carol.fillMessage(message), 0);
  EXPECT_EQ(itemsOf(*message), (std::vector<std::string>{"The figures: ", "(object)", " and more."}));
  EXPECT_EQ(carol.deleteMessage(message), 0);
  list.deleteAll();

  // And an answer back to Bob through the server win.ini names.
  std::unique_ptr<TMailMessage> answer = comment(servers->address("bob"));
  EXPECT_EQ(carol.sendMessage(nullptr, answer.get(), false), 0);
  carol.closeSession();
  std::unique_ptr<TMBVIM> bob = vimBox("bob");
  ASSERT_EQ(bob->openSession(nullptr, false), 0);
  VOrdCollect got;
  ASSERT_EQ(bob->getUnread(&got), 0);
  ASSERT_EQ(got.count(), 1u);
  ASSERT_EQ(bob->fillMessage(static_cast<TMailMessage*>(got.at(0))), 0);
  EXPECT_EQ(itemsOf(*static_cast<TMailMessage*>(got.at(0))),
            (std::vector<std::string>{"The figures: ", "(object)", " and more."}));
  got.deleteAll();
  bob->closeSession();
}

// The raw messages in the user's Maildir.
std::vector<std::string> delivered(const fs::path& maildir) {
  std::vector<std::string> out;
  for (const char* sub : {"new", "cur"}) {
    if (!fs::exists(maildir / sub)) continue;
    for (const auto& entry : fs::directory_iterator(maildir / sub)) {
      std::ifstream in(entry.path(), std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return out;
}

// The header's value, its name matched without regard to case.
std::string headerOf(const std::string& message, std::string name) {
  std::string lower = message;
  for (std::string* text : {&lower, &name})
    for (char& ch : *text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::size_t at = lower.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "(none)";
  at += name.size() + 4;
  return message.substr(at, message.find("\r\n", at) - at);
}

// Both mailboxes in turn send, the other reads: the mail goes from the
// sending mailbox's address under the pen name, answers go to the
// mailbox, auto-responders are asked to keep quiet, the databases it
// passed ride along, and the reader has them, the sender's address and the
// Message-ID before it fetches the message.
TEST_F(InternetMailboxes, OurMailSaysWhereItHasBeenAndTheReaderKnowsItBeforeFetching) {
  dirs.writeWinIni("[MAIL]\nMaildir=" + servers->maildir("carol").string() + "\nSMTPServer=" + servers->smtpUrl() +
                   "\n");
  std::unique_ptr<TMBVIM> alice = vimBox("alice");
  auto carol = std::make_unique<TMBMAPI>();
  carol->loginName = VString(servers->address("carol"));
  std::unique_ptr<TMBVIM> bob = vimBox("bob");
  struct Case {
    TMailBox* from;
    std::string sender;
    TMailBox* to;
    std::string reader;
  };
  const Case cases[] = {{alice.get(), "alice", carol.get(), "carol"}, {carol.get(), "carol", bob.get(), "bob"}};
  for (const Case& c : cases) {
    std::unique_ptr<TMailMessage> sent = comment(servers->address(c.reader));
    sent->senderName = VString("Al Pen");
    sent->trail = {"pm@first.example", "pm@second.example"};
    ASSERT_EQ(c.from->sendMessage(nullptr, sent.get(), false), 0) << c.from->statusText.str();
    std::vector<std::string> raw = delivered(servers->maildir(c.reader));
    ASSERT_EQ(raw.size(), 1u) << c.reader;
    const std::string own = servers->address(c.sender);
    EXPECT_EQ(headerOf(raw[0], "From"), "Al Pen <" + own + ">") << c.sender;
    EXPECT_EQ(headerOf(raw[0], "Reply-To"), own) << c.sender;
    EXPECT_EQ(headerOf(raw[0], "X-Auto-Response-Suppress"), "All") << c.sender;
    EXPECT_EQ(headerOf(raw[0], "X-Konferra-Origin"), "pm@first.example, pm@second.example") << c.sender;

    ASSERT_EQ(c.to->openSession(nullptr, false), 0);
    VOrdCollect list;
    ASSERT_EQ(c.to->getUnread(&list), 0);
    ASSERT_EQ(list.count(), 1u);
    auto* got = static_cast<TMailMessage*>(list.at(0));
    EXPECT_FALSE(got->items) << "not fetched yet";
    EXPECT_EQ(got->senderAddress.str(), own) << c.reader;
    EXPECT_EQ(got->messageId, headerOf(raw[0], "Message-ID")) << c.reader;
    std::vector<std::string> origin;
    for (const auto& [name, value] : got->headers)
      if (name == "X-Konferra-Origin") origin.push_back(value);
    EXPECT_EQ(origin, std::vector<std::string>{"pm@first.example, pm@second.example"}) << c.reader;
    EXPECT_EQ(c.to->deleteMessage(got), 0);
    list.deleteAll();
    c.to->closeSession();
  }
}

// Mail from outside names its sender as people write it: each mailbox
// hands over the display name beside the address, the address where there
// is no name, and a name whose encoded words hold a line break as one line.
TEST_F(InternetMailboxes, EachMailboxHandsOverTheSendersDisplayNameOnOneLine) {
  dirs.writeWinIni("[MAIL]\nMaildir=" + servers->maildir("carol").string() + "\n");
  struct Case {
    const char* from;
    const char* name;
  };
  const Case cases[] = {
      {"Dan <dan@example.test>", "Dan"},
      {"dan@example.test", "dan@example.test"},
      {"\"Smith; Dan\" <dan@example.test>", "Smith; Dan"},
      {"=?utf-8?q?Dan=0D=0ASubject=3A_x?= <dan@example.test>", "Dan Subject: x"},
  };
  std::unique_ptr<TMBVIM> imap = vimBox("bob");
  auto pop3 = std::make_unique<TMBVIM>();
  pop3->loginName = VString("bob");
  pop3->password = VString(servers->password("bob"));
  pop3->dataPath = VString(servers->pop3Url() + " mailto:" + servers->address("bob"));
  auto local = std::make_unique<TMBMAPI>();
  local->loginName = VString(servers->address("carol"));
  struct Box {
    const char* name;
    TMailBox* box;
    std::string user;
  };
  const Box boxes[] = {
      {"IMAP", imap.get(), "bob"}, {"POP3", pop3.get(), "bob"}, {"Local system mail", local.get(), "carol"}};
  for (const Box& b : boxes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(b.name) + ", From: " + c.from);
      ASSERT_TRUE(deliverToMaildir(servers->maildir(b.user),
                                   std::string("From: ") + c.from +
                                       "\r\nTo: x@example.test\r\nSubject: Konferra: Sales\r\n\r\nHello\r\n")
                      .ok());
      servers->chownTree(servers->maildir(b.user));
      ASSERT_EQ(b.box->openSession(nullptr, false), 0);
      VOrdCollect list;
      ASSERT_EQ(b.box->getUnread(&list), 0) << b.box->statusText.str();
      ASSERT_EQ(list.count(), 1u);
      auto* got = static_cast<TMailMessage*>(list.at(0));
      EXPECT_EQ(got->senderName.str(), c.name);
      EXPECT_EQ(got->senderAddress.str(), "dan@example.test");
      ASSERT_EQ(b.box->fillMessage(got), 0);
      EXPECT_EQ(got->senderName.str(), c.name) << "after the message was read whole";
      EXPECT_EQ(got->senderAddress.str(), "dan@example.test");
      EXPECT_EQ(b.box->deleteMessage(got), 0);
      list.deleteAll();
      b.box->closeSession();
    }
  }
}

}  // namespace
