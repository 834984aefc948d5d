// POP3 through libcurl: UIDL for the references, TOP for the headers,
// RETR and DELE. One connection serves the whole run (libcurl keeps it in
// the multi handle's cache between requests) and its QUIT, when the source
// closes, is what makes the deletions real. Requests run on the multi
// interface so that the program's message loop keeps running meanwhile.
#include <curl/curl.h>

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/mailapi/detail/sources.h"

namespace {

// libcurl takes any result other than the number of bytes it passed as an error and aborts the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The server's last status line, for the failure text.
int noteServer(CURL*, curl_infotype type, char* data, size_t size, void* out) {
  // Only lines coming from the server are kept. The commands sent, the password among them, arrive
  // here under other types and are passed over.
  if (type == CURLINFO_HEADER_IN) {
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) *static_cast<std::string*>(out) = line;
  }
  return 0;
}

// Message numbers hold for one POP3 session only, so numbers_ and order_ are filled anew by
// listing after each reset. What lasts across connections is seen_, which holds UIDLs.
class Pop3Source : public MailSource {
 public:
  Pop3Source(MailUrl url, MailAccount account, MailWaits waits)
      : url_(std::move(url)), account_(std::move(account)), waits_(std::move(waits)) {
    static std::once_flag once;
    // libcurl's global set-up has to come before the first handle and is done once for the
    // process, however many sources are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // An IPv6 address goes into brackets, or its colons would run into the port: "::1" becomes
    // "[::1]".
    std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    base_ = url_.scheme + "://" + host + ":" + std::to_string(url_.port) + "/";
  }

  // Ends the session as close does, so deletions take effect even if close was not called.
  ~Pop3Source() override { reset(); }

  MailStatus open() override {
    reset();
    // Asking for the list also proves the address, the encryption and the login, as the request
    // makes the connection.
    return listing();
  }

  MailStatus listUnread(std::vector<UnreadMail>& out) override {
    return again([&]() -> MailStatus {
      if (MailStatus s = listing(); !s.ok()) return s;
      // Forget what the server no longer holds, so the list does not grow for ever.
      std::set<std::string> held;
      for (const auto& [uidl, n] : numbers_) held.insert(uidl);
      // If the server holds A and C and seen_ has A and B, only A stays.
      std::erase_if(seen_, [&](const std::string& uidl) { return !held.count(uidl); });
      // Gathered apart from out, so a failure half way adds nothing and a second run by again adds
      // no mail twice.
      std::vector<UnreadMail> found;
      for (const auto& [n, uidl] : order_) {
        if (seen_.count(uidl)) continue;
        std::string head;
        // TOP is optional in POP3: without it the headers come with the
        // whole message. libcurl waits out the answer bound on a refused
        // TOP, so it is tried once a run.
        MailStatus s = MailStatus::fail(MailFailure::kFailed, {});
        if (!noTop_) s = request("", "TOP " + std::to_string(n) + " 0", false, &head);
        if (s.failure == MailFailure::kFailed) {
          noTop_ = true;
          s = request(std::to_string(n), "", false, &head);
        }
        // Failures other than a plain refusal, such as a dropped connection, arrive here without a
        // second attempt by RETR.
        if (!s.ok()) return s;
        UnreadMail mail;
        mail.ref.name = uidl;
        mail.headers = pickUnreadHeaders(head);
        mail.senderAddress = addressOf(mail.header("From"));
        mail.messageId = mail.header("Message-ID");
        found.push_back(std::move(mail));
      }
      for (UnreadMail& mail : found) out.push_back(std::move(mail));
      return {};
    });
  }

  MailStatus fetch(const MailRef& ref, std::string& message) override {
    return again([&]() -> MailStatus {
      int n = 0;
      if (MailStatus s = numberOf(ref, n); !s.ok()) return s;
      std::string body;
      if (MailStatus s = request(std::to_string(n), "", false, &body); !s.ok()) return s;
      // The caller's string changes only when the whole message has arrived.
      message = std::move(body);
      return {};
    });
  }

  // POP3 has no read flag on the server. The mark lives in seen_ alone, and the caller carries it
  // from run to run through seen and setSeen.
  MailStatus markRead(const MailRef& ref) override {
    seen_.insert(ref.name);
    return {};
  }

  MailStatus remove(const MailRef& ref) override {
    return again([&]() -> MailStatus {
      int n = 0;
      if (MailStatus s = numberOf(ref, n); !s.ok()) return s;
      // DELE is answered by a single status line; noBody tells libcurl not to wait for a text
      // after it.
      if (MailStatus s = request("", "DELE " + std::to_string(n), true, nullptr); !s.ok()) return s;
      // From here on the reference is reported as not found. The other numbers stay valid, since
      // POP3 does not renumber within a session.
      numbers_.erase(ref.name);
      seen_.erase(ref.name);
      return {};
    });
  }

  MailStatus close() override {
    // Cleaning the multi handle up sends QUIT on the cached connection.
    reset();
    return {};
  }

  void setSeen(std::vector<std::string> seen) override { seen_ = std::set<std::string>(seen.begin(), seen.end()); }
  std::vector<std::string> seen() const override { return {seen_.begin(), seen_.end()}; }

 private:
  // Runs the operation again on a new connection if the old one dropped, but once in the source's
  // life, as reconnected_ is not cleared. The operation must look up its message number itself,
  // because reset makes the old numbers invalid.
  template <typename Operation>
  MailStatus again(Operation operation) {
    MailStatus s = operation();
    if (s.failure == MailFailure::kDropped && !reconnected_) {
      reconnected_ = true;
      reset();
      s = operation();
    }
    return s;
  }

