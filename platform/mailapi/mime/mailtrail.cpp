// The headers that tell where a message has been and whether a person
// sent it.
#include <strings.h>

#include "platform/mailapi/mime/mailmime.h"

namespace mailmime {

namespace {

// Returns a view into the caller's text, not a copy, so that text must outlive the result.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Compares without regard to case. The sizes are compared first, which also keeps strncasecmp
// within both views, as neither need end in a NUL.
bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The value's first word: up to a parameter or a comment.
std::string_view firstWord(std::string_view value) { return trimmed(value.substr(0, value.find_first_of(";("))); }

}  // namespace

// The counterpart of originDatabases, which splits at commas; names therefore survive the way
// there and back only without a comma in them.
std::string originValue(const std::vector<std::string>& databases) {
  std::string value;
  for (const std::string& name : databases) {
    if (name.empty()) continue;
    if (!value.empty()) value += ", ";
    value += name;
  }
  return value;
}

// Empty entries are passed over: "a, ,b" gives "a" and "b".
std::vector<std::string> originDatabases(std::string_view value) {
  std::vector<std::string> databases;
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    std::string_view name = trimmed(value.substr(0, comma));
    if (!name.empty()) databases.emplace_back(name);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return databases;
}

// Returns the first telling header as "Name: value", or an empty string when nothing marks the
// mail as automatic. The sender's address is looked at only after all headers.
std::string automaticMark(const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string_view senderAddress) {
  for (const auto& [name, value] : headers) {
    std::string_view word = firstWord(value);
    bool automatic = false;
    if (sameWord(name, "Auto-Submitted")) {
      automatic = !word.empty() && !sameWord(word, "no");
    } else if (sameWord(name, "X-Autoreply")) {
      // An empty value counts as automatic here, unlike for Auto-Submitted.
      automatic = !sameWord(word, "no");
    } else if (sameWord(name, "Precedence")) {
      automatic = sameWord(word, "bulk") || sameWord(word, "junk") || sameWord(word, "auto_reply");
    }
    if (automatic) return name + ": " + std::string(trimmed(value));
  }
  std::string_view local = senderAddress.substr(0, senderAddress.rfind('@'));
  if (sameWord(local, "mailer-daemon")) return "From: " + std::string(senderAddress);
  return {};
}

}  // namespace mailmime
