// The mail URLs of a mailbox's data path, taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct MailUrl {
  std::string scheme;  // lower case: imap, imaps, pop3, pop3s, smtp, smtps, maildir
  std::string host;
  int port = 0;      // the scheme's own port when the URL names none
  std::string path;  // the IMAP folder (INBOX when none), the Maildir directory

  bool tlsFromStart() const { return scheme == "imaps" || scheme == "pop3s" || scheme == "smtps"; }
};

// Empty when the text is no mail URL of ours.
std::optional<MailUrl> parseMailUrl(std::string_view text);

// A host that cannot be anyone else's: a password may go to it in the
// clear. Decided from the name alone, never by asking the resolver.
bool isLoopbackHost(std::string_view host);
