// Mailbox passwords in the workstation's secret store.
#include "mail/dialogs/mailboxsecrets.h"

#include "mail/mailbox/tmailbox.h"
#include "store/server/server.h"

// For company "Acme" and handle 1, 2, 3 this gives "Acme#1.2.3". Passwords are found again by this
// exact text, so another format would lose those already kept.
std::string mailDatabaseKey(const Server& server) {
  const THandle& h = server.handle();
  return server.companyName().str() + "#" + std::to_string(h.first) + "." + std::to_string(h.second) + "." +
         std::to_string(h.third);
}

// The login name and data path are part of the key, so changing either means the password must be
// kept anew.
mailmime::SecretKey mailboxSecretKey(const std::string& database, const TMailBox& mailbox) {
  return {database, mailbox.mailSystemKind, mailbox.loginName.str(), mailbox.dataPath.str()};
}

void lookUpPasswords(mailmime::SecretStore& store, const std::string& database, VOrdCollect& mailboxes) {
  for (std::size_t i = 0; i < mailboxes.count(); ++i) {
    auto* mailbox = static_cast<TMailBox*>(mailboxes.at(i));
    std::optional<std::string> kept = store.lookUp(mailboxSecretKey(database, *mailbox));
    mailbox->password = VString(kept ? *kept : std::string());
  }
}
