// Verifies the words of mail failures: the operation, the system's name
// and the reason of every code, the whole messages of 100, 103 and 104,
// and the system's own words after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/mailerror.h"

namespace {

// Each row sets up a mailbox's fields, asks for the message and compares it whole, so a change in
// punctuation, spacing or line ends fails too.
TEST(MailErrors, EachCodeNamesTheOperationTheSystemAndTheReason) {
  struct Case {
    int code;
    // Goes into the box's mailSystemKind and decides the system named in the text: kMailCcMail
    // gives "Lotus cc:Mail".
    std::int16_t kind;
    const char* operation;
    const char* statusText;
    // Null where the caller has nothing to add. Code 101 takes it as the topic's name and falls
    // back to 'Unknown' on null; 103 and 104 end their message with it.
    const char* detail;
    std::string message;
  };
  // Codes 0 and 1 give an empty message, even with "refused" as status text. Code 30 adds its
  // status text after "Specifics:", while 100 leaves "ignored" out. Code 77 has no reason of its
  // own, so its number is shown as "#77".
  const std::vector<Case> cases = {
      {0, kMailVim, "Send Message", "", nullptr, ""},
      {1, kMailVim, "Send Message", "refused", nullptr, ""},
      {9, kMailCcMail, "Send Message", "", nullptr,
       "Unable to `Send Message` on Lotus cc:Mail system - there were too many file attachments."},
      {30, kMailVim, "Open Session", "INTERNET: login refused", nullptr,
       "Unable to `Open Session` on VIM-compatible mail system - the name, password or database path may be "
       "incorrect.\r\n\r\nSpecifics:\r\nINTERNET: login refused"},
      {23, kMailMapi, "Get Unread Messages", "", nullptr,
       "Unable to `Get Unread Messages` on MAPI-compatible mail system - there was an unknown network failure."},
      {101, kMailVim, "Fill Message", "", "Sales",
       "Unable to `Fill Message` on VIM-compatible mail system - there was an error appending the message to the "
       "'Sales' topic."},
      {101, kMailVim, "Fill Message", "", nullptr,
       "Unable to `Fill Message` on VIM-compatible mail system - there was an error appending the message to the "
       "'Unknown' topic."},
      {77, kMailNotes, "Close Session", "", nullptr,
       "Unable to `Close Session` on Lotus Notes Mail system - there was an unknown system failure, #77"},
      {100, kMailVim, "Send Message", "ignored", nullptr,
       "The message contained one or more OLE linked objects, which are not supported for sending through the "
       "mail. Try inserting them as embedded objects."},
      {103, kMailVim, "", "", "From: bob@example.org",
       "Non-Konferra message found in VIM-compatible mail mailbox. "
       "From: bob@example.org"},
      {104, kMailMicrosoft, "", "", "To: Nowhere",
       "Unable to route message found in Microsoft Mail mailbox - topic is non-existent or private.To: Nowhere"},
  };
  for (const Case& c : cases) {
    // A new box for each row keeps one row's fields out of the next. The class is TMBVIM even for
    // the Notes and MAPI rows, since the kind is set by hand.
    TMBVIM box;
    box.mailSystemKind = c.kind;
    box.lastOperation = VString(c.operation);
    box.statusText = VString(c.statusText);
    EXPECT_EQ(mailErrorMessage(c.code, box, c.detail), c.message) << c.code;
  }
}

}  // namespace
