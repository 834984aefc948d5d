/*
 * Holds what mailboxes of every mail system share: turning recipient results into the PostMaster's
 * own form, naming the system and the failed operation for messages, and storing the settings.
 * putTo and getFrom must keep the same order of fields, and the version written first tells
 * getFrom how many follow.
 */
#include "mail/mailbox/tmailbox.h"

#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"

TRecipientResult recipientResultOf(const RecipientResult& result, bool sent) {
  TRecipientResult out{result.address, TRecipientResult::Outcome::kSent, result.text};
  switch (result.outcome) {
    case RecipientResult::Outcome::kAccepted:
      // Acceptance counts only if the message went out: accepted with `sent` false becomes
      // kNotSent.
      out.outcome = sent ? TRecipientResult::Outcome::kSent : TRecipientResult::Outcome::kNotSent;
      break;
    case RecipientResult::Outcome::kRefusedForGood:
      out.outcome = TRecipientResult::Outcome::kRefusedForGood;
      break;
    case RecipientResult::Outcome::kRefusedForNow:
    // Too many recipients is a passing refusal, so the address can be tried again later.
    case RecipientResult::Outcome::kTooMany:
      out.outcome = TRecipientResult::Outcome::kRefusedForNow;
      break;
  }
  return out;
}

TMailMessage::~TMailMessage() {
  // The collections hold plain pointers, so their elements are deleted before the collections
  // themselves go.
  if (items) items->deleteAll();
  if (recipients) recipients->deleteAll();
}

V_REGISTER(TMailMessage, "TMailMessage", vCreate<TMailMessage>, &VObject::classRecord());

TMailBox::~TMailBox() = default;

std::uint16_t TMailBox::kindTextId(std::int16_t kind) {
  switch (kind) {
    case kMailMapi:
      return 532;
    case kMailMicrosoft:
      return 529;
    case kMailCcMail:
      return 530;
    case kMailNotes:
      return 531;
    default:
      return 533;
  }
}

void TMailBox::failed(std::uint16_t operation) { lastOperation = VString(resString(operation)); }

void TMailBox::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kSettingsVersion);
  archive.putObject(&loginName);
  archive.putObject(&dataPath);
  // A password in the shared database could be read by anyone who can
  // read the database's files: the stored form keeps its place empty.
  archive.putObject(&storedPassword_);
  archive.putLong(flags);
  archive.putLong(mailSystemKind);
}

void TMailBox::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&loginName)) loginName = VString();
  if (!archive.getObject(&dataPath)) dataPath = VString();
  // Older databases may still hold one: it is used, and goes at the next
  // save.
  if (!archive.getObject(&password)) password = VString();
  // Version 0 ends after the password, version 1 adds the flags and version 2 the kind. A field
  // the version lacks keeps its present value, which in a new mailbox is 0 for the flags and
  // kMailVim for the kind.
  if (version > 0) flags = static_cast<std::int16_t>(archive.getLong());
  if (version > 1) mailSystemKind = static_cast<std::int16_t>(archive.getLong());
}

// The class is abstract, so no creator can be given for it.
V_REGISTER(TMailBox, "TMailBox", nullptr, &VObject::classRecord());
