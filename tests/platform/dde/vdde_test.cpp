// Verifies the conversation layer between programs: the socket in the
// user's private directory, the lines a client sends and what the handler
// sees of them, pokes of text and pictures (and nothing else), the picture
// limit worked out before decoding, a client that never writes, a line
// over the bound, answers kept in order while a handler runs a nested
// loop, clients that trickle bytes, the busy answers while a script runs,
// and a peer of another user turned away.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QBuffer>
#include <QImage>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dde/vdde.h"
#include "platform/dde/vddeclient.h"
#include "platform/dde/detail/vddepicture.h"
#include "platform/dde/vddewire.h"
#include "platform/views/kernel/vnotifier.h"
#include "tests/support/conversations.h"

namespace {

namespace fs = std::filesystem;

// What the handler saw of one event.
struct Seen {
  std::uint16_t kind = 0;
  std::optional<std::string> service, initiateTopic, item, command, text;
  std::string topic;
  std::size_t pictureBytes = 0;
};

std::optional<std::string> str(const VString* text) {
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

std::vector<std::uint8_t> png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> colourPng(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(10, 120, 200));
  return png(image);
}

std::vector<std::uint8_t> monoPng(int width, int height) {
  QImage image(width, height, QImage::Format_Mono);
  image.fill(1);
  return png(image);
}

// A connection to this process's socket as a bare descriptor.
int rawConnection() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = vdde::socketPath(::getpid());
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The signature and header chunk of a PNG of that size, and nothing more.
std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  bytes.insert(bytes.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  std::uint32_t crc = crc32(bytes.data() + 12, 17);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
  return bytes;
}

class DdeConversationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setHandler([this](VDde& c) {
      Seen s;
      s.kind = c.kind();
      s.service = str(c.service());
      s.initiateTopic = str(c.initiateTopic());
      s.topic = c.topic().str();
      s.item = str(c.item());
      s.command = str(c.command());
      s.text = str(c.pokedText());
      s.pictureBytes = c.pokedPicture().size();
      seen.push_back(s);
      if (onEvent) return onEvent(c);
      if (c.kind() == VDde::kRequest && c.item()) server.advise(*c.item(), VString("answer of " + c.item()->str()), 1);
      if (c.kind() == VDde::kInitiate) return s.service == std::optional<std::string>("Konferra") ? 1 : 0;
      return result;
    });
    ASSERT_TRUE(server.listen());
  }
  // A client of this process, connected and, when asked, initiated.
  static std::unique_ptr<VDdeClient> client(const char* topic = nullptr) {
    auto c = std::make_unique<VDdeClient>();
    c->setTimeout(5000);
    if (!c->connect(::getpid())) return nullptr;
    if (topic && !c->initiate("Konferra", topic).ok) return nullptr;
    return c;
  }

  // Until every connection has ended, its last events seen.
  void settle() {
    for (int i = 0; i < 400 && server.connectionCount() > 0; ++i) VNotifier::instance().waitYield(5);
  }

  RuntimeDir runtime;
  VDdeServer server;
  std::vector<Seen> seen;
  std::function<int(VDde&)> onEvent;
  int result = 1;
};

