// Choosing the source for a mailbox's URL.
#include "platform/mailapi/mailsource.h"

#include "platform/mailapi/detail/sources.h"

// Only builds the source; nothing is opened until its open() is called. An unreadable URL and an
// unknown scheme both give null, so callers test for that first.
std::unique_ptr<MailSource> makeMailSource(const MailAccount& account, const MailWaits& waits) {
  std::optional<MailUrl> url = parseMailUrl(account.url);
  if (!url) return nullptr;
  if (url->scheme == "imap" || url->scheme == "imaps") return makeImapSource(*url, account, waits);
  if (url->scheme == "pop3" || url->scheme == "pop3s") return makePop3Source(*url, account, waits);
  if (url->scheme == "maildir") return makeMaildirSource(url->path);
  return nullptr;
}
