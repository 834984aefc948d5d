// Verifies both mailboxes over real Internet mail on loopback: the VIM
// mailbox with an IMAP mailbox and an SMTP server named in its data path,
// the MAPI mailbox with a Maildir and the SMTP server of win.ini; a
// comment's text and picture sent from one, read back as text and a
// Picture object by the other, our own mail left out, marked read and
// deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/mailapi/internetmail.h"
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

}  // namespace
