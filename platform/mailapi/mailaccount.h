// Where a mailbox's mail is and how long its waits may last.
#pragma once

#include <functional>
#include <string>

struct MailAccount {
  // imap://, imaps://host[:port]/FOLDER, pop3://, pop3s://host[:port], maildir:/path
  // for reading; smtp://host[:port], smtps://host[:port] for sending.
  std::string url;
  std::string login;
  std::string password;
  // PEM certificates trusted besides the system's, for a site's own CA.
  std::string caFile;
};

// Every network wait is bounded; while waiting the program's message loop
// keeps running, and `stop` (the progress box's Stop) is asked often.
struct MailWaits {
  int connectMs = 20000;
  int answerMs = 60000;
  std::function<bool()> stop;
};
