// Taking mail URLs apart and telling loopback hosts.
#include "platform/mailapi/mailurl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Turns mail URL text into a MailUrl and judges from the name alone whether a host is this
// machine. parseMailUrl lowers the scheme and then splits: maildir keeps just a path, while the
// network schemes go on to host, port and folder. defaultPort is both the port table and the list
// of network schemes, since its 0 makes the parser refuse the URL. The parser returns an empty
// result at the first part it can't accept, so a caller never gets a half-filled MailUrl. Nothing
// here keeps state between calls.
int defaultPort(const std::string& scheme) {
  if (scheme == "imap") return 143;
  if (scheme == "imaps") return 993;
  if (scheme == "pop3") return 110;
  if (scheme == "pop3s") return 995;
  if (scheme == "smtp") return 587;
  if (scheme == "smtps") return 465;
  return 0;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::optional<MailUrl> parseMailUrl(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  MailUrl url;
  url.scheme = lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (url.scheme == "maildir") {
    // maildir:/path and maildir:///path both name /path.
    if (rest.starts_with("//")) rest.remove_prefix(2);
    // A relative path is refused: maildir:Mail has no leading slash left to start from.
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    url.path = std::string(rest);
    return url;
  }
  url.port = defaultPort(url.scheme);
  if (url.port == 0 || !rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // The slash itself is dropped, so an IMAP folder is named without it. With no slash, the
  // authority is the whole rest and the path stays empty.
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  std::string_view host = authority;
  std::string_view port;
  // Brackets keep the colons of an IPv6 address apart from the port's colon. "[::1]:1143" gives
  // host "::1" and port "1143"; after the bracket only a colon or the end is accepted.
  if (authority.starts_with("[")) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  // The @ is refused, so a URL with a user name in it fails here instead of yielding a host such
  // as "user@host".
  if (host.empty() || host.find_first_of(" \t\r\n@") != std::string_view::npos) return std::nullopt;
  if (!port.empty()) {
    int value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // "143x" would otherwise pass as 143. Too large a number comes back as an error, not as a
    // wrapped value.
    if (error != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535) return std::nullopt;
    url.port = value;
  }
  url.host = std::string(host);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Only IMAP has a folder; for POP3 and SMTP a path in the URL is accepted but not kept.
  if (url.scheme == "imap" || url.scheme == "imaps") url.path = path.empty() ? "INBOX" : std::string(path);
  return url;
}

bool isLoopbackHost(std::string_view host) {
  std::string name = lower(host);
  if (name == "localhost" || name == "localhost.") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}
