/*
 * Builds the text of a mail failure from string table entries. Codes 100, 103 and 104 return early
 * with a text of their own; other failures get a reason, set into one common text with the
 * mailbox's last operation and mail system. The mailbox is read during the call, so its
 * lastOperation and statusText must be set before it.
 */
#include "mail/postmaster/mailerror.h"

#include "foundation/tstring.h"
#include "mail/mailbox/tmailbox.h"
#include "platform/win/winstring.h"

namespace {

constexpr std::size_t kMessageSize = 8192;

// The reason of a code that has one in the string table, else 0.
std::uint16_t reasonId(int code) {
  switch (code) {
    case -1:
      return 312;
    case 2:
      return 556;
    case 3:
      return 547;
    case 4:
      return 313;
    case 5:
      return 314;
    case 6:
      return 315;
    case 8:
      return 316;
    case 9:
      return 317;
    case 10:
      return 318;
    case 11:
      return 551;
    case 12:
      return 552;
    case 13:
      return 553;
    case 14:
    case 21:
      return 550;
    case 18:
      return 321;
    case 23:
      return 319;
    case 30:
      return 503;
    case 102:
      return 546;
    default:
      return 0;
  }
}

}  // namespace

std::string mailErrorMessage(int code, const TMailBox& mailbox, const char* detail) {
  if (code == 0 || code == 1) return {};
  const std::string system = resString(TMailBox::kindTextId(mailbox.mailSystemKind));
  // A std::string cannot be made from null, so null becomes empty here.
  const std::string details = detail ? detail : "";
  switch (code) {
    case 100:
      return resString(555);
    case 103:
      return wsprintf(kMessageSize, resString(557), system) + details;
    case 104:
      return wsprintf(kMessageSize, resString(579), system) + details;
    default:
      break;
  }
  std::string reason;
  if (code == 101) {
    // The pointer is tested again because only null takes text 476; an empty detail stays empty.
    reason = wsprintf(kMessageSize, resString(558), detail ? details : std::string(resString(476)));
  } else if (std::uint16_t id = reasonId(code)) {
    reason = resString(id);
  } else {
    // Code 20, for example, has no case in reasonId, gets 0 and is told by its number.
    reason = wsprintf(kMessageSize, resString(320), code);
  }
  std::string message = wsprintf(kMessageSize, resString(554), mailbox.lastOperation.str(), system, reason);
  if (!mailbox.statusText.str().empty()) {
    message += "\r\n\r\n" + wsprintf(kMessageSize, resString(581), mailbox.statusText.str());
  }
  return message;
}
