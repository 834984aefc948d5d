// The conversation layer over a Unix socket: accepting, reading lines,
// handing events to the handler and writing answers, all without blocking.
#include "platform/dde/vdde.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dde/detail/vddepicture.h"
#include "platform/dde/vddewire.h"

namespace {

// Output waiting for a client that does not read is bounded too.
constexpr std::size_t kMaxPending = 4 * vdde::kMaxLine;

std::optional<VString> textField(const QJsonObject& object, const char* name) {
  QJsonValue value = object.value(QLatin1String(name));
  if (!value.isString()) return std::nullopt;
  return VString(value.toString().toStdString());
}

bool fillAddress(sockaddr_un& address, const std::string& path) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether something answers on the socket file.
bool someoneListens(const sockaddr_un& address) {
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  bool answered =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno != ECONNREFUSED;
  ::close(probe);
  return answered;
}

}  // namespace

void VDde::clearEvent() {
  kind_ = kOther;
  service_.reset();
  initiateTopic_.reset();
  item_.reset();
  command_.reset();
  pokedText_.reset();
  pokedPicture_.clear();
}

struct VDdeServer::Notifiers {
  std::unique_ptr<QSocketNotifier> read, write;
};

struct VDdeServer::Connection {
  int fd = -1;
  Notifiers notifiers;
  std::unique_ptr<QTimer> timeout;
  // When the line being read must be whole: the timer above says so in
  // the event loop, answerWaiting outside it.
  std::chrono::steady_clock::time_point deadline;
  std::string in, out;
  VDde conversation;
  bool initiated = false;
  bool busy = false;  // an event of this connection is being handled
  bool closeWhenFlushed = false;
  bool closeAsked = false;  // asked while busy; done once it is not
};

VDdeServer::VDdeServer() : alive_(std::make_shared<bool>(true)) {}

VDdeServer::~VDdeServer() {
  *alive_ = false;
  while (!connections_.empty()) {
    Connection& c = *connections_.begin()->second;
    ::close(c.fd);
    connections_.erase(connections_.begin());
  }
  listenNotifier_.reset();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  }
}

bool VDdeServer::listen() {
  if (listenFd_ >= 0) return true;
  std::string path = vdde::socketPath(static_cast<int>(::getpid()));
  sockaddr_un address;
  if (!fillAddress(address, path)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only the user's directory holds the socket; the mode of the file is a
  // second fence.
  mode_t old = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (bound != 0 && errno == EADDRINUSE && !someoneListens(address)) {
    // Left by an earlier program that had our process id.
    ::unlink(path.c_str());
    bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ::umask(old);
  struct stat st {};
  if (bound != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  path_ = path;
  inode_ = st.st_ino;
  listenNotifier_ = std::make_unique<Notifiers>();
  listenNotifier_->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(listenNotifier_->read.get(), &QSocketNotifier::activated, [this] { acceptAll(); });
  return true;
}

void VDdeServer::acceptAll() {
  dropRetired();
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Only the user's own processes may talk to the user's program.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
      ::close(fd);
      continue;
    }
    // A connection past its deadline gives its place up even when its
    // timer has not had its turn yet.
    if (connections_.size() >= kMaxConnections) closeLate();
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    int id = nextId_++;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifiers.read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(connection->notifiers.read.get(), &QSocketNotifier::activated, [this, id] { readFrom(id); });
    connection->notifiers.write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connection->notifiers.write->setEnabled(false);
    QObject::connect(connection->notifiers.write.get(), &QSocketNotifier::activated, [this, id] { flush(id); });
    connection->timeout = std::make_unique<QTimer>();
    connection->timeout->setSingleShot(true);
    QObject::connect(connection->timeout.get(), &QTimer::timeout, [this, id] { close(id); });
    armTimeout(*connection);
    connections_.emplace(id, std::move(connection));
  }
}

void VDdeServer::armTimeout(Connection& connection) {
  connection.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readTimeout_);
  connection.timeout->start(readTimeout_);
}

void VDdeServer::closeLate() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<int> late;
  for (const auto& [id, c] : connections_) {
    if (!c->busy && c->deadline <= now) late.push_back(id);
  }
  for (int id : late) close(id);
}

VDdeServer::Busy::Busy(VDdeServer* server) : server_(server), alive_(server ? server->alive_ : nullptr) {
  if (server_) ++server_->busy_;
}

VDdeServer::Busy::~Busy() {
  if (VDdeServer* there = server()) --there->busy_;
}

