// A small SMTP client of ours: it reads the server's answer to each
// recipient, so a refused recipient is named with the server's words and
// told apart as refused for good (5xx) or for now (4xx), and the others
// still get the message.
#include <unistd.h>

#include <set>

#include "platform/mailapi/detail/mailsocket.h"
#include "platform/mailapi/detail/sources.h"
#include "platform/mailapi/detail/smtpwire.h"

namespace {

// A default Reply has code 0, so positive() is false for an answer that was never completed. The
// range runs to 399 because the intermediate 3xx answers, such as 354 after DATA, are not refusals
// either.
struct Reply {
  int code = 0;
  std::string text;
  bool positive() const { return code >= 200 && code < 400; }
};

// The name offered in EHLO and HELO. Anything but letters, digits, '-' and '.' would make a
// malformed greeting, so a host called "my_pc" greets as "localhost", as does one whose name is
// empty or can't be had.
std::string localName() {
  char host[256] = {};
  // One byte less than the buffer is offered, so the last stays zero and ends the text even if the
  // system cuts a long name without a terminator.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string name = host;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return "localhost";
  }
  return name;
}

// One sink keeps one connection across messages. send() prepares a result for each recipient and
// calls attempt(), which readies the connection through reset() or open() and then runs transact()
// over it. Commands go out through ask(), whose read() also refills lines_, so hello() must use
// those lines before the next command. session_ becomes true only when open() has got through
// greeting, encryption and login.
class SmtpSink : public MailSink {
 public:
  // The socket takes caFile from account_, not from the parameter, which has been moved from by
  // then; this relies on account_ being declared before socket_.
  SmtpSink(MailUrl url, MailAccount account, const MailWaits& waits)
      : url_(std::move(url)), account_(std::move(account)), socket_(waits, account_.caFile) {}
  ~SmtpSink() override { close(); }

  SendResult send(const std::string& from, const std::vector<std::string>& to, std::string_view message) override {
    SendResult result;
    // Puts the results back to one accepted entry per address, in the caller's order, so that a
    // second attempt starts without the outcomes and texts of the first.
    auto fresh = [&] {
      result.recipients.clear();
      for (const std::string& address : to)
        result.recipients.push_back({address, RecipientResult::Outcome::kAccepted, {}});
    };
    fresh();
    // The sender is checked before any connection is made or touched, since its text goes straight
    // into the MAIL command.
    if (!isSendableAddress(from)) {
      result.status = MailStatus::fail(MailFailure::kFailed, "the sender's address is not valid: " + from);
    } else {
      // A connection kept from the last message may have been closed by
      // the server or gone quiet since: it is made again, once, as long
      // as none of this message has gone over it.
      bool kept = isReady();
      bool dataWritten = false;
      result.status = attempt(from, result.recipients, message, dataWritten);
      // Three conditions guard the second attempt: the connection was an old one, the failure was
      // its loss, and DATA had not been granted. Once the text has begun to go out the server may
      // have taken the message, and sending again could deliver it twice.
      if (kept && lost(result.status) && !dataWritten) {
        fresh();
        result.status = attempt(from, result.recipients, message, dataWritten);
      }
    }
    if (!result.status.ok()) {
      // Nothing went to anyone: a recipient marked accepted was only accepted by the envelope.
      for (RecipientResult& r : result.recipients) {
        if (r.outcome == RecipientResult::Outcome::kAccepted && r.text.empty()) r.text = result.status.text;
      }
    }
    return result;
  }

  // QUIT is sent only on a session that is ready; the socket is dropped in either case, so calling
  // this again does no harm.
  void close() override {
    if (isReady()) quit();
    drop();
  }

 private:
  // Both halves are needed: read() can disconnect the socket while session_ is still true, and a
  // connected socket may not have finished its login.
  bool isReady() const { return session_ && socket_.isConnected(); }

  void drop() {
    socket_.disconnect();
    session_ = false;
  }

  // The connection went away under us, or the server said it is closing it.
  static bool lost(const MailStatus& status) {
    return status.failure == MailFailure::kDropped || status.failure == MailFailure::kNoConnection;
  }

  // One message over the kept connection (after RSET) or a new one. A
  // refusal leaves the connection for the next message; anything else
  // that went wrong closes it.
  MailStatus attempt(const std::string& from, std::vector<RecipientResult>& recipients, std::string_view message,
                     bool& dataWritten) {
    MailStatus status = isReady() ? reset() : open();
    if (status.ok()) status = transact(from, recipients, message, dataWritten);
    // A failure inside open() leaves session_ false, so a half-made connection is never kept.
    // After a plain refusal session_ is still true and the next message begins with RSET.
    if (!status.ok() && (!session_ || lost(status))) drop();
    return status;
  }

  // Clears what an earlier transaction left at the server, such as a sender accepted before all
  // recipients were refused. Any answer but 250 is reported as a dropped connection, which lets
  // send() connect anew and try again.
  MailStatus reset() {
    Reply reply;
    if (MailStatus s = ask("RSET", reply); !s.ok()) return s;
    if (reply.code != 250) return MailStatus::fail(MailFailure::kDropped, reply.text);
    return {};
  }