TEST_F(DdeConversationTest, TheSocketIsTheUsersAloneAndNamedByTheProcess) {
  std::string path = vdde::socketPath(::getpid());
  EXPECT_EQ(server.socketPath(), path);
  EXPECT_EQ(fs::path(path).parent_path(), runtime.path() / "konferra");
  struct stat dir {
  }, socket{};
  ASSERT_EQ(::stat((runtime.path() / "konferra").c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat(path.c_str(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 077, 0u);
  EXPECT_EQ(vdde::runningPrograms(), std::vector<int>{::getpid()});

  VDdeServer second;
  EXPECT_FALSE(second.listen()) << "the process's socket is taken";
  EXPECT_TRUE(fs::exists(path)) << "and stays the first server's";
}

TEST(DdeSocketTest, ASocketLeftBehindIsTakenOverAndRemovedAtTheEnd) {
  RuntimeDir runtime;
  std::string path;
  {
    VDdeServer first;
    ASSERT_TRUE(first.listen());
    path = first.socketPath();
  }
  EXPECT_FALSE(fs::exists(path)) << "removed with its server";
  // A dead program's socket file of the same name.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  VDdeServer server;
  EXPECT_TRUE(server.listen());
  EXPECT_TRUE(VDdeClient().connect(::getpid()));
}

// Each row is a line a client sends after an initiate on "General", and
// what the handler sees and the client is answered.
TEST_F(DdeConversationTest, LinesAndTheEventsTheyBecome) {
  struct Row {
    const char* name;
    std::function<VDdeClient::Reply(VDdeClient&)> send;
    bool handled;  // the handler saw an event
    std::uint16_t kind;
    bool ok;
    std::string answer;  // data or error
    std::function<void(const Seen&)> check;
  };
  std::vector<std::uint8_t> picture = colourPng(20, 10);
  std::vector<Row> rows = {
      {"request", [](VDdeClient& c) { return c.request("Topics"); }, true, VDde::kRequest, true, "answer of Topics",
       [](const Seen& s) { EXPECT_EQ(s.item, "Topics"); }},
      {"request without item", [](VDdeClient& c) { return c.sendLine(R"({"op":"request"})"); }, true, VDde::kRequest,
       false, vdde::kRefused, [](const Seen& s) { EXPECT_FALSE(s.item); }},
      {"poke text", [](VDdeClient& c) { return c.pokeText("NewAppend", "Hello\r\nthere"); }, true, VDde::kPoke, true,
       "",
       [](const Seen& s) {
         EXPECT_EQ(s.text, "Hello\r\nthere");
         EXPECT_EQ(s.pictureBytes, 0u);
       }},
      {"poke picture", [&](VDdeClient& c) { return c.pokePicture("NewAppend", picture); }, true, VDde::kPoke, true, "",
       [](const Seen& s) {
         EXPECT_FALSE(s.text);
         EXPECT_EQ(s.pictureBytes, 40u + 60u * 10u) << "a 24-bit block";
       }},
      {"poke of an archived object",
       [](VDdeClient& c) { return c.sendLine(R"({"op":"poke","item":"NewAppend","format":"object","data":"AAEC"})"); },
       false, 0, false, vdde::kFormat, nullptr},
      {"poke without data",
       [](VDdeClient& c) { return c.sendLine(R"({"op":"poke","item":"NewAppend","format":"text"})"); }, false, 0, false,
       vdde::kFormat, nullptr},
      {"poke of a png that is none",
       [](VDdeClient& c) { return c.sendLine(R"({"op":"poke","item":"NewAppend","format":"png","data":"aGVsbG8="})"); },
       false, 0, false, vdde::kFormat, nullptr},
      {"poke of a picture over the limit", [](VDdeClient& c) { return c.pokePicture("NewAppend", colourPng(52, 411)); },
       false, 0, false, vdde::kTooLarge, nullptr},
      {"execute", [](VDdeClient& c) { return c.execute("OpenTopic(\"General\")"); }, true, VDde::kExecute, true, "",
       [](const Seen& s) { EXPECT_EQ(s.command, "OpenTopic(\"General\")"); }},
      {"advise", [](VDdeClient& c) { return c.advise("NewAppend"); }, true, VDde::kAdvise, true, "", nullptr},
      {"unadvise", [](VDdeClient& c) { return c.unadvise("NewAppend"); }, true, VDde::kUnadvise, true, "", nullptr},
      {"an operation nobody knows", [](VDdeClient& c) { return c.sendLine(R"({"op":"dance"})"); }, true, VDde::kOther,
       true, "", nullptr},
      {"no JSON", [](VDdeClient& c) { return c.sendLine("request Topics"); }, false, 0, false, vdde::kMalformed,
       nullptr},
      {"a second initiate", [](VDdeClient& c) { return c.initiate("Konferra", "System"); }, false, 0, false,
       vdde::kRefused, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    seen.clear();
    auto reply = serving([&] {
      auto c = client("General");
      if (!c) return VDdeClient::Reply{};
      return row.send(*c);
    });
    settle();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, VDde::kInitiate);
    EXPECT_EQ(reply.ok, row.ok);
    EXPECT_EQ(reply.ok ? reply.data : reply.error, row.answer);
    // The client's end of the connection is a terminate of its own.
    ASSERT_EQ(seen.back().kind, VDde::kTerminate);
    std::size_t events = seen.size() - 2;
    ASSERT_EQ(events, row.handled ? 1u : 0u);
    if (!row.handled) continue;
    const Seen& s = seen[1];
    EXPECT_EQ(s.kind, row.kind);
    EXPECT_EQ(s.topic, "General") << "the conversation's topic";
    EXPECT_FALSE(s.service) << "only an initiate names a service";
    if (row.check) row.check(s);
  }

  // A refusal of the handler is the client's refusal.
  result = 0;
  auto refused = serving([&] {
    auto c = client("General");
    return c ? c->execute("Nonsense") : VDdeClient::Reply{};
  });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, vdde::kRefused);
}

TEST_F(DdeConversationTest, InitiatesAndTheEndOfAConversation) {
  auto replies = serving([&] {
    std::vector<VDdeClient::Reply> r;
    auto c = client();
    r.push_back(c->request("Topics"));                 // before any initiate
    r.push_back(c->initiate("Other", "System"));       // refused
    r.push_back(c->request("Topics"));                 // still none
    r.push_back(c->sendLine(R"({"op":"initiate"})"));  // no service, refused
    r.push_back(c->initiate("Konferra", ""));
    r.push_back(c->terminate());
    r.push_back(c->request("Topics"));  // the program closed the connection
    return r;
  });
  ASSERT_EQ(replies.size(), 7u);
  EXPECT_EQ(replies[0].error, vdde::kNoConversation);
  EXPECT_EQ(replies[1].error, vdde::kRefused);
  EXPECT_EQ(replies[2].error, vdde::kNoConversation);
  EXPECT_FALSE(replies[3].ok);
  EXPECT_TRUE(replies[4].ok);
  EXPECT_TRUE(replies[5].ok);
  EXPECT_EQ(replies[6].error, VDdeClient::kNoAnswer);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].service, std::nullopt);
  EXPECT_EQ(seen[1].initiateTopic, std::nullopt);
  EXPECT_EQ(seen[2].initiateTopic, "");
  EXPECT_EQ(seen[3].kind, VDde::kTerminate);

  // A client that goes away without a word ends its conversation too.
  seen.clear();
  serving([&] {
    auto c = client("System");
    return c != nullptr;
  });
  settle();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].kind, VDde::kTerminate);
  EXPECT_EQ(seen[1].topic, "System");
}

