// A small IMAP client of ours for what a mailbox needs: log in, list the
// unseen messages with a few headers, fetch one whole, flag it seen or
// deleted, log out. A connection the server drops is made again once.
// Marking read does not wait for the server: the marks go as one STORE
// ahead of the next command (the next window's fetch, a deletion, the
// logout), whose answer is read with that command's, and a refused or lost
// mark is the failure of the next mark (or deletion), else of the close.
// Its messages stay unread then and are offered again.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/mailapi/detail/imapresponse.h"
#include "platform/mailapi/detail/mailsocket.h"
#include "platform/mailapi/detail/sources.h"

namespace {

constexpr const char kHeaderFetch[] =
    "BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE MESSAGE-ID AUTO-SUBMITTED PRECEDENCE LIST-ID X-AUTOREPLY "
    "X-KONFERRA-ORIGIN)]";
constexpr std::size_t kFetchBatch = 200;
// The mailbox reads the unread messages in order, one by one: each fetch
// also takes the next few, up to these bounds, so that the walk waits on
// the server once a window rather than once a message; and the window
// after it is asked for as soon as a window is taken, so the server sends
// it while the mailbox reads this one.
constexpr std::size_t kAheadMessages = 32;
constexpr std::size_t kAheadBytes = 4 * 1024 * 1024;
// What a message the server gave no size for is counted as.
constexpr std::size_t kUnknownSize = 512 * 1024;
// Marks held for the next command, at most; more go on their own.
constexpr std::size_t kMarksAtOnce = 64;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::uint32_t number(const std::string& text) {
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A quoted string; null when the text cannot be one.
std::optional<std::string> quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return std::nullopt;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

class ImapSource : public MailSource {
 public:
  ImapSource(MailUrl url, MailAccount account, const MailWaits& waits)
      : url_(std::move(url)), account_(std::move(account)), socket_(waits, account_.caFile) {}

  ~ImapSource() override { socket_.disconnect(); }

  MailStatus open() override {
    socket_.disconnect();
    capabilities_.clear();
    uidValidity_ = 0;
    ahead_.clear();
    prefetch_ = {};
    lose("the connection was made again");
    if (MailStatus s = socket_.connectTo(url_.host, url_.port, url_.tlsFromStart()); !s.ok()) return s;
    ImapResponse greeting;
    if (MailStatus s = next(greeting); !s.ok()) return s;
    if (greeting.tag != "*" || greeting.status() == "BYE") {
      socket_.disconnect();
      return MailStatus::fail(MailFailure::kNoConnection,
                              greeting.text.empty() ? "the server refused the connection" : greeting.text);
    }
    bool preauth = greeting.status() == "PREAUTH";
    if (MailStatus s = askCapabilities(); !s.ok()) return s;
    if (!socket_.isEncrypted() && capabilities_.count("STARTTLS")) {
      if (MailStatus s = command("STARTTLS"); !s.ok()) return s;
      if (MailStatus s = socket_.startTls(); !s.ok()) return s;
      if (MailStatus s = askCapabilities(); !s.ok()) return s;
    }
    if (!preauth) {
      if (!socket_.isEncrypted() && !isLoopbackHost(url_.host)) {
        socket_.disconnect();
        return MailStatus::fail(MailFailure::kLoginRefused,
                                url_.host + " offers no STARTTLS; the password is not sent without encryption");
      }
      if (MailStatus s = login(); !s.ok()) return s;
      // Servers name what they offer after the login (UIDPLUS among it) only then.
      if (MailStatus s = askCapabilities(); !s.ok()) return s;
    }
    std::optional<std::string> folder = quoted(url_.path);
    if (!folder) return MailStatus::fail(MailFailure::kFailed, "the folder name holds a line break");
    std::vector<ImapResponse> untagged;
    if (MailStatus s = command("SELECT " + *folder, &untagged); !s.ok()) return s;
    for (const ImapResponse& r : untagged) {
      if (r.status() == "OK" && upper(r.code).starts_with("UIDVALIDITY ")) uidValidity_ = number(r.code.substr(12));
    }
    return {};
  }

  MailStatus listUnread(std::vector<UnreadMail>& out) override {
    return again([&] { return list(out); });
  }

  MailStatus fetch(const MailRef& ref, std::string& message) override {
    return again([&]() -> MailStatus {
      if (MailStatus s = current(ref); !s.ok()) return s;
      if (!ahead_.count(ref.uid) && prefetch_.window.count(ref.uid)) {
        if (MailStatus s = awaitPrefetch(); !s.ok()) return s;
        if (prefetch_.taken) ahead_ = std::move(prefetch_.window);
        prefetch_ = {};
        if (ahead_.count(ref.uid)) fetchAhead();
      }
      if (!ahead_.count(ref.uid)) {
        if (MailStatus s = fetchWindow(ref.uid); !s.ok()) return s;
      }
      auto it = ahead_.find(ref.uid);
      std::optional<std::string> body;
      if (it != ahead_.end()) {
        body = std::move(it->second);
        // Messages passed over are not asked for again in this walk.
        ahead_.erase(ahead_.begin(), std::next(it));
      }
      if (!body) {
        return MailStatus::fail(MailFailure::kNotFound,
                                "message " + std::to_string(ref.uid) + " is no longer in " + url_.path);
      }
      message = std::move(*body);
      return {};
    });
  }

  MailStatus markRead(const MailRef& ref) override {
    if (MailStatus s = refused(); !s.ok()) return s;
    return again([&]() -> MailStatus {
      if (MailStatus s = current(ref); !s.ok()) return s;
      marks_.push_back(ref.uid);
      if (marks_.size() < kMarksAtOnce) return {};
      std::string line = marksLine();
      if (MailStatus s = socket_.write(line); !s.ok()) {
        lose(s.text);
        return s;
      }
      return {};
    });
  }

  MailStatus remove(const MailRef& ref) override {
    if (MailStatus s = refused(); !s.ok()) return s;
    return again([&]() -> MailStatus {
      ahead_.erase(ref.uid);
      prefetch_.window.erase(ref.uid);
      if (MailStatus s = store(ref, "\\Deleted"); !s.ok()) return s;
      // Plain EXPUNGE also takes other messages someone flagged deleted;
      // UID EXPUNGE takes only this one.
      if (capabilities_.count("UIDPLUS")) return command("UID EXPUNGE " + std::to_string(ref.uid));
      return command("EXPUNGE");
    });
  }

  MailStatus close() override {
    if (!socket_.isConnected()) {
      lose("the server closed the connection");
      return refused();
    }
    // The marks' answers come before the logout's.
    MailStatus s = command("LOGOUT");
    socket_.disconnect();
    lose("the server closed the connection");
    if (MailStatus r = refused(); !r.ok()) return r;
    // A server that closes before its tagged answer has still logged us out.
    if (s.failure == MailFailure::kDropped) return {};
    return s;
  }

 private:
  // Messages by uid, each with its body once fetched.
  using Window = std::map<std::uint32_t, std::optional<std::string>>;

  template <typename Operation>
  MailStatus again(Operation operation) {
    if (!socket_.isConnected() && !reconnected_) {
      reconnected_ = true;
      if (MailStatus s = open(); !s.ok()) return s;
    }
    MailStatus s = operation();
    if (s.failure == MailFailure::kDropped && !reconnected_) {
      reconnected_ = true;
      if (MailStatus reopened = open(); !reopened.ok()) return reopened;
      s = operation();
    }
    return s;
  }

  MailStatus list(std::vector<UnreadMail>& out) {
    std::vector<ImapResponse> untagged;
    if (MailStatus s = command("UID SEARCH UNSEEN", &untagged); !s.ok()) return s;
    prefetch_ = {};
    std::vector<std::uint32_t> uids;
    for (const ImapResponse& r : untagged) {
      if (r.values.empty() || !r.values[0].isAtom("SEARCH")) continue;
      for (std::size_t i = 1; i < r.values.size(); ++i) {
        if (std::uint32_t uid = number(r.values[i].text)) uids.push_back(uid);
      }
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    std::vector<UnreadMail> found;
    listed_.clear();
    for (std::size_t from = 0; from < uids.size(); from += kFetchBatch) {
      std::string set;
      for (std::size_t i = from; i < std::min(uids.size(), from + kFetchBatch); ++i) {
        if (!set.empty()) set += ',';
        set += std::to_string(uids[i]);
      }
      untagged.clear();
      std::string items = std::string("(UID RFC822.SIZE ") + kHeaderFetch + ")";
      if (MailStatus s = command("UID FETCH " + set + " " + items, &untagged); !s.ok()) return s;
      for (ImapResponse& r : untagged) {
        std::uint32_t uid = 0;
        const ImapValue* head = fetched(r, 0, "BODY[HEADER", &uid);
        if (!head || !std::binary_search(uids.begin(), uids.end(), uid)) continue;
        const ImapValue* size = fetched(r, uid, "RFC822.SIZE");
        listed_[uid] = size && number(size->text) ? number(size->text) : kUnknownSize;
        UnreadMail mail;
        mail.ref.uidValidity = uidValidity_;
        mail.ref.uid = uid;
        mail.headers = pickUnreadHeaders(head->text);
        mail.senderAddress = addressOf(mail.header("From"));
        mail.messageId = mail.header("Message-ID");
        found.push_back(std::move(mail));
      }
    }
    std::sort(found.begin(), found.end(),
              [](const UnreadMail& a, const UnreadMail& b) { return a.ref.uid < b.ref.uid; });
    for (UnreadMail& mail : found) out.push_back(std::move(mail));
    return {};
  }

  // Fetches `uid` whole and, while the bounds allow, the unread messages
  // listed after it, into ahead_; those the server no longer has are held
  // there empty.
  MailStatus fetchWindow(std::uint32_t uid) {
    ahead_.clear();
    // The walk left the window asked ahead: its answer is read and dropped.
    if (MailStatus s = awaitPrefetch(); !s.ok()) return s;
    prefetch_ = {};
    std::string set;
    auto listed = listed_.find(uid);
    auto window = listed != listed_.end() ? windowFrom(listed, set) : Window{};
    if (window.empty()) {
      window[uid];
      set = std::to_string(uid);
    }
    std::vector<ImapResponse> untagged;
    if (MailStatus s = command("UID FETCH " + set + " (UID BODY.PEEK[])", &untagged); !s.ok()) return s;
    for (ImapResponse& r : untagged) {
      std::uint32_t found = 0;
      ImapValue* body = fetched(r, 0, "BODY[]", &found);
      auto asked = window.find(found);
      if (body && asked != window.end()) asked->second = std::move(body->text);
    }
    ahead_ = std::move(window);
    fetchAhead();
    return {};
  }

  // The listed messages from `it` on within a window's bounds (always the
  // first), their uids into `set`.
  Window windowFrom(std::map<std::uint32_t, std::size_t>::const_iterator it, std::string& set) const {
    Window window;
    std::size_t bytes = 0;
    for (;
         it != listed_.end() && window.size() < kAheadMessages && (window.empty() || bytes + it->second <= kAheadBytes);
         ++it) {
      bytes += it->second;
      window[it->first];
      set += (set.empty() ? "" : ",") + std::to_string(it->first);
    }
    return window;
  }

  // Asks for the window after the one just taken without waiting for it;
  // the marks held go ahead of it. Its answer is read when the walk reaches
  // it, or before any other command.
  void fetchAhead() {
    if (!prefetch_.tag.empty() || ahead_.empty()) return;
    std::string set;
    Window window = windowFrom(listed_.upper_bound(ahead_.rbegin()->first), set);
    if (window.empty()) return;
    std::string tag = nextTag();
    std::string line = marksLine() + tag + " UID FETCH " + set + " (UID BODY.PEEK[])\r\n";
    if (MailStatus s = socket_.write(line); !s.ok()) {
      lose(s.text);
      return;
    }
    prefetch_.tag = tag;
    prefetch_.window = std::move(window);
  }

  // Reads the answer to the window asked ahead, when one is awaited.
  MailStatus awaitPrefetch() {
    while (!prefetch_.tag.empty()) {
      ImapResponse r;
      if (MailStatus s = next(r); !s.ok()) {
        if (s.failure == MailFailure::kDropped && !bye_.empty()) s.text = bye_;
        prefetch_ = {};
        lose(s.text);
        return s;
      }
      if (answered(r)) continue;
      if (r.tag == prefetch_.tag) {
        // A refused fetch is asked again, window by window, as the walk needs it.
        prefetch_.taken = r.status() == "OK";
        prefetch_.tag.clear();
        break;
      }
      if (r.tag == "*" && r.status() == "BYE") bye_ = r.text;
      std::uint32_t found = 0;
      if (ImapValue* body = fetched(r, 0, "BODY[]", &found)) {
        auto asked = prefetch_.window.find(found);
        if (asked != prefetch_.window.end()) asked->second = std::move(body->text);
      }
    }
    return {};
  }

  // The item of a FETCH response whose name begins with `item`, when the
  // response is for `uid` (any uid when 0; the uid found goes to *uidOut).
  static ImapValue* fetched(ImapResponse& r, std::uint32_t uid, std::string_view item,
                            std::uint32_t* uidOut = nullptr) {
    if (r.tag != "*" || r.values.size() < 3 || !r.values[1].isAtom("FETCH") ||
        r.values[2].kind != ImapValue::Kind::kList) {
      return nullptr;
    }
    std::vector<ImapValue>& items = r.values[2].items;
    std::uint32_t found = 0;
    ImapValue* value = nullptr;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      if (items[i].isAtom("UID")) found = number(items[i + 1].text);
      else if (upper(items[i].text).starts_with(item)) value = &items[i + 1];
    }
    if (!value || found == 0 || (uid != 0 && found != uid)) return nullptr;
    if (uidOut) *uidOut = found;
    return value;
  }

  MailStatus current(const MailRef& ref) const {
    if (ref.uid == 0 || ref.uidValidity != uidValidity_) {
      return MailStatus::fail(MailFailure::kNotFound, url_.path + " has been renumbered since message " +
                                                          std::to_string(ref.uid) + " was listed");
    }
    return {};
  }

  // The first mark refused or lost and not reported yet, now reported.
  MailStatus refused() { return std::exchange(refused_, {}); }

  void keepRefusal(std::string text) {
    if (refused_.ok()) refused_ = MailStatus::fail(MailFailure::kFailed, std::move(text));
  }

  static std::string named(const std::vector<std::uint32_t>& uids) {
    std::string out = uids.size() == 1 ? "message " : "messages ";
    for (std::size_t i = 0; i < uids.size(); ++i) out += (i ? ", " : "") + std::to_string(uids[i]);
    return out;
  }

  // The marks held, as a STORE line to go ahead of the next command; its
  // tag waits for the answer. Empty when none are held.
  std::string marksLine() {
    if (marks_.empty()) return {};
    std::string set;
    for (std::uint32_t uid : marks_) set += (set.empty() ? "" : ",") + std::to_string(uid);
    std::string tag = nextTag();
    unanswered_[tag] = std::move(marks_);
    marks_.clear();
    return tag + " UID STORE " + set + " +FLAGS.SILENT (\\Seen)\r\n";
  }

  // The marks held or unanswered on a connection that is gone: the server
  // may have made some of them.
  void lose(const std::string& why) {
    std::vector<std::uint32_t> lost = std::move(marks_);
    marks_.clear();
    for (auto& [tag, uids] : unanswered_) lost.insert(lost.end(), uids.begin(), uids.end());
    unanswered_.clear();
    if (lost.empty()) return;
    std::sort(lost.begin(), lost.end());
    keepRefusal("no answer came to marking " + named(lost) + " read: " + why);
  }

  // Whether `r` answers marks; a refusal is kept for the next report.
  bool answered(const ImapResponse& r) {
    auto it = unanswered_.find(r.tag);
    if (it == unanswered_.end()) return false;
    if (r.status() != "OK") {
      keepRefusal(named(it->second) + (it->second.size() == 1 ? " was" : " were") +
                  " not marked read: " + (r.text.empty() ? std::string("refused") : r.text));
    }
    unanswered_.erase(it);
    return true;
  }

  std::string nextTag() {
    char tag[16];
    std::snprintf(tag, sizeof tag, "K%04u", ++tag_ % 10000);
    return tag;
  }

  MailStatus store(const MailRef& ref, const char* name) {
    if (MailStatus s = current(ref); !s.ok()) return s;
    return command("UID STORE " + std::to_string(ref.uid) + " +FLAGS.SILENT (" + name + ")");
  }

  MailStatus askCapabilities() {
    std::vector<ImapResponse> untagged;
    if (MailStatus s = command("CAPABILITY", &untagged); !s.ok()) return s;
    capabilities_.clear();
    for (const ImapResponse& r : untagged) {
      if (r.values.empty() || !r.values[0].isAtom("CAPABILITY")) continue;
      for (std::size_t i = 1; i < r.values.size(); ++i) capabilities_.insert(upper(r.values[i].text));
    }
    return {};
  }

  MailStatus login() {
    MailStatus s;
    if (capabilities_.count("AUTH=PLAIN")) {
      std::string response = mailBase64(std::string(1, '\0') + account_.login + '\0' + account_.password);
      if (capabilities_.count("SASL-IR")) s = command("AUTHENTICATE PLAIN " + response);
      else s = command("AUTHENTICATE PLAIN", nullptr, response);
    } else if (capabilities_.count("LOGINDISABLED")) {
      return MailStatus::fail(MailFailure::kLoginRefused, "the server accepts no login on this connection");
    } else {
      std::optional<std::string> name = quoted(account_.login);
      std::optional<std::string> password = quoted(account_.password);
      if (!name || !password) return MailStatus::fail(MailFailure::kLoginRefused, "the login holds a line break");
      s = command("LOGIN " + *name + ' ' + *password);
    }
    if (s.failure == MailFailure::kFailed) s.failure = MailFailure::kLoginRefused;
    return s;
  }

  // Sends a command and reads to its tagged answer; NO and BAD are kFailed
  // with the server's text. `continuation` answers a "+" from the server.
  MailStatus command(const std::string& line, std::vector<ImapResponse>* untagged = nullptr,
                     const std::string& continuation = {}) {
    // One fetch of bodies at a time: what answers which stays plain.
    if (MailStatus s = awaitPrefetch(); !s.ok()) return s;
    std::string marks = marksLine();
    std::string tag = nextTag();
    if (MailStatus s = socket_.write(marks + tag + ' ' + line + "\r\n"); !s.ok()) {
      lose(s.text);
      return s;
    }
    bool continued = false;
    for (;;) {
      ImapResponse r;
      if (MailStatus s = next(r); !s.ok()) {
        if (s.failure == MailFailure::kDropped && !bye_.empty()) s.text = bye_;
        lose(s.text);
        return s;
      }
      if (answered(r)) continue;
      if (r.tag == tag) {
        if (r.status() == "OK") return {};
        return MailStatus::fail(MailFailure::kFailed, r.text.empty() ? line + " refused" : r.text);
      }
      if (r.tag == "+") {
        // A server asking for more than the one answer we have gets an empty line, which ends the exchange.
        std::string reply = continued ? "*" : continuation;
        continued = true;
        if (MailStatus s = socket_.write(reply + "\r\n"); !s.ok()) return s;
        continue;
      }
      if (r.tag == "*" && r.status() == "BYE") bye_ = r.text;
      if (untagged && r.tag == "*") untagged->push_back(std::move(r));
    }
  }

  MailStatus next(ImapResponse& r) {
    for (;;) {
      std::size_t used = 0;
      ImapParse result = parseImapResponse(socket_.pending(), used, r);
      if (result == ImapParse::kComplete) {
        socket_.consume(used);
        return {};
      }
      if (result == ImapParse::kMalformed) {
        socket_.disconnect();
        return MailStatus::fail(MailFailure::kFailed, "the server's answer could not be read");
      }
      if (MailStatus s = socket_.readMore(); !s.ok()) return s;
    }
  }

  MailUrl url_;
  MailAccount account_;
  MailSocket socket_;
  std::set<std::string> capabilities_;
  std::uint32_t uidValidity_ = 0;
  // The unread messages as listed, with their sizes; the bodies fetched
  // ahead of the walk and not yet handed out.
  std::map<std::uint32_t, std::size_t> listed_;
  Window ahead_;
  // The window after ahead_, asked for and not yet taken: its tag until
  // the server has answered, then whether it gave the window.
  struct Prefetch {
    std::string tag;
    Window window;
    bool taken = false;
  };
  Prefetch prefetch_;
  unsigned tag_ = 0;
  // Marks held for the next command, those sent by their STORE's tag, and
  // the first refusal or loss not reported yet.
  std::vector<std::uint32_t> marks_;
  std::map<std::string, std::vector<std::uint32_t>> unanswered_;
  MailStatus refused_;
  bool reconnected_ = false;
  std::string bye_;
};

}  // namespace

std::unique_ptr<MailSource> makeImapSource(const MailUrl& url, const MailAccount& account, const MailWaits& waits) {
  return std::make_unique<ImapSource>(url, account, waits);
}