  MailStatus numberOf(const MailRef& ref, int& n) {
    if (!listed_) {
      if (MailStatus s = listing(); !s.ok()) return s;
    }
    auto found = numbers_.find(ref.name);
    if (found == numbers_.end())
      return MailStatus::fail(MailFailure::kNotFound, "message " + ref.name + " is no longer on the server");
    n = found->second;
    return {};
  }

  MailStatus listing() {
    std::string text;
    if (MailStatus s = request("", "UIDL", false, &text); !s.ok()) return s;
    numbers_.clear();
    order_.clear();
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      // atoi stops at the blank: "2 abc" gives number 2 and UIDL "abc". Lines without a blank, a
      // positive number or a UIDL are passed over.
      int n = std::atoi(line.c_str());
      std::string uidl = line.substr(blank + 1);
      if (n <= 0 || uidl.empty()) continue;
      numbers_[uidl] = n;
      order_.emplace_back(n, uidl);
    }
    // Sorted by message number, so listUnread goes through the mail in that order whatever order
    // the server answered in.
    std::sort(order_.begin(), order_.end());
    listed_ = true;
    return {};
  }

  // The easy handle leaves the multi handle before either is freed, as libcurl asks. The pointers
  // are cleared, so a second call does nothing and the next request starts afresh.
  void reset() {
    if (easy_ && multi_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    easy_ = nullptr;
    multi_ = nullptr;
    listed_ = false;
  }

  // An empty custom with a number as path makes libcurl send RETR; otherwise custom is the command
  // itself. The out string is written only on success and may be null.
  MailStatus request(const std::string& path, const std::string& custom, bool noBody, std::string* out) {
    if (!multi_) multi_ = curl_multi_init();
    if (!easy_) easy_ = curl_easy_init();
    if (!multi_ || !easy_) return MailStatus::fail(MailFailure::kFailed, "libcurl could not start");
    std::string url = base_ + path;
    std::string body;
    // Otherwise a failure could quote the answer to an earlier command.
    server_.clear();
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_USERNAME, account_.login.c_str());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, account_.password.c_str());
    // STLS unless the server is this machine; without it libcurl refuses to go on.
    curl_easy_setopt(
        easy_, CURLOPT_USE_SSL,
        static_cast<long>(url_.tlsFromStart() || !isLoopbackHost(url_.host) ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!account_.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, account_.caFile.c_str());
    // The handle is used again and again, so null is needed to take back the command of the
    // request before.
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, custom.empty() ? nullptr : custom.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOBODY, noBody ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, noteServer);
    curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, &server_);
    // libcurl's connect phase takes in the greeting, STLS and the login too.
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(waits_.connectMs) + waits_.answerMs);
    // The option counts whole seconds: 500 ms would become 0, which libcurl reads as its own
    // default, so 1 is the least.
    curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, waits_.answerMs / 1000)));
    // Together with the time below, this ends a transfer that moves less than one byte a second
    // for that long.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, waits_.answerMs / 1000)));
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_multi_add_handle(multi_, easy_);
    CURLcode code = CURLE_OK;
    bool stopped = false;
    for (;;) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      if (running == 0) break;
      // Waits 25 ms at most, so that events and the stop request are looked at even while the
      // server is silent.
      curl_multi_poll(multi_, nullptr, 0, 25, nullptr);
      QCoreApplication::processEvents();
      if (waits_.stop && waits_.stop()) {
        stopped = true;
        break;
      }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) code = message->data.result;
    }
    // Only the easy handle is taken out; the connection stays in the multi handle's cache for the
    // next request.
    curl_multi_remove_handle(multi_, easy_);
    if (stopped) {
      // The answer may be half read, so the connection cannot serve another command.
      reset();
      return MailStatus::fail(MailFailure::kStopped, "stopped");
    }
    if (code != CURLE_OK) {
      MailStatus failure = failureOf(code);
      // A broken connection must not be used again.
      if (failure.failure != MailFailure::kFailed && failure.failure != MailFailure::kNotFound) reset();
      return failure;
    }
    if (out) *out = std::move(body);
    return {};
  }

  // Prefers the server's own -ERR line to libcurl's wording. Another last line is added in
  // brackets, as in "Timeout was reached (+OK ready)". The kind chosen below steers the callers:
  // only kDropped is tried again, and listUnread takes kFailed for a refused TOP.
  MailStatus failureOf(CURLcode code) const {
    std::string text = server_.starts_with("-ERR") ? server_ : std::string(curl_easy_strerror(code));
    if (!server_.empty() && !server_.starts_with("-ERR") && code != CURLE_LOGIN_DENIED) text += " (" + server_ + ")";
    switch (code) {
      case CURLE_LOGIN_DENIED:
        return MailStatus::fail(MailFailure::kLoginRefused, server_.empty() ? text : server_);
      case CURLE_USE_SSL_FAILED:
        return MailStatus::fail(MailFailure::kLoginRefused,
                                url_.host + " offers no STLS; the password is not sent without encryption");
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_OPERATION_TIMEDOUT:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
        return MailStatus::fail(MailFailure::kNoConnection, text);
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_PARTIAL_FILE:
        return MailStatus::fail(MailFailure::kDropped, text);
      default:
        return MailStatus::fail(MailFailure::kFailed, text);
    }
  }

  MailUrl url_;
  MailAccount account_;
  MailWaits waits_;
  std::string base_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  std::string server_;
  std::map<std::string, int> numbers_;
  std::vector<std::pair<int, std::string>> order_;
  std::set<std::string> seen_;
  bool listed_ = false;
  bool reconnected_ = false;
  bool noTop_ = false;
};

}  // namespace

// Makes no connection yet; the first request does.
std::unique_ptr<MailSource> makePop3Source(const MailUrl& url, const MailAccount& account, const MailWaits& waits) {
  return std::make_unique<Pop3Source>(url, account, waits);
}
