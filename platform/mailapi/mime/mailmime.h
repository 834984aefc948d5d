// Mail messages as Internet mail (doc/mail-messages.md): composing one into
// RFC 5322 bytes and reading one back, over GMime. The text is UTF-8 with
// CR LF line breaks, as comments hold it; attachments are whole files in
// memory.
//
// Two body forms carry the places of the attachments in the text:
// - markers: the one text part holds "[FILE01.BMP]" (an object's marker
//   also names its ProgID: "[FILE02.OLE(Package)]") where each attachment
//   sits, and the attachments follow it;
// - positions: the text is cut at each attachment's position and the text
//   parts and attachments follow each other in that order, so that an
//   attachment's position is the length of the text before it.
// Reading knows no form: the text is every text part in order and each
// attachment's position the length of the text before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mailmime {

// The MIME type of an embedded object; its ProgID rides as the "progid"
// parameter.
inline constexpr std::string_view kObjectType = "application/x-konferra-object";
// The header listing the databases a message passed through, first the
// one it started in: their names joined by ", ".
inline constexpr std::string_view kOriginHeader = "X-Konferra-Origin";
// What mail we send asks of auto-responders: no answer at all.
inline constexpr std::string_view kSuppressHeader = "X-Auto-Response-Suppress";
inline constexpr std::string_view kSuppressAll = "All";
// The text put in place of a body part that has no readable text.
inline constexpr std::string_view kUnsupportedText = "[unsupported text type]";

// Limits of what the reader takes apart.
inline constexpr int kMaxDepth = 20;
inline constexpr int kMaxParts = 1000;

struct Mailbox {
  std::string name;     // display name, may be empty
  std::string address;  // addr-spec: local@domain
};

struct Attachment {
  // Composing names the file "FILE%02d." plus the file type; reading gives
  // the name the message gives (RFC 2047 and 2231 decoded), or empty.
  std::string name;
  // The file type: composing names the file by it ("BMP", "OLE"); reading
  // gives the extension of the name.
  std::string fileType;
  std::string contentType;  // composing: empty chooses one from the file type
  std::string progId;       // an object's ProgID
  bool embedded = false;    // an embedded object: sent as kObjectType
  std::size_t position = 0;
  std::string bytes;
};

enum class BodyForm { kMarkers, kPositions };

struct Message {
  Mailbox from;
  std::vector<Mailbox> replyTo;
  std::vector<Mailbox> to, cc, bcc;
  std::string subject;
  std::string messageId;  // without angle brackets; composing makes one when empty
  std::time_t date = 0;   // composing uses the present time when 0
  std::string origin;     // kOriginHeader's value, empty for none
  // Composing writes kSuppressHeader with kSuppressAll.
  bool suppressAutoResponses = false;
  std::string text;
  std::vector<Attachment> attachments;
};

enum class ComposeStatus {
  kDone,
  kBadAddress,   // From, Reply-To or a recipient is no plain address
  kBadPosition,  // an attachment's position lies beyond the text
};

struct Composed {
  ComposeStatus status = ComposeStatus::kDone;
  std::string bytes;   // the whole message, CR LF line ends
  std::string detail;  // the address or attachment at fault
};

struct ComposeOptions {
  BodyForm form = BodyForm::kPositions;
  // Bcc is kept out of the message unless the sender reads it from there
  // and takes it out itself (sendmail -t).
  bool writeBcc = false;
  // The domain of a made Message-ID.
  std::string idDomain = "konferra.invalid";
};

// Builds the message. Header texts lose their CR and LF before they reach
// a header; non-ASCII words are encoded by RFC 2047.
Composed compose(const Message& message, const ComposeOptions& options = {});

enum class ParseStatus {
  kDone,
  kTruncated,     // the message ends inside a part: what was read is given
  kTooDeep,       // more than kMaxDepth levels of parts: nothing is given
  kTooManyParts,  // more than kMaxParts parts: nothing is given
  kNotAMessage,   // no header could be read
};

struct Parsed {
  ParseStatus status = ParseStatus::kDone;
  Message message;
  std::vector<std::string> autoHeaders;  // "Name: value" of the headers that mark automatic mail
};

// Reads a message. Never throws on bad input.
Parsed parse(std::string_view bytes);

// The attachment's file name as composing writes it: "FILE%02d." and the
// file type cut to at most eight letters and digits ("BIN" when none is
// left).
std::string attachmentFileName(int number, std::string_view fileType);
// The part of a file type that goes into a file name: its letters and
// digits, at most eight, upper-cased; "BIN" when none.
std::string cleanFileType(std::string_view fileType);

// The origin header's value for the databases, in their order.
std::string originValue(const std::vector<std::string>& databases);
// The databases an origin header's value lists, in its order; blanks
// around a name go, empty names are skipped.
std::vector<std::string> originDatabases(std::string_view value);

// What makes a message automatic mail (an auto-reply or a bounce): the
// header that says so as "Name: value" (Auto-Submitted other than "no",
// X-Autoreply, Precedence bulk, junk or auto_reply), or "From: address"
// for a mailer-daemon sender; empty for mail a person sent. Header names
// are matched without regard to case.
std::string automaticMark(const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string_view senderAddress);

// A text with every CR and LF (and other control character) turned into a
// blank, for a header.
std::string headerSafe(std::string_view text);
// Whether the text is a plain address (local@domain, ASCII, no blanks,
// controls or brackets), one the mail servers can be given as it is.
bool isPlainAddress(std::string_view address);

}  // namespace mailmime
