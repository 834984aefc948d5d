// Scripted mail servers for the tests, in the test's own event loop: a
// server answering each line by a handler, and an IMAP server holding
// messages that can be told to refuse a mark or drop the connection at it.
// They answer only while the client waits, which shows what a client did
// not wait for.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A server answering each line by a handler; `drop` closes the connection
// instead of answering.
class ScriptedServer {
 public:
  using Handler = std::function<std::string(int connection, const std::string& line, bool& drop)>;

  ScriptedServer(const QHostAddress& address, std::string greeting, Handler handler)
      : greeting_(std::move(greeting)), handler_(std::move(handler)) {
    server_.listen(address);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        int connection = ++connections;
        socket->write(greeting_.data(), static_cast<qint64>(greeting_.size()));
        auto buffer = std::make_shared<std::string>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection, buffer] {
          QByteArray bytes = socket->readAll();
          buffer->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
          std::size_t end;
          while ((end = buffer->find("\r\n")) != std::string::npos) {
            std::string line = buffer->substr(0, end);
            buffer->erase(0, end + 2);
            received.push_back(line);
            bool drop = false;
            std::string answer = handler_(connection, line, drop);
            if (drop) {
              socket->abort();
              socket->deleteLater();
              return;
            }
            socket->write(answer.data(), static_cast<qint64>(answer.size()));
          }
        });
      }
    });
  }

  int port() const { return server_.serverPort(); }
  std::string host() const { return server_.serverAddress().toString().toStdString(); }
  bool heard(std::string_view text) const {
    for (const std::string& line : received) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  int connections = 0;
  std::vector<std::string> received;

 private:
  QTcpServer server_;
  std::string greeting_;
  Handler handler_;
};

inline std::string tagOf(const std::string& line) { return line.substr(0, line.find(' ')); }

inline bool is(const std::string& line, std::string_view command) {
  std::size_t blank = line.find(' ');
  return blank != std::string::npos && line.compare(blank + 1, command.size(), command) == 0;
}

// An IMAP server holding the messages (uid → message), all unseen; each
// UID FETCH of bodies is recorded as its set of uids. A uid in `gone` is
// listed but never handed out.
struct ImapHolding {
  std::map<std::uint32_t, std::string> messages;
  std::set<std::uint32_t> gone;
  std::vector<std::vector<std::uint32_t>> bodyFetches;
  std::vector<std::uint32_t> stored;
  // Marks refused with NO, and those after which the server drops the
  // connection without an answer.
  std::set<std::uint32_t> refuse, dropAt;
  // The body fetch, counted from 0, that is refused with NO; -1 for none.
  int refuseBodyFetch = -1;

  static std::vector<std::uint32_t> uidsOf(const std::string& line, const char* command = "UID FETCH ") {
    std::size_t from = line.find(command) + std::strlen(command);
    std::vector<std::uint32_t> uids;
    std::stringstream set(line.substr(from, line.find(' ', from) - from));
    for (std::string uid; std::getline(set, uid, ',');) uids.push_back(static_cast<std::uint32_t>(std::stoul(uid)));
    return uids;
  }
  static std::string literal(const std::string& bytes) { return "{" + std::to_string(bytes.size()) + "}\r\n" + bytes; }

  ScriptedServer::Handler handler() {
    return [this](int, const std::string& line, bool& drop) -> std::string {
      std::string tag = tagOf(line);
      if (is(line, "CAPABILITY")) return "* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR\r\n" + tag + " OK done\r\n";
      if (is(line, "AUTHENTICATE")) return tag + " OK logged in\r\n";
      if (is(line, "SELECT")) return "* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK selected\r\n";
      if (is(line, "UID SEARCH")) {
        std::string found = "* SEARCH";
        for (const auto& [uid, message] : messages) found += " " + std::to_string(uid);
        return found + "\r\n" + tag + " OK searched\r\n";
      }
      if (is(line, "UID FETCH")) {
        bool bodies = line.find("BODY.PEEK[]") != std::string::npos;
        std::vector<std::uint32_t> uids = uidsOf(line);
        if (bodies) bodyFetches.push_back(uids);
        if (bodies && static_cast<int>(bodyFetches.size()) - 1 == refuseBodyFetch) return tag + " NO not now\r\n";
        std::string answer;
        for (std::uint32_t uid : uids) {
          const std::string& m = messages.at(uid);
          std::string u = std::to_string(uid);
          if (!bodies) {
            std::string head = m.substr(0, m.find("\r\n\r\n") + 4);
            answer += "* " + u + " FETCH (UID " + u + " RFC822.SIZE " + std::to_string(m.size()) +
                      " BODY[HEADER.FIELDS (FROM)] " + literal(head) + ")\r\n";
          } else if (!gone.count(uid)) {
            answer += "* " + u + " FETCH (UID " + u + " BODY[] " + literal(m) + ")\r\n";
          }
        }
        return answer + tag + " OK fetched\r\n";
      }
      if (is(line, "UID STORE")) {
        // One set for the whole command: a refused uid refuses them all.
        std::vector<std::uint32_t> uids = uidsOf(line, "UID STORE ");
        for (std::uint32_t uid : uids) {
          if (dropAt.count(uid)) {
            drop = true;
            return {};
          }
          if (refuse.count(uid)) return tag + " NO [SERVERBUG] cannot store\r\n";
        }
        for (std::uint32_t uid : uids) {
          stored.push_back(uid);
          messages.erase(uid);  // seen: not listed again
        }
        return tag + " OK stored\r\n";
      }
      if (is(line, "LOGOUT")) return "* BYE bye\r\n" + tag + " OK out\r\n";
      return tag + " BAD what\r\n";
    };
  }
};