TEST_F(DdeConversationTest, TheHandlerMayBindTheConversationToAnotherTopic) {
  onEvent = [](VDde& c) {
    if (c.kind() == VDde::kInitiate && c.topic().isEmpty()) c.bindTopic(VString("System"));
    return 1;
  };
  serving([&] {
    auto c = client("");
    return c ? c->request("Status").ok : false;
  });
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1].topic, "System");
}

TEST_F(DdeConversationTest, AClientThatNeverWritesHoldsNothingUp) {
  server.setReadTimeout(200);
  VDdeClient silent;
  ASSERT_TRUE(silent.connect(::getpid()));
  // Others are served meanwhile.
  auto reply = serving([&] {
    auto c = client("System");
    return c ? c->request("Topics") : VDdeClient::Reply{};
  });
  EXPECT_TRUE(reply.ok);
  // The silent one is dropped after the timeout.
  for (int i = 0; i < 200 && server.connectionCount() > 0; ++i) VNotifier::instance().waitYield(10);
  EXPECT_EQ(server.connectionCount(), 0u);
  silent.setTimeout(1000);
  EXPECT_EQ(silent.request("Topics").error, VDdeClient::kNoAnswer);

  // A line begun and never ended goes the same way.
  int halfway = rawConnection();
  ASSERT_GE(halfway, 0);
  const char begun[] = R"({"op":"initiate","serv)";
  ASSERT_EQ(::send(halfway, begun, sizeof begun - 1, 0), static_cast<ssize_t>(sizeof begun - 1));
  for (int i = 0; i < 200 && server.connectionCount() == 0; ++i) VNotifier::instance().waitYield(5);
  for (int i = 0; i < 200 && server.connectionCount() > 0; ++i) VNotifier::instance().waitYield(10);
  EXPECT_EQ(server.connectionCount(), 0u);
  char byte;
  EXPECT_EQ(::recv(halfway, &byte, 1, 0), 0) << "closed, unanswered";
  ::close(halfway);
  EXPECT_EQ(seen.size(), 3u) << "only the served client's initiate, request and end";
}