  // Connects, and greets and logs in: a session ready for its first message.
  MailStatus open() {
    drop();
    if (MailStatus s = socket_.connectTo(url_.host, url_.port, url_.tlsFromStart()); !s.ok()) return s;
    Reply reply;
    if (MailStatus s = read(reply); !s.ok()) return s;
    if (reply.code != 220) return MailStatus::fail(MailFailure::kNoConnection, reply.text);
    if (MailStatus s = hello(); !s.ok()) return s;
    // Skipped when TLS was there from the start. After the upgrade hello() runs again, because
    // what the server offered in the clear no longer counts and its login methods may differ under
    // encryption.
    if (!socket_.isEncrypted() && extensions_.count("STARTTLS")) {
      if (MailStatus s = ask("STARTTLS", reply); !s.ok()) return s;
      if (reply.code != 220) return MailStatus::fail(MailFailure::kFailed, reply.text);
      if (MailStatus s = socket_.startTls(); !s.ok()) return s;
      if (MailStatus s = hello(); !s.ok()) return s;
    }
    // This must stand before authenticate(): neither the password nor a message goes in the clear
    // to another machine. Only a loopback host may go on unencrypted.
    if (!socket_.isEncrypted() && !isLoopbackHost(url_.host)) {
      quit();
      return MailStatus::fail(MailFailure::kLoginRefused,
                              url_.host + " offers no STARTTLS; nothing is sent to it without encryption");
    }
    if (MailStatus s = authenticate(); !s.ok()) return s;
    session_ = true;
    return {};
  }

  // Runs MAIL, RCPT for each recipient, DATA and the text. It succeeds if at least one recipient
  // was accepted and the server took the text; the refused ones are then found only in their own
  // results.
  MailStatus transact(const std::string& from, std::vector<RecipientResult>& recipients, std::string_view message,
                      bool& dataWritten) {
    Reply reply;
    std::string data = smtpData(message);
    std::string mail = "MAIL FROM:<" + from + ">";
    // A limit of 0 means the server named none, and then no SIZE is declared either. With a limit
    // of 1000, data of 1200 bytes fails here without a command being sent.
    if (sizeLimit_ > 0) {
      if (data.size() > sizeLimit_) {
        return MailStatus::fail(MailFailure::kMessageTooBig,
                                "the server takes messages of at most " + std::to_string(sizeLimit_) + " bytes");
      }
      mail += " SIZE=" + std::to_string(data.size());
    }
    if (MailStatus s = ask(mail, reply); !s.ok()) return s;
    if (!reply.positive()) return MailStatus::fail(failureOf(reply), reply.text);

    std::size_t accepted = 0;
    const RecipientResult* firstRefusal = nullptr;
    for (RecipientResult& r : recipients) {
      // A bad address is refused here without asking the server, and the loop goes on with the
      // others.
      if (!isSendableAddress(r.address)) {
        r.outcome = RecipientResult::Outcome::kRefusedForGood;
        r.text = "not a valid address: " + r.address;
      } else {
        if (MailStatus s = ask("RCPT TO:<" + r.address + ">", reply); !s.ok()) return s;
        r.text = reply.text;
        if (reply.positive()) {
          ++accepted;
          continue;
        }
        // Asked before the code is compared with 500, since a 552 may mean too many recipients and
        // would otherwise count as refused for good.
        if (tooMany(reply)) r.outcome = RecipientResult::Outcome::kTooMany;
        else if (reply.code >= 500) r.outcome = RecipientResult::Outcome::kRefusedForGood;
        else r.outcome = RecipientResult::Outcome::kRefusedForNow;
      }
      if (!firstRefusal) firstRefusal = &r;
    }
    // With nobody accepted, DATA is not sent. The first refusal speaks for the whole message: its
    // text becomes the status text, and its kind decides between too many recipients and a plain
    // refusal.
    if (accepted == 0) {
      bool many = firstRefusal && firstRefusal->outcome == RecipientResult::Outcome::kTooMany;
      return MailStatus::fail(many ? MailFailure::kTooManyRecipients : MailFailure::kRecipientRefused,
                              firstRefusal ? firstRefusal->text : "no recipients");
    }
    if (MailStatus s = ask("DATA", reply); !s.ok()) return s;
    if (reply.code != 354) return MailStatus::fail(failureOf(reply), reply.text);
    // Set before the write, not after it, because a write that fails halfway may already have
    // passed text to the server.
    dataWritten = true;
    if (MailStatus s = socket_.write(data); !s.ok()) return s;
    if (MailStatus s = read(reply); !s.ok()) return s;
    if (!reply.positive()) return MailStatus::fail(failureOf(reply), reply.text);
    return {};
  }

  // Codes 452 and 552 also stand for full storage, so the text must confirm the meaning: "452
  // 4.5.3 Too many recipients" matches on ".5.3". The search text lacks its first letter to match
  // both "Too" and "too".
  static bool tooMany(const Reply& reply) {
    return (reply.code == 452 || reply.code == 552) &&
           (reply.text.find(".5.3") != std::string::npos || reply.text.find("oo many recipients") != std::string::npos);
  }

