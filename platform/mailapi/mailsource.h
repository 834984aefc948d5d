// Reading a mailbox: IMAP, POP3 or a Maildir behind one interface, handing
// up whole messages as their raw bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mailapi/mailaccount.h"
#include "platform/mailapi/mailstatus.h"

// Which message a reference names. IMAP: (UIDVALIDITY, UID), which fit the
// 8 bytes of a message reference; POP3: the UIDL; Maildir: the file's
// unique name (without the flags after ":2,").
struct MailRef {
  std::uint32_t uidValidity = 0;
  std::uint32_t uid = 0;
  std::string name;

  bool operator==(const MailRef&) const = default;
};

// What is known of an unread message before it is fetched: enough to
// decide whether to fetch it at all.
struct UnreadMail {
  MailRef ref;
  std::string senderAddress;  // the address in From, without its display name
  std::string messageId;
  // From, Subject, Date, Message-ID, Auto-Submitted, Precedence, List-Id,
  // X-Autoreply, X-Konferra-Origin, as they stand (unfolded, not decoded), in the order
  // of the message; absent ones are not listed.
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of a header above (the first of that name), or empty.
  std::string header(std::string_view name) const;
};

class MailSource {
 public:
  virtual ~MailSource() = default;

  // Connects and logs in.
  virtual MailStatus open() = 0;
  // Appends every unread message, oldest first.
  virtual MailStatus listUnread(std::vector<UnreadMail>& out) = 0;
  // The whole message as the server holds it.
  virtual MailStatus fetch(const MailRef& ref, std::string& message) = 0;
  // May return before the server has taken the mark (IMAP): a mark it
  // refused or left unanswered is the failure of a later markRead or
  // remove, else of close, and its message stays unread.
  virtual MailStatus markRead(const MailRef& ref) = 0;
  virtual MailStatus remove(const MailRef& ref) = 0;
  // Logs out; deletions and marks take effect here at the latest.
  virtual MailStatus close() = 0;

  // POP3 has no read flag: the caller keeps the UIDLs it has read and hands
  // them in before listing; markRead adds to them, and listing drops those
  // the server no longer holds. The other kinds keep no such list.
  virtual void setSeen(std::vector<std::string> seen) { (void)seen; }
  virtual std::vector<std::string> seen() const { return {}; }
};

// The source for the account's URL, or null when the URL is none of ours.
std::unique_ptr<MailSource> makeMailSource(const MailAccount& account, const MailWaits& waits);

// The headers of a raw message (everything before the first empty line)
// that UnreadMail carries, unfolded.
std::vector<std::pair<std::string, std::string>> pickUnreadHeaders(std::string_view message);
// The address of a From or Sender value: inside <...>, else the value itself
// without comments.
std::string addressOf(std::string_view headerValue);

// A message's identity for telling it when it comes again: a digest of its
// Message-ID, or of the whole message when it has none; kMailIdentityLength
// hexadecimal digits.
inline constexpr int kMailIdentityLength = 28;
std::string mailIdentity(std::string_view messageId, std::string_view raw);