TEST_F(DdeConversationTest, ALineOverTheBoundEndsTheConnection) {
  auto reply = serving([&] {
    auto c = client("System");
    if (!c) return VDdeClient::Reply{};
    return c->pokeText("NewAppend", std::string(vdde::kMaxLine, 'x'));
  });
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, vdde::kTooLong);
  for (int i = 0; i < 100 && server.connectionCount() > 0; ++i) VNotifier::instance().waitYield(5);
  EXPECT_EQ(server.connectionCount(), 0u);
  for (const Seen& s : seen) EXPECT_NE(s.kind, VDde::kPoke);

  // An answer over the bound is refused rather than sent.
  onEvent = [this](VDde& c) {
    if (c.kind() == VDde::kRequest) server.advise(*c.item(), VString(std::string(vdde::kMaxLine, 'y')), 1);
    return 1;
  };
  reply = serving([&] {
    auto c = client("System");
    return c ? c->request("Huge") : VDdeClient::Reply{};
  });
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, vdde::kTooLong);
}

// A handler that runs a nested loop (a script's dialog, say) sees other
// clients' events meanwhile, but never the next line of its own client
// before it has answered the first.
TEST_F(DdeConversationTest, AnswersKeepTheirOrderWhileAHandlerWaits) {
  std::vector<std::string> order;
  bool nested = false;
  onEvent = [&](VDde& c) {
    if (c.kind() != VDde::kRequest) return 1;
    std::string item = c.item() ? c.item()->str() : "";
    order.push_back("begin " + item);
    if (item == "slow" && !nested) {
      nested = true;
      // Waits, letting events through, until the other client's request
      // has been handled inside this one (or long enough to say it was not).
      auto quickDone = [&] { return std::find(order.begin(), order.end(), "end quick") != order.end(); };
      for (int i = 0; i < 1000 && !quickDone(); ++i) VNotifier::instance().waitYield(5);
    }
    order.push_back("end " + item);
    server.advise(*c.item(), VString(item), 1);
    return 1;
  };
  auto replies = serving([&] {
    auto first = client("System");
    auto second = client("System");
    std::vector<std::string> r;
    if (!first || !second) return r;
    // Both lines of the first client go at once.
    std::string quick;
    std::thread other([&] { quick = "second " + second->request("quick").data; });
    std::string two = R"({"op":"request","item":"slow"})"
                      "\n"
                      R"({"op":"request","item":"next"})";
    std::string slow = "first " + first->sendLine(two).data;
    other.join();
    r.push_back(quick);
    r.push_back(slow);
    r.push_back("first " + first->request("last").data);
    return r;
  });
  // The second client's request ran inside the slow one; "next" after it.
  std::vector<std::string> expected = {"begin slow", "begin quick", "end quick",  "end slow",
                                       "begin next", "end next",    "begin last", "end last"};
  EXPECT_EQ(order, expected);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1], "first slow");
}

