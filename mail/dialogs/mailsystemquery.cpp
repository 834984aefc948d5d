/*
 * Supplies a query that asks a fresh mailbox object at each call: the MAPI one for systems 0 and
 * 2, the VIM one for the others.
 */
#include "mail/dialogs/mailsystemquery.h"

#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"

MailSystemQuery installedMailSystems() {
  return [](int system) {
    return system == kMailMapi || system == kMailMicrosoft ? TMBMAPI().isAvailable() : TMBVIM().isAvailable();
  };
}
