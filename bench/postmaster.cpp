// The PostMaster over a Dovecot and an SMTP sink of the bench's own.
// Incoming: messages in the PostMaster's IMAP inbox made comments of one
// topic by a PostMaster pass (fetch, MIME, store, mark read) and the
// index jobs it starts, against the same messages fetched by Python's imaplib plus
// the same comments added straight through Conference::addAppend.
// Outgoing: queued comments mailed to a topic's e-mail members by a pass,
// beside Python's smtplib sending as many messages to as many recipients
// over one connection for all and over one connection a message. With
// small counts the test suite runs it to check that every message became
// a comment and every member got every comment.
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchframe.h"
#include "bench/benchpython.h"
#include "frame/jobs/cbktask.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/tpostmaster.h"
#include "ole/toleapp.h"
#include "platform/mailapi/internetmail.h"
#include "platform/mailapi/maildir.h"
#include "platform/mailapi/mime/mailmime.h"
#include "platform/mailapi/mime/secretstore.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/support/mailservers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int number(int argc, char** argv, const char* name, int otherwise) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return otherwise;
}

std::string text(int n) {
  std::string out;
  while (out.size() < 2048) out += "Line " + std::to_string(out.size()) + " of message " + std::to_string(n) + ".\r\n";
  return out;
}

double imaplib(const MailServers& servers, const std::string& user, int expected) {
  return bench::pythonSeconds(
      "import imaplib,time\n"
      "t=time.monotonic()\n"
      "m=imaplib.IMAP4('127.0.0.1'," +
      std::to_string(servers.imapPort()) + ")\nm.login('" + user + "','" + servers.password(user) +
      "')\nm.select('INBOX')\n"
      "typ,d=m.uid('search',None,'UNSEEN')\nn=0\n"
      "for u in d[0].split():\n"
      "  typ,f=m.uid('fetch',u,'(BODY.PEEK[])')\n  n+=1\n  m.uid('store',u,'+FLAGS.SILENT','(\\\\Seen)')\n"
      "m.logout()\n"
      "print(time.monotonic()-t if n==" +
      std::to_string(expected) + " else -1)\n");
}

// smtplib sending `messages` messages of about the comments' size to the
// recipients, over one connection or a connection each.
double smtplib(const MailServers& servers, int messages, const std::vector<std::string>& to, bool connectionEach) {
  std::string list;
  for (const std::string& address : to) list += (list.empty() ? "'" : ",'") + address + "'";
  return bench::pythonSeconds(
      "import smtplib,time\n"
      "from email.message import EmailMessage\n"
      "to=[" +
      list +
      "]\n"
      "t=time.monotonic()\n"
      "s=None\n"
      "for n in range(" +
      std::to_string(messages) +
      "):\n"
      "  m=EmailMessage()\n  m['From']='" +
      servers.address("alice") +
      "'\n  m['To']=', '.join(to)\n  m['Subject']='Konferra: Out'\n"
      "  m.set_content('Comment %d of the queue. ' % n * 40)\n"
      "  if s is None: s=smtplib.SMTP('127.0.0.1'," +
      std::to_string(servers.smtpPort()) +
      ")\n"
      "  s.send_message(m)\n" +
      (connectionEach ? "  s.quit(); s=None\n" : "") +
      "if s: s.quit()\n"
      "print(time.monotonic()-t)\n");
}

std::size_t delivered(const MailServers& servers, const std::string& user) {
  std::size_t n = 0;
  for (const char* sub : {"new", "cur"}) {
    std::error_code ignored;
    for (auto it = fs::directory_iterator(servers.maildir(user) / sub, ignored); it != fs::directory_iterator(); ++it)
      ++n;
  }
  return n;
}

std::unique_ptr<CAppend> comment(const std::string& author, const std::string& body) {
  auto out = std::make_unique<CAppend>();
  out->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
  out->insertPart(CAppend::kPenName, std::make_unique<VString>("Bench"));
  auto items = std::make_unique<VOrdCollect>();
  items->add(new VString(body));
  out->insertPart(CAppend::kContent, std::move(items));
  return out;
}

