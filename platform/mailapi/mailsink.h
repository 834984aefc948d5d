// Sending a message: SMTP, or the local system's sendmail. Each recipient
// gets a result of its own, so that one refusal fails only that recipient.
// An SMTP sink keeps its connection from one message to the next until it
// is closed or goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mailapi/mailaccount.h"
#include "platform/mailapi/mailstatus.h"

struct RecipientResult {
  enum class Outcome { kAccepted, kRefusedForGood, kRefusedForNow, kTooMany };
  std::string address;
  Outcome outcome = Outcome::kAccepted;
  std::string text;  // the server's reply to this recipient, or why we refused it
};

struct SendResult {
  // ok when the message went to at least one recipient. When it is not,
  // nobody got the message, and an outcome kAccepted says only that the
  // server took the address before the message failed.
  MailStatus status;
  std::vector<RecipientResult> recipients;  // in the order given
};

class MailSink {
 public:
  virtual ~MailSink() = default;
  // Sends the raw message (CR LF or LF line ends) from `from` to each of `to`.
  virtual SendResult send(const std::string& from, const std::vector<std::string>& to, std::string_view message) = 0;
  // Ends the connection kept for the next message, if there is one.
  virtual void close() {}
};

// SMTP for an smtp:// or smtps:// URL, the local sendmail for an empty one,
// null for any other.
std::unique_ptr<MailSink> makeMailSink(const MailAccount& account, const MailWaits& waits);
// The local system's sink, through that program (run as `program -t -i`,
// without a shell).
std::unique_ptr<MailSink> makeSendmailSink(std::string program, const MailWaits& waits);

// An address SMTP may be given: local@domain in printable ASCII, no blanks,
// no angle brackets, no line breaks.
bool isSendableAddress(std::string_view address);
