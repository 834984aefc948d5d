#include "mail/postmaster/mailinfoblock.h"

#include "platform/win/winstring.h"

namespace MailInfoBlock {

namespace {

constexpr std::string_view kStart = "%*Konferra";
constexpr std::string_view kSentBy = "%*SentBy: ";
constexpr std::string_view kEnd = "%*EndInfo";
constexpr std::string_view kReceived = "%*ReceivedFrom: ";
constexpr std::string_view kCrLf = "\r\n";
// Longer fields are no block of ours: the sender's own words are used.
constexpr std::size_t kMaxField = 256;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text from `from` up to `stop`, at most kMaxField characters; false
// when the stop is missing or too far.
bool field(std::string_view text, std::size_t& from, std::string_view stop, std::string& out) {
  std::size_t end = text.find(stop, from);
  if (end == std::string_view::npos || end - from > kMaxField) return false;
  out.assign(text.substr(from, end - from));
  from = end + stop.size();
  return true;
}

std::string_view receivedLine(std::string_view origin) {
  std::size_t at = origin.find(kReceived);
  if (at == std::string_view::npos) return {};
  std::string_view line = origin.substr(at + kReceived.size());
  return line.substr(0, line.find(kCrLf));
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

Read read(std::string_view text) {
  Read result;
  std::size_t start = text.find(kStart);
  if (start == std::string_view::npos) return result;
  std::size_t at = text.find(kSentBy, start);
  if (at == std::string_view::npos) return result;
  at += kSentBy.size();
  std::string penName, author, when;
  if (!field(text, at, " [", penName) || !field(text, at, "]; ", author)) return result;
  std::size_t dateStart = at;
  if (!field(text, at, kCrLf, when)) return result;
  result.found = true;
  result.penName = std::move(penName);
  result.author = std::move(author);
  std::size_t end = text.find(kEnd, dateStart + when.size());
  if (end == std::string_view::npos) return result;
  result.complete = true;
  result.before.assign(text.substr(0, end));
  std::string_view rest = text.substr(end + kEnd.size());
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  result.rest.assign(rest);
  return result;
}

std::string write(std::string_view trailing, std::string_view penName, std::string_view author, std::string_view when) {
  std::string block;
  if (!trailing.empty()) block.append(trailing).append(kCrLf);
  // A comment that arrived with a block sends it on as it came, so the
  // first sender's lines travel to the next database.
  if (trailing.find(kStart) == std::string_view::npos) {
    block += wsprintf(1024, "%%*Konferra %s", kVersion);
    block += kCrLf;
    block += wsprintf(1024, "%%*SentBy: %s [%s]; %s", penName, author, when);
    block += kCrLf;
  }
  block.append(kEnd).append(kCrLf).append(kCrLf);
  return block;
}

std::string receivedFrom(std::string_view senderName, std::string_view senderAddress) {
  return wsprintf(1024, "%%*ReceivedFrom: %s; %s", senderName, senderAddress) + std::string(kCrLf);
}

// The ";" between name and address: the last of the line, since a display
// name may hold one and an address never does.
std::size_t nameEnd(std::string_view line) {
  std::size_t semi = line.rfind(';');
  return semi == 0 ? std::string_view::npos : semi;
}

std::string senderAddressOf(std::string_view origin) {
  std::string_view line = receivedLine(origin);
  std::size_t semi = nameEnd(line);
  if (semi == std::string_view::npos) return {};
  return trimmed(line.substr(semi + 1));
}

std::string senderNameOf(std::string_view origin) {
  std::string_view line = receivedLine(origin);
  std::size_t semi = nameEnd(line);
  if (semi == std::string_view::npos) return {};
  return std::string(line.substr(0, semi));
}

}  // namespace MailInfoBlock
