// What a mail operation ended with: a failure kind the mailboxes turn into
// their result codes, and the server's own words (or ours, when the
// failure was found here).
#pragma once

#include <string>

enum class MailFailure {
  kNone,
  kLoginRefused,       // the server refused the login, or we refused to send the password
  kNoConnection,       // no connection could be made, or no answer came within the bound
  kDropped,            // the server closed the connection in the middle of an exchange
  kRecipientRefused,   // no recipient of a message was accepted
  kTooManyRecipients,  // the server takes no more recipients for this message
  kMessageTooBig,      // the server refuses a message of that size
  kStopped,            // the user stopped the wait
  kNotFound,           // the message is no longer where its reference says
  kFailed,             // any other refusal or fault
};

struct MailStatus {
  MailFailure failure = MailFailure::kNone;
  std::string text;

  bool ok() const { return failure == MailFailure::kNone; }
  static MailStatus success() { return {}; }
  static MailStatus fail(MailFailure failure, std::string text) { return {failure, std::move(text)}; }
};
