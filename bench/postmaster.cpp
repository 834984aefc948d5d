// The PostMaster over a Dovecot and an SMTP sink of the bench's own.
// Incoming: messages in the PostMaster's IMAP inbox made comments of one
// topic by a PostMaster pass (fetch, MIME, store, mark read) and the
// index jobs it starts, against the same messages fetched by Python's imaplib plus
// the same comments added straight through Conference::addAppend.
// Outgoing: queued comments mailed to a topic's e-mail members by a pass
// over one submission connection for the run, and again by a pass whose
// mailbox ends its connection after each message, beside Python's smtplib
// sending as many messages to as many recipients over one connection for
// all and over one connection a message. With small counts the test suite
// runs it to check that every message became a comment, every member got
// every comment and each pass used the connections it says.
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

// The scan stops one short of the end, so a name given last, without a value, leaves the default.
// The first match wins. atoi gives 0 for anything that is not a number, and std::max lifts that to
// 1: "--messages 0" and "--messages abc" both give 1, so no count in main is ever zero or
// negative.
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

// The script takes its own time, from after the import to after the logout, so starting Python
// does not count. BODY.PEEK leaves a message unread, which makes marking it \Seen a step of its
// own, as it is in the PostMaster's pass. Any number of messages other than `expected` prints -1,
// and main takes only a positive result as a time.
double imaplib(const MailServers& servers, const std::string& user, int expected) {
  // The four backslashes before Seen become two in the script and one in the string Python sends.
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
  // The addresses as the inside of a Python list, each in single quotes, with a comma before all
  // but the first.
  std::string list;
  for (const std::string& address : to) list += (list.empty() ? "'" : ",'") + address + "'";
  // Each message goes out in one send_message call with all recipients in its To header. A
  // connection is opened whenever s is None: with connectionEach, s is set back to None after each
  // message, so the next one connects anew; otherwise the first connection serves them all and is
  // closed by the last "if s". Opening and closing connections count in the time.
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

// The Internet mail library with the run ended after each message sent,
// so that each message has a submission connection of its own.
class ConnectionEachMessage final : public VimLibrary {
 public:
  explicit ConnectionEachMessage(std::shared_ptr<VimLibrary> inner) : in_(std::move(inner)) {}

  // sendMessage is given only the message, while endRun needs the session, so the pair is kept
  // here. A message that could not be created leaves no entry.
  int createMessage(VimHandle session, const char* type, VimHandle& message) override {
    int status = in_->createMessage(session, type, message);
    if (status == 0) sessions_[message] = session;
    return status;
  }
  // The run is ended whether or not the message could be sent, and the caller gets the status of
  // the sending, not that of endRun. The entry is erased afterwards, as a handle may come again
  // for a later message of another session.
  int sendMessage(VimHandle message, std::int32_t a, std::int32_t b) override {
    int status = in_->sendMessage(message, a, b);
    in_->endRun(sessions_[message]);
    sessions_.erase(message);
    return status;
  }

  // From here on the calls are handed to the inner library unchanged, so a pass through this class
  // differs from an ordinary one in its connections alone.
  int queryCapability(std::int32_t c, std::int32_t n, std::string& answer) override {
    return in_->queryCapability(c, n, answer);
  }
  int initialize() override { return in_->initialize(); }
  int getMessageHeader(VimHandle m, std::int32_t n, const VimAttributeRequest& r, VimAddress& a) override {
    return in_->getMessageHeader(m, n, r, a);
  }
  int terminate() override { return in_->terminate(); }
  int openSession(const char* path, const char* login, const char* password, std::int32_t version, std::int32_t value,
                  VimHandle& session) override {
    return in_->openSession(path, login, password, version, value, session);
  }
  int closeSession(VimHandle session) override { return in_->closeSession(session); }
  int closeMessage(VimHandle message) override { return in_->closeMessage(message); }
  int setMessageHeader(VimHandle m, std::int32_t attribute, std::int16_t n, const std::string& value) override {
    return in_->setMessageHeader(m, attribute, n, value);
  }
  int setMessageItem(VimHandle m, std::int32_t c, const char* type, std::int32_t flags, const char* name,
                     const VimBuffer& buffer) override {
    return in_->setMessageItem(m, c, type, flags, name, buffer);
  }
  int setMessageRecipient(VimHandle m, std::int32_t c, const VimAddress& recipient) override {
    return in_->setMessageRecipient(m, c, recipient);
  }
  int removeMessage(VimHandle container, const VimRef& ref) override { return in_->removeMessage(container, ref); }
  int openAddressBook(VimHandle session, const char* name, VimHandle& book) override {
    return in_->openAddressBook(session, name, book);
  }
  int closeAddressBook(VimHandle book) override { return in_->closeAddressBook(book); }
  int getABEntryAttributes(VimHandle book, VimRef& position, const std::string& name, std::int32_t n,
                           const VimAttributeRequest& r, std::string& value) override {
    return in_->getABEntryAttributes(book, position, name, n, r, value);
  }
  int openMessageContainer(VimHandle session, const char* name, VimHandle& container) override {
    return in_->openMessageContainer(session, name, container);
  }
  int closeMessageContainer(VimHandle container) override { return in_->closeMessageContainer(container); }
  int enumerateMessages(VimHandle container, VimRef& position, std::int32_t direction,
                        const std::vector<VimAttributeRequest>& r, std::int32_t& count, std::int32_t a, std::int32_t b,
                        std::int32_t c, std::vector<VimMessageEntry>& entries, bool& more) override {
    return in_->enumerateMessages(container, position, direction, r, count, a, b, c, entries, more);
  }
  int openMessage(VimHandle container, const VimRef& ref, const char* password, VimHandle& message) override {
    return in_->openMessage(container, ref, password, message);
  }
  int enumerateMessageItems(VimHandle m, VimRef& position, std::int32_t direction, std::int32_t& count,
                            VimItemInfo& item, std::int32_t size, std::int32_t c, bool& more) override {
    return in_->enumerateMessageItems(m, position, direction, count, item, size, c, more);
  }
  int getMessageItem(VimHandle m, const VimRef& item, const char* type, std::int32_t flags, VimBuffer& b) override {
    return in_->getMessageItem(m, item, type, flags, b);
  }
  int markMessageAsRead(VimHandle container, const VimRef& ref) override {
    return in_->markMessageAsRead(container, ref);
  }
  bool hasStatusText() const override { return in_->hasStatusText(); }
  int statusText(VimHandle session, int status, std::int32_t n, std::string& first, std::int32_t m,
                 std::string& second) override {
    return in_->statusText(session, status, n, first, m, second);
  }
  int messageIdentity(VimHandle message, std::string& identity) override {
    return in_->messageIdentity(message, identity);
  }
  int recipientResults(VimHandle session, std::vector<RecipientResult>& results) override {
    return in_->recipientResults(session, results);
  }
  int setSeenList(VimHandle session, const std::vector<std::string>& seen) override {
    return in_->setSeenList(session, seen);
  }
  int seenList(VimHandle session, std::vector<std::string>& seen) override { return in_->seenList(session, seen); }
  int endRun(VimHandle session) override { return in_->endRun(session); }

 private:
  std::shared_ptr<VimLibrary> in_;
  std::map<VimHandle, VimHandle> sessions_;  // message → its session
};

// Counts the message files of a maildir. A message lies in "new" until a mail reader takes it up
// and in "cur" after that, so both are counted; "tmp" holds deliveries not yet finished and is
// left out.
std::size_t delivered(const MailServers& servers, const std::string& user) {
  std::size_t n = 0;
  for (const char* sub : {"new", "cur"}) {
    // A folder that is not there gives an empty iteration instead of an exception, so a member who
    // was never sent anything counts as 0.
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
  // The content is a collection of parts; here it holds one, the whole body.
  auto items = std::make_unique<VOrdCollect>();
  items->add(new VString(body));
  out->insertPart(CAppend::kContent, std::move(items));
  return out;
}

// The frame's timer, stopped here, would post the index jobs: they are
// posted once and run their steps to the end.
bool finishIndexing(CTopViewSub& frame) {
  // Goes through a copy of the list, because the frame's own list shrinks as jobs finish and must
  // not change under the loop.
  for (CBkTask* job : std::vector<CBkTask*>(frame.jobs())) job->post();
  // The jobs run inside yield(), on this thread. The deadline keeps a job that never ends from
  // hanging the bench: the result is then false, and the caller can report it.
  auto until = Clock::now() + std::chrono::minutes(5);
  while (!frame.jobs().empty() && Clock::now() < until) VNotifier::instance().yield();
  return frame.jobs().empty();
}

}  // namespace

// Returns 77 when the servers' programs are not there, 1 when the setup or a check fails, and 0
// otherwise. A failed setup returns at once; a failed check only sets exitCode, so the remaining
// figures are still measured and printed.
int main(int argc, char** argv) {
  // Lets the bench run without a display. The last argument, 0, keeps a platform already set in
  // the environment. It has to come before the QApplication, which reads it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int count = number(argc, argv, "--messages", 500);
  const int queued = number(argc, argv, "--comments", 200);
  const int members = number(argc, argv, "--members", 20);
  std::string missing = MailServers::missing();
  if (!missing.empty()) {
    std::printf("skipped: %s\n", missing.c_str());
    // The exit code CTest is told to count as a skip instead of a failure.
    return 77;
  }
  // The mailbox password in a file of the bench's own, never a secret
  // service of the machine's.
  fs::path home = fs::temp_directory_path() / ("konferra-postmaster-" + std::to_string(::getpid()));
  fs::create_directories(home);
  // The directory is to hold the password file and also serves as XDG_RUNTIME_DIR, which the XDG
  // rules want open to its owner only.
  fs::permissions(home, fs::perms::owner_all);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  // With no bus address, and the runtime directory moved away from the usual place of the bus
  // socket, the desktop's session bus is not found. All of this environment is set before anything
  // that reads it starts.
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
    // The subject names the topic: "Bench" is the name `in` is created under below, and the
    // comments made are counted there.
    m.subject = "konferra: Bench";
    m.text = text(n);
    // Composed once, so both mailboxes hold the same bytes and the two readers do equal work.
    std::string raw = mailmime::compose(m).bytes;
    deliverToMaildir(servers.maildir("alice"), raw);
    deliverToMaildir(servers.maildir("carol"), raw);
  }
  // After the last delivery, so that one call for each mailbox covers all its messages.
  servers.chownTree(servers.maildir("alice"));
  servers.chownTree(servers.maildir("carol"));

  int exitCode = 0;
  setNetworkUserSource([] { return std::string("bench"); });
  installInternetMail();
  TOleApp ole;
  // The global points at a local of main. It is cleared at the end, after the block below has
  // destroyed everything that might still use it.
  gOleApp = &ole;
  ole.createRootStorage();
  {
    bench::Directory dir("konferra-postmaster-db-" + std::to_string(::getpid()), KONFERRA_SOURCE_DIR);
    // Nobody is there to answer a dialog: message boxes get Yes and input boxes the two texts
    // below, so that none of them waits forever.
    ScriptedMessageBoxes quiet;
    quiet.answer(IDYES);
    bench::answerInputBoxes({"BENCH", "Bench"});
    auto server = std::make_unique<ServerFunc>(dir.config());
    if (server->status() != 0) {
      std::printf("the database could not be set up\n");
      return 1;
    }
    // These references stay good after the server is moved into the logged-in frame below: the
    // move hands over the pointer, and the object stays where it is. `server` itself is empty from
    // then on.
    ConfManager& manager = *server->manager();
    TDirectory& users = *server->directory();
    if (!users.findEntry(VString("BENCH"))) users.getUser(VString("BENCH"));
    std::unique_ptr<Conference> root = manager.getRootConf();
    // `in` receives the mailed comments, `out` has the e-mail members, and `straight` takes the
    // same comments as `in` without any mail, for the comparison.
    std::unique_ptr<Conference> in = manager.createConf(VString("Bench"), root.get(), VString("BENCH"));
    std::unique_ptr<Conference> out = manager.createConf(VString("Out"), root.get(), VString("BENCH"));
    std::unique_ptr<Conference> straight = manager.createConf(VString("Straight"), root.get(), VString("BENCH"));
    manager.createConf(VString("PostMaster's Log"), root.get(), VString("BENCH"));
    std::vector<std::string> memberNames;
    for (int i = 0; i < members; ++i) {
      // Counting from 100 keeps the names at the same length: 20 members are m100 to m119.
      std::string name = "m" + std::to_string(100 + i);
      std::unique_ptr<TUser> user = users.getUser(VString(name));
      user->mailName = VString(servers.address(name));
      user->mailSystem = kMailVim;
      user->setMailFlag(true);
      // The mail settings are saved to the directory before the user joins the topic.
      users.updateEntry(*user);
      out->addMember(*user);
      memberNames.push_back(name);
    }
    manager.setPostMasterId(VString("BENCH"));
    auto systems = std::make_unique<VOrdCollect>();
    auto* box = new TMBVIM;
    box->loginName = VString("alice");
    // Three parts with a blank between them: where mail is fetched, where it is handed in, and the
    // mailbox's own address.
    box->dataPath = VString(servers.imapUrl() + " " + servers.smtpUrl() + " mailto:" + servers.address("alice"));
    systems->add(box);
    // The key is made from the database and the mailbox, so this comes after the mailbox's fields
    // are set and while `server` still holds the server.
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
    // Both times count from the same start: `pass` ends before the index jobs run and `ours` after
    // them, so their difference is the indexing.
    Clock::duration pass = Clock::now() - began;
    bool indexed = finishIndexing(frame);
    Clock::duration ours = Clock::now() - began;
    // The topic began empty, so its last comment number serves as the number of comments made.
    std::int32_t made = in->lastAppendNumber();
    // Reads carol's copies, which the pass has not touched and which are therefore all still
    // unread.
    double fetched = imaplib(servers, "carol", count);
    began = Clock::now();
    for (int n = 0; n < count; ++n) straight->addAppend(comment("bob@example.test", text(n)));
    Clock::duration added = Clock::now() - began;
    // Not timed. It clears the jobs left by the comments just added, so that they do not run into
    // the outgoing passes.
    finishIndexing(frame);
    std::printf("incoming: %d messages\n", count);
    std::printf("  postmaster_s %.3f (the pass %.3f, indexing after it %.3f)\n", seconds(ours), seconds(pass),
                seconds(ours - pass));
    if (made != count || !indexed) {
      std::printf("FAILED: %d of %d messages became comments%s\n", made, count, indexed ? "" : ", indexing unfinished");
      exitCode = 1;
    }
    // Without a full read by imaplib there is nothing to compare with, so no ratio is printed and
    // the run fails.
    if (fetched > 0) {
      double theirs = fetched + seconds(added);
      // The index jobs pace themselves (a short wait for input at each
      // report), so the pass is also given alone.
      std::printf("  imaplib_s %.3f + addAppend_s %.3f = %.3f\n", fetched, seconds(added), theirs);
      // With 3 s for ours, 2 s for the pass and 2 s for theirs this prints 1.50 and 1.00. The goal
      // is only printed: a higher ratio does not change the exit code.
      std::printf("  ratio %.2f with indexing, %.2f the pass alone (goal at most 1.5)\n", seconds(ours) / theirs,
                  seconds(pass) / theirs);
    } else {
      std::printf("FAILED: imaplib did not read every message\n");
      exitCode = 1;
    }

    // Outgoing: a pass over one connection, then one over a connection
    // for each message, each with its own queue. The comments added
    // straight are queued too: an untimed pass takes them first.
    postMaster.run(false, false);
    Clock::duration sent[2] = {};
    // For each pass, the number of its comments that reached the member who got the fewest.
    std::size_t least[2] = {};
    std::size_t connections[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        // Replaces the finder for the rest of the run. Each lookup of the name makes a new
        // Internet mail library inside the wrapper; any other name finds nothing.
        vimLibraryFinder() = [](std::string_view name) -> std::shared_ptr<VimLibrary> {
          if (name != "VIM.DLL") return nullptr;
          return std::make_shared<ConnectionEachMessage>(makeInternetVim());
        };
        // Its mailbox opened again over that library.
        postMaster.initPostMaster(frame);
      }
      // Queued before the clock starts, so that the time is that of the mailing alone.
      for (int n = 0; n < queued; ++n)
        out->addAppend(comment("BENCH", "Comment " + std::to_string(n) + " of the queue."));
      // The log goes on growing over the whole run; only the lines after this point belong to the
      // pass.
      const std::size_t logged = servers.smtpLog().size();
      began = Clock::now();
      postMaster.run(false, false);
      sent[pass] = Clock::now() - began;
      std::vector<std::string> log = servers.smtpLog();
      std::set<std::string> used;
      for (std::size_t i = logged; i < log.size(); ++i) {
        // The text before a line's first blank tells the connections apart, and the set keeps each
        // one once: three message lines that begin with 7, 7 and 8 count as two connections.
        if (log[i].find(" message ") != std::string::npos) used.insert(log[i].substr(0, log[i].find(' ')));
      }
      connections[pass] = used.size();
      // Every member has the comments of the passes before.
      const std::size_t before = static_cast<std::size_t>(queued) * static_cast<std::size_t>(pass);
      // Starts at the full number, so it can only go down. With 200 queued, the second pass has
      // before = 200 and starts at 400; a member holding 390 brings it to 390, and least becomes
      // 190.
      std::size_t fewest = before + static_cast<std::size_t>(queued);
      for (const std::string& name : memberNames) fewest = std::min(fewest, delivered(servers, name));
      // The sizes are unsigned: a member with fewer than `before` messages would make the
      // subtraction wrap to a huge number, so that case counts as 0.
      least[pass] = fewest > before ? fewest - before : 0;
    }
    // As many recipients as the topic has members, but under other names, so smtplib's mail goes
    // to mailboxes of its own.
    std::vector<std::string> others;
    for (int i = 0; i < members; ++i) others.push_back(servers.address("x" + std::to_string(100 + i)));
    double once = smtplib(servers, queued, others, false);
    double each = smtplib(servers, queued, others, true);
    std::printf("outgoing: %d comments to %d e-mail members each\n", queued, members);
    std::printf(
        "  postmaster one connection for the run_s %.3f, one connection a message_s %.3f (%zu and %zu connections)\n",
        seconds(sent[0]), seconds(sent[1]), connections[0], connections[1]);
    std::printf("  smtplib one connection for the run_s %.3f, one connection a message_s %.3f\n", once, each);
    // Checks that the passes really differed as meant: one connection for the whole queue in the
    // first, one for each comment in the second. Otherwise the two times would not show what they
    // are printed as.
    if (connections[0] != 1 || connections[1] != static_cast<std::size_t>(queued)) {
      std::printf("FAILED: the passes went over %zu and %zu connections\n", connections[0], connections[1]);
      exitCode = 1;
    }
    for (int pass = 0; pass < 2; ++pass) {
      // One member who missed one comment is enough to fail the pass.
      if (least[pass] != static_cast<std::size_t>(queued)) {
        std::printf("FAILED: in the pass %s a member got %zu of %d comments\n",
                    pass == 0 ? "over one connection" : "with a connection a message", least[pass], queued);
        exitCode = 1;
      }
    }
    // The script prints elapsed time only, which is not negative, so a value below zero means that
    // it did not run to its end.
    if (once < 0 || each < 0) {
      std::printf("FAILED: smtplib did not send\n");
      exitCode = 1;
    }
  }
  // Cleared while `ole` still exists, so the global never points at a destroyed object.
  gOleApp = nullptr;
  fs::remove_all(home);
  return exitCode;
}
