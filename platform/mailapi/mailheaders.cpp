// The few headers handed up before a message is fetched.
#include <strings.h>

#include <QCryptographicHash>
#include <array>

#include "platform/mailapi/mailsource.h"

namespace {

// The spelling here is the one handed up, whatever the message used: "message-id" comes out as
// "Message-ID".
constexpr std::array<std::string_view, 9> kUnreadHeaders = {"From",       "Subject",        "Date",
                                                            "Message-ID", "Auto-Submitted", "Precedence",
                                                            "List-Id",    "X-Autoreply",    "X-Konferra-Origin"};

// The sizes are compared first because a view has no zero at its end; strncasecmp then stays
// within both.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string UnreadMail::header(std::string_view name) const {
  for (const auto& [n, value] : headers) {
    if (sameName(n, name)) return value;
  }
  return {};
}

// Reads line by line up to the first empty line or the end of the text, so a header block cut
// short still gives what it holds. A header that occurs twice is listed twice.
std::vector<std::pair<std::string, std::string>> pickUnreadHeaders(std::string_view message) {
  std::vector<std::pair<std::string, std::string>> out;
  bool taking = false;  // the header being read is one of ours, so its continuation lines are too
  std::size_t at = 0;
  while (at < message.size()) {
    std::size_t end = message.find('\n', at);
    std::string_view line = message.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? message.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') {
      if (taking) {
        std::string_view more = trim(line);
        // A folded line joins the value with one blank in place of its indentation: "Subject:
        // Hello" followed by "   world" gives "Hello world".
        if (!more.empty()) (out.back().second += ' ') += more;
      }
      continue;
    }
    // Any new header line ends the previous one, so the continuation lines of an unwanted header
    // are not added to the last wanted one.
    taking = false;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, colon));
    for (std::string_view wanted : kUnreadHeaders) {
      if (sameName(name, wanted)) {
        out.emplace_back(std::string(wanted), std::string(trim(line.substr(colon + 1))));
        taking = true;
        break;
      }
    }
  }
  return out;
}

std::string addressOf(std::string_view value) {
  // An address in angle brackets outside quotes wins; else the value less
  // its comments and any quoted display name.
  std::string bare;
  bool quoted = false;
  int comment = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quoted) {
      // A backslash takes the next character with it, so an escaped quote does not end the quoted
      // name.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (comment > 0) {
      // Comments may nest, so `comment` counts the open brackets: in "(a (b) c)" the first closing
      // one only brings it from 2 to 1.
      if (c == '\\') ++i;
      else if (c == '(') ++comment;
      else if (c == ')') --comment;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '(') comment = 1;
    else if (c == '<') {
      std::size_t close = value.find('>', i + 1);
      return std::string(
          trim(value.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1)));
    } else if (c == ',') break;  // only the first of a list
    else if (c != ' ' && c != '\t') bare += c;
  }
  return bare;
}

// The id is trimmed first, so blanks around it do not change the digest. The prefixes and the
// length are part of the identity: altering either makes a message already recorded look new.
std::string mailIdentity(std::string_view messageId, std::string_view raw) {
  std::string_view id = trim(messageId);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The two kinds never meet: an id and a whole message are hashed apart.
  hash.addData(QByteArrayView(id.empty() ? "raw " : "id "));
  std::string_view what = id.empty() ? raw : id;
  hash.addData(QByteArrayView(what.data(), static_cast<qsizetype>(what.size())));
  return hash.result().toHex().left(kMailIdentityLength).toStdString();
}