// The frame's timer, stopped here, would post the index jobs: they are
// posted once and run their steps to the end.
bool finishIndexing(CTopViewSub& frame) {
  for (CBkTask* job : std::vector<CBkTask*>(frame.jobs())) job->post();
  auto until = Clock::now() + std::chrono::minutes(5);
  while (!frame.jobs().empty() && Clock::now() < until) VNotifier::instance().yield();
  return frame.jobs().empty();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int count = number(argc, argv, "--messages", 500);
  const int queued = number(argc, argv, "--comments", 200);
  const int members = number(argc, argv, "--members", 20);
  std::string missing = MailServers::missing();
  if (!missing.empty()) {
    std::printf("skipped: %s\n", missing.c_str());
    return 77;
  }
  // The mailbox password in a file of the bench's own, never a secret
  // service of the machine's.
  fs::path home = fs::temp_directory_path() / ("konferra-postmaster-" + std::to_string(::getpid()));
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  QApplication app(argc, argv);
  MailServers servers;
  if (!servers.ok()) {
    std::printf("the mail servers did not start: %s\n", servers.error().c_str());
    return 1;
  }
  // The PostMaster's inbox is alice's; carol's holds the same messages
  // for imaplib.
  for (int n = 0; n < count; ++n) {
    mailmime::Message m;
    m.from = {"Bob", servers.address("bob")};
    m.to = {{"", servers.address("alice")}};
    m.subject = "konferra: Bench";
    m.text = text(n);
    std::string raw = mailmime::compose(m).bytes;
    deliverToMaildir(servers.maildir("alice"), raw);
    deliverToMaildir(servers.maildir("carol"), raw);
  }
  servers.chownTree(servers.maildir("alice"));
  servers.chownTree(servers.maildir("carol"));

  int exitCode = 0;
  setNetworkUserSource([] { return std::string("bench"); });
  installInternetMail();
  TOleApp ole;
  gOleApp = &ole;
  ole.createRootStorage();
  {
    bench::Directory dir("konferra-postmaster-db-" + std::to_string(::getpid()), KONFERRA_SOURCE_DIR);
    ScriptedMessageBoxes quiet;
    quiet.answer(IDYES);
    bench::answerInputBoxes({"BENCH", "Bench"});
    auto server = std::make_unique<ServerFunc>(dir.config());
    if (server->status() != 0) {
      std::printf("the database could not be set up\n");
      return 1;
    }
    ConfManager& manager = *server->manager();
    TDirectory& users = *server->directory();
    if (!users.findEntry(VString("BENCH"))) users.getUser(VString("BENCH"));
    std::unique_ptr<Conference> root = manager.getRootConf();
    std::unique_ptr<Conference> in = manager.createConf(VString("Bench"), root.get(), VString("BENCH"));
    std::unique_ptr<Conference> out = manager.createConf(VString("Out"), root.get(), VString("BENCH"));
    std::unique_ptr<Conference> straight = manager.createConf(VString("Straight"), root.get(), VString("BENCH"));
    manager.createConf(VString("PostMaster's Log"), root.get(), VString("BENCH"));
    std::vector<std::string> memberNames;
    for (int i = 0; i < members; ++i) {
      std::string name = "m" + std::to_string(100 + i);
      std::unique_ptr<TUser> user = users.getUser(VString(name));
      user->mailName = VString(servers.address(name));
      user->mailSystem = kMailVim;
      user->setMailFlag(true);
      users.updateEntry(*user);
      out->addMember(*user);
      memberNames.push_back(name);
    }
    manager.setPostMasterId(VString("BENCH"));
    auto systems = std::make_unique<VOrdCollect>();
    auto* box = new TMBVIM;
    box->loginName = VString("alice");
    box->dataPath = VString(servers.imapUrl() + " " + servers.smtpUrl() + " mailto:" + servers.address("alice"));
    systems->add(box);
    mailmime::SecretStore::openFile()->store(mailboxSecretKey(mailDatabaseKey(*server), *box),
                                             servers.password("alice"));
    manager.setMailSystems(std::move(systems));

    bench::LoggedInFrame loggedIn;
    if (!loggedIn.start(std::move(server))) {
      std::printf("no login\n");
      return 1;
    }
    CTopViewSub& frame = loggedIn.frame;
    TPostMaster postMaster;
    postMaster.initPostMaster(frame);
    // The timer runs the PostMaster once the user is idle, which index
    // jobs wait for too: no input for more than two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    // Incoming.
    auto began = Clock::now();
    postMaster.run(false, false);
    Clock::duration pass = Clock::now() - began;
    bool indexed = finishIndexing(frame);
    Clock::duration ours = Clock::now() - began;
    std::int32_t made = in->lastAppendNumber();
    double fetched = imaplib(servers, "carol", count);
    began = Clock::now();
    for (int n = 0; n < count; ++n) straight->addAppend(comment("bob@example.test", text(n)));
    Clock::duration added = Clock::now() - began;
    finishIndexing(frame);
    std::printf("incoming: %d messages\n", count);
    std::printf("  postmaster_s %.3f (the pass %.3f, indexing after it %.3f)\n", seconds(ours), seconds(pass),
                seconds(ours - pass));
    if (made != count || !indexed) {
      std::printf("FAILED: %d of %d messages became comments%s\n", made, count, indexed ? "" : ", indexing unfinished");
      exitCode = 1;
    }
    if (fetched > 0) {
      double theirs = fetched + seconds(added);
      // The index jobs pace themselves (a short wait for input at each
      // report), so the pass is also given alone.
      std::printf("  imaplib_s %.3f + addAppend_s %.3f = %.3f\n", fetched, seconds(added), theirs);
      std::printf("  ratio %.2f with indexing, %.2f the pass alone (goal at most 1.5)\n", seconds(ours) / theirs,
                  seconds(pass) / theirs);
    } else {
      std::printf("FAILED: imaplib did not read every message\n");
      exitCode = 1;
    }

    // Outgoing.
    for (int n = 0; n < queued; ++n)
      out->addAppend(comment("BENCH", "Comment " + std::to_string(n) + " of the queue."));
    began = Clock::now();
    postMaster.run(false, false);
    Clock::duration sent = Clock::now() - began;
    std::size_t least = static_cast<std::size_t>(queued);
    for (const std::string& name : memberNames) least = std::min(least, delivered(servers, name));
    std::vector<std::string> others;
    for (int i = 0; i < members; ++i) others.push_back(servers.address("x" + std::to_string(100 + i)));
    double once = smtplib(servers, queued, others, false);
    double each = smtplib(servers, queued, others, true);
    std::printf("outgoing: %d comments to %d e-mail members each\n", queued, members);
    std::printf("  postmaster_s %.3f (a connection for each message)\n", seconds(sent));
    std::printf("  smtplib one connection for the run_s %.3f, one connection a message_s %.3f\n", once, each);
    if (least != static_cast<std::size_t>(queued)) {
      std::printf("FAILED: a member got %zu of %d comments\n", least, queued);
      exitCode = 1;
    }
    if (once < 0 || each < 0) {
      std::printf("FAILED: smtplib did not send\n");
      exitCode = 1;
    }
  }
  gOleApp = nullptr;
  fs::remove_all(home);
  return exitCode;
}