  // The size test comes first, so a reply with ".3.4" in its text counts as too big whatever its
  // code. 421 becomes kDropped, which makes attempt() close the connection.
  static MailFailure failureOf(const Reply& reply) {
    if (reply.code == 552 || reply.text.find(".3.4") != std::string::npos) return MailFailure::kMessageTooBig;
    if (reply.code == 530 || reply.code == 535) return MailFailure::kLoginRefused;
    if (reply.code == 421) return MailFailure::kDropped;
    return MailFailure::kFailed;
  }

  // Forgets the earlier offers first, as it runs twice around STARTTLS. A server that knows only
  // HELO leaves extensions_ empty, so open() then sees no STARTTLS and no AUTH.
  MailStatus hello() {
    Reply reply;
    extensions_.clear();
    sizeLimit_ = 0;
    if (MailStatus s = ask("EHLO " + localName(), reply); !s.ok()) return s;
    if (reply.code != 250) {
      if (MailStatus s = ask("HELO " + localName(), reply); !s.ok()) return s;
      if (reply.code != 250) return MailStatus::fail(MailFailure::kFailed, reply.text);
      return {};
    }
    for (const std::string& line : lines_) {
      std::string word = line.substr(0, line.find(' '));
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      extensions_.insert(word);
      if (word == "AUTH") {
        std::string rest = line.size() > 5 ? line.substr(5) : std::string();
        for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The spaces at both ends let authenticate() look for whole words: "AUTH PLAIN LOGIN" is
        // kept as " PLAIN LOGIN ", and " PLAIN " is not found within a longer method name.
        mechanisms_ = " " + rest + " ";
      }
      if (word == "SIZE" && line.size() > 5) sizeLimit_ = std::strtoull(line.c_str() + 5, nullptr, 10);
    }
    return {};
  }

  // Without a login, or when the server offers no AUTH, the session goes on unauthenticated. PLAIN
  // is preferred, as it sends name and password in one step.
  MailStatus authenticate() {
    if (account_.login.empty() || !extensions_.count("AUTH")) return {};
    Reply reply;
    if (mechanisms_.find(" PLAIN ") != std::string::npos) {
      if (MailStatus s =
              ask("AUTH PLAIN " + mailBase64(std::string(1, '\0') + account_.login + '\0' + account_.password), reply);
          !s.ok()) {
        return s;
      }
    } else if (mechanisms_.find(" LOGIN ") != std::string::npos) {
      if (MailStatus s = ask("AUTH LOGIN", reply); !s.ok()) return s;
      // Each part of LOGIN is sent only after a 334. A refusal at an earlier step stays in reply
      // and fails the common test for 235 below.
      if (reply.code == 334) {
        if (MailStatus s = ask(mailBase64(account_.login), reply); !s.ok()) return s;
      }
      if (reply.code == 334) {
        if (MailStatus s = ask(mailBase64(account_.password), reply); !s.ok()) return s;
      }
    } else {
      return MailStatus::fail(MailFailure::kLoginRefused, "the server offers no login we know");
    }
    if (reply.code != 235) {
      quit();
      return MailStatus::fail(MailFailure::kLoginRefused, reply.text);
    }
    return {};
  }

  // A courtesy whose answer is read and ignored; it does not close the socket.
  void quit() {
    Reply ignored;
    if (socket_.isConnected() && socket_.write("QUIT\r\n").ok()) read(ignored);
  }

  MailStatus ask(const std::string& line, Reply& reply) {
    if (MailStatus s = socket_.write(line + "\r\n"); !s.ok()) return s;
    return read(reply);
  }

  // A reply: lines "250-text" up to one "250 text"; the text is every line's, joined.
  MailStatus read(Reply& reply) {
    reply = Reply();
    lines_.clear();
    for (;;) {
      std::string line;
      if (MailStatus s = socket_.readLine(line); !s.ok()) return s;
      // Without three leading digits the place in the dialogue is lost, so the socket is
      // disconnected and can't serve another message.
      if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
          !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2]))) {
        socket_.disconnect();
        return MailStatus::fail(MailFailure::kFailed, "the server's answer could not be read: " + line);
      }
      std::string text = line.size() > 4 ? line.substr(4) : std::string();
      if (!reply.text.empty()) reply.text += ' ';
      reply.text += line.substr(0, 3) + (text.empty() ? "" : " " + text);
      lines_.push_back(text);
      if (line.size() == 3 || line[3] != '-') {
        reply.code = std::stoi(line.substr(0, 3));
        if (!lines_.empty()) lines_.erase(lines_.begin());  // the first line of EHLO's reply is the greeting
        return {};
      }
    }
  }

  MailUrl url_;
  MailAccount account_;
  MailSocket socket_;
  // Greeted and logged in: the connection takes the next message after RSET.
  bool session_ = false;
  std::set<std::string> extensions_;
  std::string mechanisms_;
  unsigned long long sizeLimit_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace

std::unique_ptr<MailSink> makeSmtpSink(const MailUrl& url, const MailAccount& account, const MailWaits& waits) {
  return std::make_unique<SmtpSink>(url, account, waits);
}