void VDdeServer::answerWaiting() {
  if (listenFd_ < 0) return;
  closeLate();
  acceptAll();
  std::vector<int> ids;
  for (const auto& [id, c] : connections_) {
    if (!c->busy) ids.push_back(id);
  }
  std::shared_ptr<bool> alive = alive_;
  for (int id : ids) {
    readFrom(id);
    if (!*alive) return;
  }
}

void VDdeServer::readFrom(int id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  if (c.busy) return;
  dropRetired();
  char buffer[65536];
  ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    close(id);
    return;
  }
  if (got == 0) {
    // The other program went away: its conversation ends as if it had said
    // so (unless the program is busy, when nobody is told anything).
    if (c.initiated && !busy_) {
      c.conversation.clearEvent();
      c.conversation.kind_ = VDde::kTerminate;
      c.initiated = false;
      std::shared_ptr<bool> alive = alive_;
      c.busy = true;
      deliver(c);
      if (!*alive) return;
      c.busy = false;
    }
    close(id);
    return;
  }
  // Bytes alone do not put the deadline off: a client trickling a byte
  // now and then would hold its place for ever.
  c.in.append(buffer, static_cast<std::size_t>(got));
  std::shared_ptr<bool> alive = alive_;
  for (;;) {
    auto again = connections_.find(id);
    if (again == connections_.end()) return;
    Connection& now = *again->second;
    if (now.closeWhenFlushed || now.closeAsked) return;
    std::size_t end = now.in.find('\n');
    if (end == std::string::npos) {
      if (now.in.size() > vdde::kMaxLine) {
        now.in.clear();
        reply(now, false, vdde::kTooLong, false);
        now.closeWhenFlushed = true;
        flush(id);
      }
      return;
    }
    if (end > vdde::kMaxLine) {
      reply(now, false, vdde::kTooLong, false);
      now.closeWhenFlushed = true;
      flush(id);
      return;
    }
    std::string line = now.in.substr(0, end);
    now.in.erase(0, end + 1);
    if (busy_) {
      armTimeout(now);
      reply(now, false, vdde::kBusy, false);
      continue;
    }
    // No more is read from the connection while its event is handled,
    // also when the handler runs a nested loop: answers keep their order.
    now.busy = true;
    now.notifiers.read->setEnabled(false);
    now.timeout->stop();
    handleLine(id, line);
    if (!*alive) return;
    auto after = connections_.find(id);
    if (after == connections_.end()) return;
    Connection& done = *after->second;
    done.busy = false;
    if (done.closeAsked) {
      close(id);
      return;
    }
    done.notifiers.read->setEnabled(true);
    armTimeout(done);
  }
}

void VDdeServer::handleLine(int id, const std::string& line) {
  Connection& c = *connections_.at(id);
  QJsonParseError error;
  QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    reply(c, false, vdde::kMalformed, false);
    return;
  }
  QJsonObject object = document.object();
  std::string op = object.value(QLatin1String("op")).toString().toStdString();
  VDde& conversation = c.conversation;
  conversation.clearEvent();

  if (op == vdde::kInitiate) {
    if (c.initiated) {
      reply(c, false, vdde::kRefused, false);
      return;
    }
    conversation.kind_ = VDde::kInitiate;
    conversation.service_ = textField(object, "service");
    conversation.initiateTopic_ = textField(object, "topic");
    conversation.topic_ = conversation.initiateTopic_ ? *conversation.initiateTopic_ : VString();
    std::shared_ptr<bool> alive = alive_;
    int result = deliver(c);
    if (!*alive) return;
    c.initiated = result != 0;
    if (!c.initiated) conversation.topic_ = VString();
    reply(c, result != 0, vdde::kRefused, false);
    return;
  }
  if (!c.initiated) {
    reply(c, false, vdde::kNoConversation, false);
    return;
  }
  conversation.item_ = textField(object, "item");
  if (op == vdde::kRequest) {
    conversation.kind_ = VDde::kRequest;
  } else if (op == vdde::kPoke) {
    conversation.kind_ = VDde::kPoke;
    std::string format = object.value(QLatin1String("format")).toString().toStdString();
    std::optional<VString> data = textField(object, "data");
    // Text and pictures only: nothing else another program hands over
    // becomes an object of ours.
    if (format == vdde::kText && data) {
      conversation.pokedText_ = std::move(data);
    } else if (format == vdde::kPng && data) {
      QByteArray png =
          QByteArray::fromBase64(QByteArray::fromStdString(data->str()), QByteArray::AbortOnBase64DecodingErrors);
      std::vector<std::uint8_t> dib;
      vdde::PictureResult result = png.isEmpty()
                                       ? vdde::PictureResult::kNotPicture
                                       : vdde::pngToDib({reinterpret_cast<const std::uint8_t*>(png.constData()),
                                                         static_cast<std::size_t>(png.size())},
                                                        kMaxPictureBytes, dib);
      if (result != vdde::PictureResult::kOk) {
        reply(c, false, result == vdde::PictureResult::kTooLarge ? vdde::kTooLarge : vdde::kFormat, false);
        return;
      }
      conversation.pokedPicture_ = std::move(dib);
    } else {
      reply(c, false, vdde::kFormat, false);
      return;
    }
  } else if (op == vdde::kExecute) {
    conversation.kind_ = VDde::kExecute;
    conversation.command_ = textField(object, "command");
  } else if (op == vdde::kAdvise) {
    conversation.kind_ = VDde::kAdvise;
  } else if (op == vdde::kUnadvise) {
    conversation.kind_ = VDde::kUnadvise;
  } else if (op == vdde::kTerminate) {
    conversation.kind_ = VDde::kTerminate;
  } else {
    conversation.kind_ = VDde::kOther;
  }

  std::optional<std::string> outer = std::move(answer_);
  answer_.reset();
  std::shared_ptr<bool> alive = alive_;
  int result = deliver(c);
  if (!*alive) return;
  std::optional<std::string> answer = std::move(answer_);
  answer_ = std::move(outer);
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& now = *found->second;
  if (now.conversation.kind_ == VDde::kRequest) {
    bool answered = result != 0 && answer;
    reply(now, answered, answered ? *answer : std::string(vdde::kRefused), answered);
  } else {
    reply(now, result != 0, vdde::kRefused, false);
  }
  if (op == vdde::kTerminate) {
    now.initiated = false;
    now.closeWhenFlushed = true;
    flush(id);
  }
}

