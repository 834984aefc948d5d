// MailInfoBlock: the marker lines at the top of a mail message's text that
// carry a comment's pen name and author from one database to another, and
// the origin text a comment made from mail keeps.
#pragma once

#include <string>
#include <string_view>

namespace MailInfoBlock {

// The version text written after "%*Konferra ".
inline constexpr const char kVersion[] = "1.1";

// What a message's first text gave.
struct Read {
  // The "%*Konferra" and "%*SentBy" lines were found whole: pen name and
  // author are set.
  bool found = false;
  std::string penName;
  std::string author;
  // "%*EndInfo" followed as well: `before` is every character in front of
  // it, `rest` what follows it, leading white space removed.
  bool complete = false;
  std::string before;
  std::string rest;
};

Read read(std::string_view text);

// The block for a comment's trailing text (its part 3, possibly empty):
// the trailing text and CR LF when it is not empty; then, unless it holds
// a block already, the version and SentBy lines; then "%*EndInfo", CR LF
// and an empty line. `when` is the comment's short date and time.
std::string write(std::string_view trailing, std::string_view penName, std::string_view author, std::string_view when);

// The first line of a comment's origin text: "%*ReceivedFrom: name;
// address" and CR LF.
std::string receivedFrom(std::string_view senderName, std::string_view senderAddress);

// The address of the "%*ReceivedFrom" line in an origin text (the text
// after its last ";" up to the line's end, trimmed), or empty when there
// is none.
std::string senderAddressOf(std::string_view origin);
// The name of that line (up to its last ";", which may not come first), or
// empty.
std::string senderNameOf(std::string_view origin);

}  // namespace MailInfoBlock
