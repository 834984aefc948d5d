// The client's side: JSON lines out, one answer line back per line.
#include "platform/dde/vddeclient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dde/vddewire.h"

namespace {

QJsonObject operation(const char* op) {
  QJsonObject object;
  object.insert(QLatin1String("op"), QLatin1String(op));
  return object;
}

// The text is read as UTF-8, and bytes that are not valid UTF-8 would not survive the conversion.
// That is why pokePicture passes base64 here and not the raw PNG.
void put(QJsonObject& object, const char* name, const std::string& text) {
  object.insert(QLatin1String(name), QString::fromStdString(text));
}

// Compact output has no line breaks of its own and a newline inside a string is escaped as \n, so
// the one sendLine adds is the only line end in what goes out.
std::string lineOf(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

VDdeClient::~VDdeClient() { close(); }

bool VDdeClient::connect(int pid) { return connectTo(vdde::socketPath(pid)); }

// Any earlier connection is dropped first, so after a failed call the client is unconnected, not
// still on the old socket.
bool VDdeClient::connectTo(const std::string& socketPath) {
  close();
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must fit together with its NUL, hence >= and the + 1 in the copy. An empty path is
  // what socketPath gives when the user has no runtime directory.
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void VDdeClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Bytes left from the old connection would otherwise be taken as the first answer on the next
  // one.
  in_.clear();
}

VDdeClient::Reply VDdeClient::initiate(const std::string& service, const std::string& topic) {
  QJsonObject o = operation(vdde::kInitiate);
  put(o, "service", service);
  put(o, "topic", topic);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::request(const std::string& item) {
  QJsonObject o = operation(vdde::kRequest);
  put(o, "item", item);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::pokeText(const std::string& item, const std::string& text) {
  QJsonObject o = operation(vdde::kPoke);
  put(o, "item", item);
  put(o, "format", vdde::kText);
  put(o, "data", text);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::pokePicture(const std::string& item, std::span<const std::uint8_t> png) {
  QJsonObject o = operation(vdde::kPoke);
  put(o, "item", item);
  put(o, "format", vdde::kPng);
  // Base64 makes 4 characters of every 3 bytes, so 786,432 bytes of PNG already come to 1,048,576
  // characters, the whole of kMaxLine, before the other fields are counted.
  QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  put(o, "data", bytes.toBase64().toStdString());
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::execute(const std::string& command) {
  QJsonObject o = operation(vdde::kExecute);
  put(o, "command", command);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::advise(const std::string& item) {
  QJsonObject o = operation(vdde::kAdvise);
  put(o, "item", item);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::unadvise(const std::string& item) {
  QJsonObject o = operation(vdde::kUnadvise);
  put(o, "item", item);
  return sendLine(lineOf(o));
}

VDdeClient::Reply VDdeClient::terminate() { return sendLine(lineOf(operation(vdde::kTerminate))); }

VDdeClient::Reply VDdeClient::sendLine(const std::string& line) {
  Reply reply;
  // Set beforehand so that every early return below reports kNoAnswer; only an answer that parses
  // as an object replaces it.
  reply.error = kNoAnswer;
  if (fd_ < 0) return reply;
  std::string out = line + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the process. A send may take only part of the line, so the loop goes on
    // from done.
    ssize_t put = ::send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return reply;
    done += static_cast<std::size_t>(put);
  }
  std::string answer;
  if (!readLine(answer)) return reply;
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return reply;
  QJsonObject object = document.object();
  // Absent fields read as false or empty: {"ok": true} gives ok with empty data, and clears the
  // preset error.
  reply.ok = object.value(QLatin1String("ok")).toBool();
  reply.data = object.value(QLatin1String("data")).toString().toStdString();
  reply.error = object.value(QLatin1String("error")).toString().toStdString();
  return reply;
}

bool VDdeClient::readLine(std::string& line) {
  using Clock = std::chrono::steady_clock;
  // The end is fixed once for the whole line, so an answer that trickles in cannot stretch the
  // wait beyond timeout_.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_);
  for (;;) {
    // The buffer is searched before polling, since one recv may bring more than a line; what
    // follows the newline stays in in_ for the next call.
    std::size_t at = in_.find('\n');
    if (at != std::string::npos) {
      line = in_.substr(0, at);
      in_.erase(0, at + 1);
      return true;
    }
    if (in_.size() > vdde::kMaxLine) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // The cast drops fractions, so less than a millisecond left counts as timed out.
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[65536];
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the other side closed the connection; an unfinished line is not returned.
    if (got <= 0) return false;
    in_.append(buffer, static_cast<std::size_t>(got));
  }
}
