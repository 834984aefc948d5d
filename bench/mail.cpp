// Mail read through the Internet-mail mailbox against Python's imaplib:
// a Dovecot of the bench's own holds the messages (2 KB of text, one in
// ten with a 200 KB PNG), the mailbox lists them, fills each (fetch, MIME,
// the picture made an object) and marks it read; imaplib fetches the same
// messages whole in one session and marks them read. Prints both, their
// ratio, and how much of the mailbox's time was MIME alone. With small
// counts the test suite runs it to check that every message came whole.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchpython.h"
#include "mail/mailbox/tmbvim.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/mailapi/internetmail.h"
#include "platform/mailapi/maildir.h"
#include "platform/mailapi/mime/mailmime.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/mailservers.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The wall time of one kind of call and the CPU time this process spent in
// it; what is left of the wall time went waiting on the server.
struct Phase {
  double wall = 0, cpu = 0;
  template <typename Call>
  auto operator()(Call call) {
    auto began = Clock::now();
    double cpuBegan = cpuSeconds();
    auto result = call();
    wall += seconds(Clock::now() - began);
    cpu += cpuSeconds() - cpuBegan;
    return result;
  }
  void print(const char* name) const {
    std::printf("  %-12s %.3f s (CPU %.3f, waiting %.3f)\n", name, wall, cpu, std::max(0.0, wall - cpu));
  }
};

std::string png(int kilobytes) {
  // Noise does not compress: the file stays about the size asked.
  int side = static_cast<int>(std::sqrt(kilobytes * 1024 / 3.0));
  QImage image(side, side, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) image.setPixel(x, y, random() & 0xFFFFFF);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string text(int n) {
  std::string out;
  while (out.size() < 2048) out += "Line " + std::to_string(out.size()) + " of message " + std::to_string(n) + ".\r\n";
  return out;
}

// Runs a Python script with imaplib logged in as bob (`m`) and INBOX
// selected: the seconds it printed first, negative when it failed.
double imaplibSession(const MailServers& servers, const std::string& body) {
  return bench::pythonSeconds("import imaplib,sys,time\nm=imaplib.IMAP4('127.0.0.1'," +
                              std::to_string(servers.imapPort()) + ")\nm.login('bob','" + servers.password("bob") +
                              "')\nm.select('INBOX')\n" + body + "m.logout()\n");
}

// Both readers meet the same server: its index made and every file read
// once before either is timed, every message unseen when each starts.
void warmUp(const MailServers& servers) { imaplibSession(servers, "m.uid('fetch','1:*','(FLAGS BODY.PEEK[])')\n"); }

// Seconds imaplib took to fetch every message whole and mark it read, or
// a negative value when it failed.
double imaplib(const MailServers& servers, int expected) {
  std::string body =
      "m.uid('store','1:*','-FLAGS.SILENT','(\\\\Seen)')\n"
      "t=time.monotonic()\n"
      "typ,d=m.uid('search',None,'UNSEEN')\nn=0\n"
      "for u in d[0].split():\n"
      "  typ,f=m.uid('fetch',u,'(BODY.PEEK[])')\n  n+=1\n  m.uid('store',u,'+FLAGS.SILENT','(\\\\Seen)')\n"
      "print(time.monotonic()-t if n==" +
      std::to_string(expected) + " else -1)\n";
  return imaplibSession(servers, body);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int count = 500, pictureKb = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--messages")) count = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--picture-kb")) pictureKb = std::max(1, std::atoi(argv[i + 1]));
  }
  std::string missing = MailServers::missing();
  if (!missing.empty()) {
    std::printf("skipped: %s\n", missing.c_str());
    return 77;
  }
  QApplication app(argc, argv);
  MailServers servers;
  if (!servers.ok()) {
    std::printf("the mail servers did not start: %s\n", servers.error().c_str());
    return 1;
  }
  const std::string picture = png(pictureKb);
  std::vector<std::string> raw;
  for (int n = 0; n < count; ++n) {
    mailmime::Message m;
    m.from = {"Alice", servers.address("alice")};
    m.to = {{"", servers.address("bob")}};
    m.subject = "Message " + std::to_string(n);
    m.text = text(n);
    if (n % 10 == 0) {
      mailmime::Attachment a;
      a.name = "chart.png";
      a.fileType = "PNG";
      a.bytes = picture;
      a.position = m.text.size();
      m.attachments.push_back(a);
    }
    raw.push_back(mailmime::compose(m).bytes);
    deliverToMaildir(servers.maildir("bob"), raw.back());
  }
  servers.chownTree(servers.maildir("bob"));
  warmUp(servers);

  ScriptedMessageBoxes boxes;
  TOleApp ole;
  gOleApp = &ole;
  ole.createRootStorage();
  installInternetMail();
  int exitCode = 0;
  Clock::duration ours{};
  Phase open, list, fill, mark, close;
  {
    TMBVIM bob;
    bob.loginName = VString("bob");
    bob.password = VString(servers.password("bob"));
    bob.dataPath = VString(servers.imapUrl() + " mailto:" + servers.address("bob"));
    auto began = Clock::now();
    VOrdCollect unread;
    int opened = open([&] { return bob.openSession(nullptr, false); });
    int listed = opened == 0 ? list([&] { return bob.getUnread(&unread); }) : opened;
    int whole = 0, objects = 0;
    for (std::size_t i = 0; listed == 0 && i < unread.count(); ++i) {
      auto* message = static_cast<TMailMessage*>(unread.at(i));
      if (fill([&] { return bob.fillMessage(message); }) != 0) continue;
      if (mark([&] { return bob.markRead(message); }) != 0) continue;
      ++whole;
      for (std::size_t k = 0; message->items && k < message->items->count(); ++k)
        objects += dynamic_cast<TOleObject*>(message->items->at(k)) != nullptr;
    }
    unread.deleteAll();
    close([&] { return bob.closeSession(); });
    ours = Clock::now() - began;
    int pictures = (count + 9) / 10;
    if (whole != count || objects != pictures) {
      std::printf("FAILED: %d of %d messages whole, %d of %d pictures (%s)\n", whole, count, objects, pictures,
                  bob.statusText.str().c_str());
      exitCode = 1;
    }
  }
  gOleApp = nullptr;
  auto mimeBegan = Clock::now();
  for (const std::string& m : raw) mailmime::parse(m);
  Clock::duration mime = Clock::now() - mimeBegan;
  double theirs = imaplib(servers, count);
  std::printf("messages %d (one in ten with a %d KB picture)\n", count, pictureKb);
  std::printf("mailbox_s %.3f (MIME alone %.3f, the rest: network, store and objects %.3f)\n", seconds(ours),
              seconds(mime), seconds(ours - mime));
  open.print("openSession");
  list.print("getUnread");
  fill.print("fillMessage");
  mark.print("markRead");
  close.print("closeSession");
  if (theirs > 0) {
    std::printf("imaplib_s %.3f\nratio %.2f (goal at most 1.0)\n", theirs, seconds(ours) / theirs);
  } else {
    std::printf("imaplib did not read every message\n");
    exitCode = 1;
  }
  return exitCode;
}
