// TMailBox: one mailbox of an outside mail system, with its settings (kept
// in the database with the PostMaster's list of mail systems), the name of
// the operation that failed last and the mail system's own words for it.
// TMailMessage: one message between a mailbox and the PostMaster.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mailapi/mailsink.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class VWindow;

// The mail result codes every mailbox operation answers.
enum MailResult : std::int16_t {
  kMailOk = 0,
  kMailCancelled = 1,
  kMailFailure = 2,
  kMailLoginFailed = 3,
  kMailDiskFull = 4,
  kMailNoMemory = 5,
  kMailAccessDenied = 6,
  kMailTooManySessions = 8,
  kMailTooManyFiles = 9,
  kMailTooManyRecipients = 10,
  kMailAttachmentNotFound = 11,
  kMailAttachmentOpenFailure = 12,
  kMailAttachmentWriteFailure = 13,
  kMailUnknownRecipient = 14,
  kMailNoMessages = 16,
  kMailTextTooLarge = 18,
  kMailAmbiguousRecipient = 21,
  kMailNetworkFailure = 23,
  kMailNotSupported = 26,
  kMailVimLogin = 30,
  kMailNoSendLibrary = -1,
  kMailUnresolvedLinks = 100,
};

// The kinds of mail system, which name the system in error messages.
enum MailSystemKind : std::int16_t {
  kMailMapi = 0,
  kMailVim = 1,
  kMailMicrosoft = 2,
  kMailCcMail = 3,
  kMailNotes = 4,
};

// What a send did to one recipient, as far as the mail system tells.
struct TRecipientResult {
  enum class Outcome {
    kSent,
    kRefusedForGood,  // the address will never take it (a 5xx answer, a malformed address)
    kRefusedForNow,   // try again later (a 4xx answer)
    kNotSent,         // the message as a whole failed: nobody has it
  };
  std::string address;
  Outcome outcome = Outcome::kSent;
  std::string text;  // the mail system's words for this recipient
};

// A recipient's result as the mail library gives it; `sent` tells whether
// the message went to anyone.
TRecipientResult recipientResultOf(const RecipientResult& result, bool sent);

class TMailMessage : public VObject {
  V_CLASS(TMailMessage);

  TMailMessage() = default;
  ~TMailMessage() override;
  TMailMessage(const TMailMessage&) = delete;
  TMailMessage& operator=(const TMailMessage&) = delete;

  // The mail system's identity of the message: the bytes of a VIM
  // reference, or a MAPI message identifier.
  std::string reference;
  bool hasReference = false;
  VString senderAddress;
  // The sender's display name; of a message to send, the name it goes out
  // under.
  VString senderName;
  // Ours beside the fields of the mail system: what getUnread learns before
  // a message is fetched, its Message-ID and the headers that tell
  // automatic mail and the databases it passed, as (name, value); of a
  // message to send, the databases it passed, this one last.
  std::string messageId;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> trail;
  // The body as a comment's items (text strings, pictures, objects); null
  // until filled or composed. Owned, with their elements.
  std::unique_ptr<VOrdCollect> items;
  // For sending: one string per recipient address. Owned likewise.
  std::unique_ptr<VOrdCollect> recipients;
  VString subject;

  // Ours beside the fields above. Once filled: the message's identity (a
  // digest of its Message-ID, or of the whole message), empty when the
  // mail system cannot tell it.
  std::string identity;
  // After a send: what became of each recipient, empty when the mail
  // system tells only the one result of the send.
  std::vector<TRecipientResult> recipientResults;
};

class TMailBox : public VObject {
  V_CLASS(TMailBox);

  enum Flag : std::int16_t { kIgnoreForeign = 1, kDeleteReceived = 2 };
  static constexpr std::int32_t kSettingsVersion = 2;

  TMailBox() = default;
  ~TMailBox() override;
  TMailBox(const TMailBox&) = delete;
  TMailBox& operator=(const TMailBox&) = delete;

  // The stored settings, always as text: version, login name, data path,
  // password (kept empty: the password lives in the workstation's secret
  // store), flags, kind.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  virtual VString& resolveName(VString& name) = 0;
  virtual int markRead(TMailMessage* message) = 0;
  virtual int deleteMessage(TMailMessage* message) = 0;
  virtual int fillMessage(TMailMessage* message) = 0;
  virtual int getUnread(VOrdCollect* messages) = 0;
  virtual int closeSession() = 0;
  virtual bool isOpen() const = 0;
  virtual int openSession(VWindow* owner, bool interactive) = 0;
  virtual bool isAvailable() const = 0;
  virtual int sendMessage(VWindow* owner, TMailMessage* message, bool interactive) = 0;
  // The address mail from this mailbox comes from: the login name here.
  virtual std::string ownAddress() const { return loginName.str(); }
  // The PostMaster's run over the mailbox is over: the connections the mail
  // system made for it are closed; the session stays open.
  virtual void endRun() {}

  // The text of the system's name for error messages (532, 533, 529-531).
  static std::uint16_t kindTextId(std::int16_t kind);

  VString lastOperation;
  std::int16_t flags = 0;
  VWindow* owner = nullptr;
  VString dataPath;
  VString password;
  VString loginName;
  std::int16_t mailSystemKind = kMailVim;
  VString statusText;
  VString implementationName;

 protected:
  // The operation's name (5101-5108) as the one that failed.
  void failed(std::uint16_t operation);

 private:
  // What the stored form holds in the password's place: always empty.
  VString storedPassword_;
};