// Sixteen clients that each send a byte now and then but never a whole
// line fill every place; they lose them at the deadline, which the bytes do
// not put off, and a real request gets through.
TEST_F(DdeConversationTest, ClientsThatTrickleBytesGiveTheirPlacesUp) {
  // Long enough that on a loaded machine no place frees itself before the
  // first real client comes.
  constexpr int kDeadlineMs = 3000;
  server.setReadTimeout(kDeadlineMs);
  std::vector<int> slow;
  for (std::size_t i = 0; i < VDdeServer::kMaxConnections; ++i) {
    int fd = rawConnection();
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
    // Taken before the next comes, so that none waits in the backlog.
    for (int k = 0; k < 400 && server.connectionCount() < slow.size(); ++k) VNotifier::instance().waitYield(5);
  }
  ASSERT_EQ(server.connectionCount(), slow.size());

  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (int fd : slow) (void)::send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  struct Outcome {
    bool firstTurnedAway = false;
    VDdeClient::Reply reply;
  };
  Outcome outcome = serving([&] {
    Outcome o;
    auto first = client("System");
    o.firstTurnedAway = first == nullptr;
    // Tried again and again, for five times the deadline at most.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5 * kDeadlineMs);
    while (std::chrono::steady_clock::now() < until) {
      auto c = client("System");
      if (c) {
        o.reply = c->request("Topics");
        if (o.reply.ok) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return o;
  });
  trickling = false;
  trickle.join();
  EXPECT_TRUE(outcome.firstTurnedAway) << "every place was taken";
  EXPECT_TRUE(outcome.reply.ok) << outcome.reply.error;
  EXPECT_EQ(outcome.reply.data, "answer of Topics");
  // Each slow client's place goes when its own deadline passes; on a loaded
  // machine the last ones were taken later than the first.
  auto closed = [](int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kDeadlineMs);
  while (std::chrono::steady_clock::now() < until && !std::all_of(slow.begin(), slow.end(), closed)) {
    VNotifier::instance().waitYield(20);
  }
  for (int fd : slow) {
    char buffer[64];
    EXPECT_EQ(::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT), 0) << "closed, unanswered";
    ::close(fd);
  }
}

// While the program is busy (a script runs) every line is answered busy
// and the handler sees nothing, whether the lines come through the event
// loop (a script's dialog) or are taken by the script's own checks
// without it; a conversation that ends meanwhile is not told either.
// Afterwards all is served again.
TEST_F(DdeConversationTest, WhileBusyEveryLineIsAnsweredBusy) {
  struct Case {
    const char* name;
    bool eventLoop;
  } cases[] = {{"through the event loop", true}, {"taken by the running script", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    auto ending = serving([&] { return client("System"); });
    ASSERT_TRUE(ending);
    ASSERT_EQ(seen.size(), 1u);
    auto busyClient = [&] {
      std::vector<std::string> errors;
      VDdeClient c;
      c.setTimeout(3000);
      if (!c.connect(::getpid())) return errors;
      errors.push_back(c.initiate("Konferra", "System").error);
      errors.push_back(c.request("Topics").error);
      return errors;
    };
    std::vector<std::string> errors;
    {
      VDdeServer::Busy busy(&server);
      EXPECT_TRUE(server.isBusy());
      if (k.eventLoop) {
        ending.reset();
        errors = serving(busyClient);
      } else {
        auto future = std::async(std::launch::async, busyClient);
        ending.reset();
        while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) server.answerWaiting();
        errors = future.get();
        // The ended conversation is gone as well, unheard.
        for (int i = 0; i < 100 && server.connectionCount() > 0; ++i) {
          server.answerWaiting();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(server.connectionCount(), 0u);
      }
    }
    EXPECT_FALSE(server.isBusy());
    EXPECT_EQ(errors, (std::vector<std::string>{vdde::kBusy, vdde::kBusy}));
    settle();
    EXPECT_EQ(seen.size(), 1u) << "the handler heard nothing while busy";
    auto reply = serving([&] {
      auto c = client("System");
      return c ? c->request("Topics") : VDdeClient::Reply{};
    });
    EXPECT_TRUE(reply.ok);
  }

  // Outside the event loop the deadline holds too.
  server.setReadTimeout(100);
  VDdeServer::Busy busy(&server);
  int silent = rawConnection();
  ASSERT_GE(silent, 0);
  for (int i = 0; i < 10 && server.connectionCount() == 0; ++i) server.answerWaiting();
  ASSERT_EQ(server.connectionCount(), 1u);
  for (int i = 0; i < 200 && server.connectionCount() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.answerWaiting();
  }
  EXPECT_EQ(server.connectionCount(), 0u);
  ::close(silent);
}

// Another user of the machine cannot talk to the user's program: the
// directory keeps them out, and where it would not, the socket's peer
// check does.
TEST_F(DdeConversationTest, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  const uid_t other = 65534;
  const std::string path = server.socketPath();
  auto tryAsOther = [&]() -> int {
    pid_t pid = fork();
    if (pid == 0) {
      if (::setgid(other) != 0 || ::setuid(other) != 0) _exit(10);
      VDdeClient c;
      c.setTimeout(3000);
      if (!c.connectTo(path)) _exit(1);  // not even a connection
      VDdeClient::Reply r = c.initiate("Konferra", "System");
      _exit(r.ok ? 0 : 2);  // 2: connected, and no answer
    }
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) VNotifier::instance().waitYield(5);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(tryAsOther(), 1) << "the directory is the user's alone";
  // Opened up as a careless set-up would leave it.
  fs::permissions(runtime.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(runtime.path() / "konferra", fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  ASSERT_EQ(::chmod(server.socketPath().c_str(), 0777), 0);
  EXPECT_EQ(tryAsOther(), 2) << "connected, then turned away unanswered";
  for (const Seen& s : seen) ADD_FAILURE() << "the handler saw event " << s.kind;
  fs::permissions(runtime.path() / "konferra", fs::perms::owner_all);
  // The user's own processes still get through.
  EXPECT_TRUE(serving([&] { return client("System") != nullptr; }));
}

// The size a poked picture would take is known from its header; the limit
// is on that size, so nothing over it is ever decoded.
TEST(PokedPictureTest, TheLimitIsCheckedFromTheHeader) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> png;
    vdde::PictureResult result;
    std::uint64_t size;
  };
  // 52 pixels make rows of 156 bytes: 410 rows are 64,000 bytes whole.
  std::vector<std::uint8_t> headerOnly = pngHeaderOnly(30000, 30000);
  std::vector<Row> rows = {
      {"exactly the limit", colourPng(52, 410), vdde::PictureResult::kOk, 64000},
      {"a row more", colourPng(52, 411), vdde::PictureResult::kTooLarge, 64156},
      {"one bit per pixel", monoPng(500, 900), vdde::PictureResult::kOk, 40 + 8 + 64 * 900},
      {"one bit, too many rows", monoPng(500, 1000), vdde::PictureResult::kTooLarge, 40 + 8 + 64 * 1000},
      {"huge, only its header read", headerOnly, vdde::PictureResult::kTooLarge, 40 + 90000ull * 30000},
      {"wider than a picture may be", pngHeaderOnly(32768, 1), vdde::PictureResult::kTooLarge, vdde::kNoBlockHoldsIt},
      {"taller than a picture may be", pngHeaderOnly(1, 32768), vdde::PictureResult::kTooLarge, vdde::kNoBlockHoldsIt},
      {"as wide as a PNG may be", pngHeaderOnly(0x7FFFFFFF, 1), vdde::PictureResult::kTooLarge, vdde::kNoBlockHoldsIt},
      {"wider than a PNG may be", pngHeaderOnly(0x80000000, 1), vdde::PictureResult::kNotPicture, 0},
      {"no picture", {'h', 'e', 'l', 'l', 'o'}, vdde::PictureResult::kNotPicture, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<vdde::PngSize> size = vdde::pngDibSize(row.png);
    EXPECT_EQ(size ? size->dibBytes : 0, row.size);
    std::vector<std::uint8_t> dib;
    EXPECT_EQ(vdde::pngToDib(row.png, VDdeServer::kMaxPictureBytes, dib), row.result);
    if (row.result == vdde::PictureResult::kOk) EXPECT_EQ(dib.size(), row.size) << "the block is the size foretold";
    else EXPECT_TRUE(dib.empty());
  }
}

}  // namespace
