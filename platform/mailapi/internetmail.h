// The mail libraries the mailboxes find by name, made of Internet mail:
// VIM ("Internet mail": a mailbox URL, a submission server and the
// mailbox's own address in its data path), Simple MAPI ("Local system
// mail": the user's Maildir and the system's sendmail, or the [MAIL]
// Maildir= and SMTPServer= keys of win.ini) and SMI (the desktop's mail
// composer).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/mailapi/mailaccount.h"
#include "platform/mailapi/simplemapi.h"
#include "platform/mailapi/vimcalls.h"

// What a VIM data path names: the mailbox to read, the server to send
// through and the mailbox's own address, each empty when not given.
struct InternetMailPath {
  std::string incoming;
  std::string outgoing;
  std::string ownAddress;
};
InternetMailPath parseInternetMailPath(std::string_view dataPath);

// The name the VIM library gives itself.
inline constexpr const char* kInternetMailName = "INTERNET";

std::shared_ptr<VimLibrary> makeInternetVim(MailWaits waits = {});
std::shared_ptr<SimpleMapi> makeLocalMapi(MailWaits waits = {});
// Null when the desktop has no mail composer.
std::shared_ptr<SmiLibrary> makeDesktopSmi();

// The finders the program uses: each library by its name.
void installInternetMail();
