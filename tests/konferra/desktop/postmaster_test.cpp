// Verifies the mail gateway's road in the real program, by key: the
// supervisor, who is the PostMaster, sets her own e-mail settings from her
// user information, adds an Internet mailbox in PostMaster Options over a
// Dovecot and an SMTP sink of the test's own and names a new log topic,
// accepting the offer to create it; Process Now turns a mail in the inbox
// into a comment and mails the new comments to the topic's e-mail
// members, and the timer's pass a minute later does so again unattended;
// Send as Mail hands a comment to the desktop's composer; and a
// workstation that does not keep the mailbox's password asks for it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/konferra/desktop/desktoptest.h"
#include "tests/support/mailservers.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;
using desktop_test::fileText;
namespace fs = std::filesystem;

// The secret file keeps its fields in hexadecimal.
std::string hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

class PostMasterTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (std::string missing = MailServers::missing(); !missing.empty()) GTEST_SKIP() << missing;
    mail = std::make_unique<MailServers>();
    ASSERT_TRUE(mail->ok()) << mail->error();
  }

  // General, with Bob a member who reads it by e-mail; Alice the
  // PostMaster.
  void installedWithBob() {
    ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    ASSERT_EQ(server.status(), 0);
    ASSERT_EQ(server.manager()->setPostMasterId(VString(userOf("kfalice"))), 0);
    std::unique_ptr<TUser> bob = server.directory()->getUser(VString("BOB"));
    ASSERT_TRUE(bob);
    bob->mailName = VString(mail->address("bob"));
    bob->mailSystem = 1;
    bob->setMailFlag(true);
    ASSERT_EQ(server.directory()->updateEntry(*bob), 0);
    std::unique_ptr<Conference> general = server.manager()->openConfByName(VString("General"));
    ASSERT_TRUE(general);
    ASSERT_EQ(general->addMember(*bob), 0);
  }

  // Internet mail switched on in the workstation's win.ini, its secret
  // store the file in its home, and a recording composer first on its
  // path.
  void mailOn(Workstation& w) {
    fs::path konferra = w.home() / "config" / "konferra";
    fs::create_directories(konferra);
    std::ofstream(konferra / "win.ini") << "[MAIL]\nSMI=1\n";
    fs::path bin = w.home() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-email") << "#!/bin/sh\n"
                                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD.part\"\n"
                                        "for a in \"$@\"; do [ -f \"$a\" ] && cat \"$a\"; done >> \"$RECORD.part\"\n"
                                        "mv \"$RECORD.part\" \"$RECORD\"\n";
    fs::permissions(bin / "xdg-email", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    if (const auto& as = w.account()) {
      for (const fs::path& p : {w.home() / "config", konferra, konferra / "win.ini", bin, bin / "xdg-email"}) {
        ASSERT_EQ(::lchown(p.c_str(), as->uid, as->gid), 0) << p;
      }
    }
    w.setEnvironment(
        {"PATH=" + bin.string() + ":/usr/bin:/bin", "RECORD=" + composed(w).string(), "DBUS_SESSION_BUS_ADDRESS="});
  }
  static fs::path composed(const Workstation& w) { return w.home() / "composed"; }
  static fs::path passwords(const Workstation& w) { return w.home() / "config" / "konferra" / "mailbox-passwords"; }

  std::string dataPath() const { return mail->imapUrl() + " " + mail->smtpUrl() + " mailto:" + mail->address("alice"); }

  // A mail from Bob into the PostMaster's inbox, asking for General.
  void mailFromBob(const std::string& text) {
    fs::path file = mail->maildir("alice") / "new" / "1700000000.M1P1.desktop";
    std::ofstream(file) << "From: Bob <" << mail->address("bob") << ">\r\n"
                        << "To: " << mail->address("alice") << "\r\n"
                        << "Subject: konferra: General\r\n"
                        << "Message-ID: <lunch-1@example.test>\r\n"
                        << "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"
                        << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                        << text << "\r\n";
    mail->chownTree(file);
  }
  // The texts of the mail delivered to the user so far.
  std::vector<std::string> delivered(const std::string& user) {
    std::vector<std::string> out;
    for (const char* sub : {"new", "cur"}) {
      fs::path dir = mail->maildir(user) / sub;
      if (!fs::is_directory(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) out.push_back(fileText(entry.path()));
    }
    return out;
  }
  bool deliveredWith(const std::string& user, const std::string& text, int timeoutMs) {
    return desktop::waitUntil(
        [&] {
          for (const std::string& m : delivered(user))
            if (m.find(text) != std::string::npos) return true;
          return false;
        },
        timeoutMs, 100);
  }

  std::unique_ptr<MailServers> mail;
};

TEST_F(PostMasterTest, TheSupervisorSetsUpAMailboxAndProcessNowCarriesMailBothWays) {
  ASSERT_NO_FATAL_FAILURE(installedWithBob());
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(mailOn(*alice));
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  ASSERT_TRUE(alice->click(alice->window("^Stickers$"), 18, 7));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome}));
  std::string frame = alice->window(kHomeTitle);

  // Her own mail settings: Options, User Info, E-mail; the drop-down's
  // last line is Internet mail.
  ASSERT_TRUE(alice->keys(frame, {"alt+o", "u"}));
  std::string info = alice->window("^User Information - ");
  ASSERT_FALSE(info.empty()) << alice->shown() << "\n" << alice->said();
  alice->shot("user-information");
  ASSERT_TRUE(alice->keys(info, {"alt+e"}));
  std::string settings = alice->window("^Mail Info - ");
  ASSERT_FALSE(settings.empty()) << alice->shown() << "\n" << alice->said();
  ASSERT_TRUE(alice->keys(settings, {"alt+c", "alt+m", "End", "alt+e"}));
  ASSERT_TRUE(alice->type(settings, mail->address("carol")));
  alice->shot("mail-info");
  ASSERT_TRUE(alice->keys(settings, {"Return"}));
  ASSERT_TRUE(alice->windowClosed(settings)) << alice->shown() << "\n" << alice->said();
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^User Information - ", {"Return"}));

  // PostMaster Options: Add, Internet mail, Setup.
  ASSERT_TRUE(alice->keys(frame, {"alt+o", "m"}));
  std::string options = alice->window("^PostMaster Options$");
  ASSERT_FALSE(options.empty()) << alice->shown() << "\n" << alice->said();
  alice->shot("postmaster-options");
  ASSERT_TRUE(alice->keys(options, {"alt+a"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Mail Systems$", {"Down", "Return"}));
  ASSERT_TRUE(alice->keys(options, {"alt+m", "alt+e"}));
  std::string mailbox = alice->window("^VIM Mailbox Settings$");
  ASSERT_FALSE(mailbox.empty()) << alice->shown() << "\n" << alice->said();
  ASSERT_TRUE(alice->type(mailbox, "alice"));
  ASSERT_TRUE(alice->keys(mailbox, {"Tab"}));
  ASSERT_TRUE(alice->type(mailbox, mail->password("alice")));
  ASSERT_TRUE(alice->keys(mailbox, {"Tab"}));
  ASSERT_TRUE(alice->type(mailbox, dataPath()));
  alice->shot("mailbox-settings");
  ASSERT_TRUE(alice->keys(mailbox, {"Return"}));
  ASSERT_TRUE(alice->windowClosed(mailbox)) << alice->shown() << "\n" << alice->said();
  // The log topic by its letter, the line's text replaced; OK, and Yes to
  // the offer to create it.
  ASSERT_TRUE(alice->keys(options, {"alt+l"}));
  ASSERT_TRUE(alice->type(options, "Mail Log"));
  // Checked every minute, so that the timer's pass comes in the test.
  ASSERT_TRUE(alice->keys(options, {"alt+h"}));
  ASSERT_TRUE(alice->type(options, "1"));
  alice->shot("postmaster-options-filled");
  ASSERT_TRUE(alice->keys(options, {"Return"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Konferra$", {"Return"}));
  // A topic made asks its information first, as New does.
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Mail Log Information$", {"Return"}));
  ASSERT_TRUE(alice->windowClosed(options)) << alice->shown() << "\n" << alice->said();
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra - [Mail Log]"}));
  frame = alice->window(kFrameTitle);

  // A comment of hers in General, and Bob's mail in the inbox.
  ASSERT_TRUE(alice->keys(frame, {"ctrl+o"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Directory$", {"Down", "Up", "Return"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
  ASSERT_TRUE(alice->keys(frame, {"F6", "alt+c"}));
  ASSERT_TRUE(alice->type(frame, "Agenda for Friday"));
  ASSERT_TRUE(alice->keys(frame, {"ctrl+d"}));
  ASSERT_NO_FATAL_FAILURE(mailFromBob("Lunch at one"));

  // Process Now: the progress box comes and goes; the dialog stays.
  ASSERT_TRUE(alice->keys(frame, {"alt+o", "m"}));
  options = alice->window("^PostMaster Options$");
  ASSERT_FALSE(options.empty()) << alice->shown() << "\n" << alice->said();
  ASSERT_TRUE(alice->keys(options, {"alt+n"}));
  EXPECT_TRUE(deliveredWith("bob", "Agenda for Friday", 30000)) << alice->said();
  EXPECT_TRUE(deliveredWith("carol", "Lunch at one", 30000)) << alice->said();
  alice->shot("processed");
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^PostMaster Options$", {"Escape"}));
  for (const std::string& m : delivered("bob")) {
    EXPECT_EQ(m.find("Lunch at one"), std::string::npos) << "Bob's own mail came back to him";
  }

  // Left alone, the PostMaster's timer runs a pass after the minute set
  // above and carries the next mail on.
  {
    std::ofstream(mail->maildir("alice") / "new" / "1700000001.M2P1.desktop")
        << "From: Bob <" << mail->address("bob") << ">\r\nSubject: konferra: General\r\n"
        << "Message-ID: <lunch-2@example.test>\r\n\r\nSecond course\r\n";
    mail->chownTree(mail->maildir("alice") / "new" / "1700000001.M2P1.desktop");
  }
  EXPECT_TRUE(deliveredWith("carol", "Second course", 150000)) << alice->said();
  alice->shot("timed");
  // Send as Mail on the comment being written: the composer gets it with
  // the topic's name. The caption tells of Bob's comment.
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra <updated> - [General]"}));
  ASSERT_TRUE(alice->keys(frame, {"alt+c"}));
  ASSERT_TRUE(alice->type(frame, "Minutes follow"));
  ASSERT_TRUE(alice->keys(frame, {"alt+t", "a"}));
  EXPECT_TRUE(desktop::waitUntil([&] { return fs::exists(composed(*alice)); }, 20000, 100)) << alice->shown() << "\n"
                                                                                            << alice->said();
  std::string handed = fileText(composed(*alice));
  EXPECT_NE(handed.find("Konferra: General"), std::string::npos) << handed;
  EXPECT_NE(handed.find("Minutes follow"), std::string::npos) << handed;
  alice->shot("sent-as-mail");
  ASSERT_TRUE(alice->running()) << alice->said();
  // The comment not sent is offered on leaving: Close drops it.
  std::string top = alice->window(kFrameTitle);
  ASSERT_TRUE(alice->keys(top, {"alt+t", "x"}));
  std::string unsent = alice->otherWindow("^Konferra$", {top}, 5000);
  if (!unsent.empty()) {
    alice->shot("unsent");
    ASSERT_TRUE(alice->keys(unsent, {"c"}));
  }
  std::optional<int> status = alice->waitExit(30000);
  ASSERT_TRUE(status.has_value()) << alice->shown();
  EXPECT_EQ(*status, 0) << alice->said();

  {
    // Her mail settings as the directory holds them.
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    std::unique_ptr<TUser> entry = server.directory()->findEntry(VString(userOf("kfalice")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mailName.str(), mail->address("carol"));
    EXPECT_EQ(entry->mailSystem, 1);
    EXPECT_NE(entry->flags & TUser::kMailFlag, 0);
  }
  std::vector<std::string> general = comments("General");
  ASSERT_EQ(general.size(), 3u);
  EXPECT_EQ(general[0], "Alice: Agenda for Friday");
  EXPECT_NE(general[1].find("Lunch at one"), std::string::npos) << general[1];
  EXPECT_NE(general[2].find("Second course"), std::string::npos) << general[2];

  // Another start on a workstation that does not keep the password: the
  // PostMaster is asked for it once, masked, and it is kept.
  fs::remove(passwords(*alice));
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Mailbox Password$", {"Return"}, mail->password("alice")));
  // The Stickers window stays closed, as she left it.
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome}));
  EXPECT_NE(fileText(passwords(*alice)).find(hex(mail->password("alice"))), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

}  // namespace