int VDdeServer::deliver(Connection& connection) {
  if (!handler_) return 0;
  // While a handler runs (and perhaps a nested loop in it), nothing
  // retired may go: a caller further up may still be inside it.
  std::shared_ptr<bool> alive = alive_;
  ++depth_;
  int result = handler_(connection.conversation);
  if (*alive) --depth_;
  return result;
}

void VDdeServer::advise(const VString& item, const VString& text, int flag) {
  (void)item;
  (void)flag;
  answer_ = text.str();
}

void VDdeServer::reply(Connection& connection, bool ok, const std::string& dataOrError, bool withData) {
  QJsonObject object;
  object.insert(QLatin1String("ok"), ok);
  if (withData) {
    object.insert(QLatin1String("data"), QString::fromStdString(dataOrError));
  } else if (!ok) {
    object.insert(QLatin1String("error"), QString::fromStdString(dataOrError));
  }
  QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
  // The bound holds both ways: an answer the client would not read is not
  // sent.
  if (static_cast<std::size_t>(line.size()) > vdde::kMaxLine) {
    QJsonObject refusal;
    refusal.insert(QLatin1String("ok"), false);
    refusal.insert(QLatin1String("error"), QLatin1String(vdde::kTooLong));
    line = QJsonDocument(refusal).toJson(QJsonDocument::Compact);
  }
  line.append('\n');
  connection.out.append(line.constData(), static_cast<std::size_t>(line.size()));
  for (auto& [id, c] : connections_) {
    if (c.get() == &connection) {
      flush(id);
      return;
    }
  }
}

void VDdeServer::flush(int id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  while (!c.out.empty()) {
    ssize_t put = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    if (put <= 0) {
      close(id);
      return;
    }
    c.out.erase(0, static_cast<std::size_t>(put));
  }
  if (c.out.size() > kMaxPending) {
    close(id);
    return;
  }
  c.notifiers.write->setEnabled(!c.out.empty());
  if (c.out.empty() && c.closeWhenFlushed) close(id);
}

void VDdeServer::close(int id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  if (c.busy) {
    c.closeAsked = true;
    return;
  }
  c.notifiers.read->setEnabled(false);
  c.notifiers.write->setEnabled(false);
  c.timeout->stop();
  ::close(c.fd);
  // The notifier or timer calling us may be one of these: they go at the
  // start of the next callback, when nothing of theirs is running.
  retired_.push_back(std::move(c.notifiers.read));
  retired_.push_back(std::move(c.notifiers.write));
  retired_.push_back(std::move(c.timeout));
  connections_.erase(found);
}

void VDdeServer::dropRetired() {
  if (depth_ == 0) retired_.clear();
}
