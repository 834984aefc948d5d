/*
 * Puts the program's three mail interfaces, VIM, Simple MAPI and SMI, on top of mail sources, mail
 * sinks and the desktop's composer. InternetVim and LocalMapi keep one Mailbox per session and
 * translate calls, message ids and failure codes; the Mailbox owns the reading and the sending
 * connection. A walk from the start begins a run: it opens a fresh source and lists the unread
 * mail, and message ids are indexes into that list until the next run. Sending needs no run; its
 * connection is made with the first message and closed by endRun. installInternetMail() ties the
 * implementations to the library names the program asks for.
 */
#include "platform/mailapi/internetmail.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/mailapi/mailsink.h"
#include "platform/mailapi/mailsource.h"
#include "platform/mailapi/mime/attachmentfiles.h"
#include "platform/mailapi/mime/desktopcomposer.h"
#include "platform/mailapi/mime/mailmime.h"
#include "platform/win/winprofile.h"

namespace {

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A file that cannot be opened reads as empty; the caller gets no other sign of it.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary and truncating, so the bytes go out unchanged and a longer earlier file leaves no tail.
bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// The part after the last dot, without the dot: "FILE02.OLE" gives "OLE". A name without a dot
// gives an empty string.
std::string extensionOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// An envelope's subject and sender decoded as the reader decodes whole
// messages.
mailmime::Message decodedEnvelope(const UnreadMail& mail) {
  // The two raw headers become a tiny message with no body; the empty line ends the head, so that
  // parse() takes both as headers.
  std::string head = "From: " + mail.header("From") + "\r\nSubject: " + mail.header("Subject") + "\r\n\r\n";
  return mailmime::parse(head).message;
}

// The sender's name as both libraries hand it over: the display name on
// one line (a line break or other control character in its encoded words,
// with the blanks around it, becomes one blank), or the address when the
// mail gives no name.
std::string senderNameOf(const mailmime::Mailbox& from, const std::string& address) {
  std::string name;
  // A blank is only remembered here and written when a further character follows. That drops
  // blanks at both ends and folds a run of them into one.
  bool blank = false;
  for (char c : from.name) {
    // Without the cast, UTF-8 bytes could be negative, count as control characters and vanish from
    // the name.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == ' ') {
      blank = !name.empty();
      continue;
    }
    if (blank) name += ' ';
    blank = false;
    name += c;
  }
  return name.empty() ? address : name;
}

// The mailbox's connections for one run: its reading side made on the first
// look at unread mail and closed with the next run or the session, its
// sending side made for the first message and closed at the run's end.
class Mailbox {
 public:
  Mailbox(MailAccount incoming, MailAccount outgoing, std::string own, MailWaits waits)
      : incoming_(std::move(incoming)),
        outgoing_(std::move(outgoing)),
        own_(std::move(own)),
        waits_(std::move(waits)) {}
  // A failure of this last close has nobody to go to; callers who want it call closeSource()
  // first.
  ~Mailbox() { closeSource(); }

  const std::string& own() const { return own_; }
  const std::string& login() const { return incoming_.login; }
  // The words of a failure, kept beside the bare number the interfaces return; InternetVim hands
  // them out in statusText().
  std::string lastText;

  // Unread mail from a fresh connection; ids name the messages until the
  // next run.
  MailStatus startRun() {
    // A run is ended by closing the container, which tells what its
    // connection left undone.
    closeSource();
    // The old ids end here. closeSource() has dropped the cached message too, so id 0 of the new
    // run cannot be answered with the old message 0.
    unread_.clear();
    source_ = makeMailSource(incoming_, waits_);
    if (!source_) return MailStatus::fail(MailFailure::kFailed, "no mailbox at " + incoming_.url);
    // The seen list outlives the sources: each new one gets it before it opens, and it is copied
    // back after a mark and at the close.
    source_->setSeen(seen_);
    MailStatus status = source_->open();
    if (status.ok()) status = source_->listUnread(unread_);
    // With no source left, later calls on ids answer "no such message" and do not use a
    // half-opened connection.
    if (!status.ok()) closeSource();
    return status;
  }
  const std::vector<UnreadMail>& unread() const { return unread_; }
  // The pointer is into unread_ and is good only until the next startRun(). Null for an id beyond
  // the list.
  const UnreadMail* at(std::size_t id) const { return id < unread_.size() ? &unread_[id] : nullptr; }

  // The message read whole. The one read last is kept: marking a message
  // read opens it again right after it was filled.
  MailStatus fetch(std::size_t id, std::shared_ptr<const mailmime::Parsed>& parsed, std::string* identity = nullptr) {
    const UnreadMail* mail = at(id);
    if (!mail || !source_) return MailStatus::fail(MailFailure::kNotFound, "no such message");
    // last_ is tested first because lastId_ starts at 0, which is also the id of the first
    // message.
    if (last_ && lastId_ == id) {
      parsed = last_;
      if (identity) *identity = lastIdentity_;
      return {};
    }
    // Dropped before the new fetch, so a failure leaves no message cached under a wrong id.
    last_.reset();
    std::string bytes;
    MailStatus status = source_->fetch(mail->ref, bytes);
    if (!status.ok()) return status;
    // Taken from the raw bytes, which are not kept after parsing; hence it is stored beside the
    // parsed message.
    lastIdentity_ = mailIdentity(mail->messageId, bytes);
    if (identity) *identity = lastIdentity_;
    auto read = std::make_shared<mailmime::Parsed>(mailmime::parse(bytes));
    // Only these three results refuse the message; with any other status, what could be read is
    // handed on.
    if (read->status == mailmime::ParseStatus::kTooDeep || read->status == mailmime::ParseStatus::kTooManyParts ||
        read->status == mailmime::ParseStatus::kNotAMessage) {
      return MailStatus::fail(MailFailure::kFailed, "the message cannot be read");
    }
    // The cache and the caller share the parsed message, so a caller may hold it after the next
    // fetch has replaced last_.
    last_ = read;
    lastId_ = id;
    parsed = std::move(read);
    return status;
  }
  // Success need not mean that the server has agreed: the IMAP source holds marks back and reports
  // a refusal with a later mark, a deletion or the close.
  MailStatus markRead(std::size_t id) {
    const UnreadMail* mail = at(id);
    if (!mail || !source_) return MailStatus::fail(MailFailure::kNotFound, "no such message");
    MailStatus status = source_->markRead(mail->ref);
    // Copied at once, so seen() is current during a run and not only after its close.
    seen_ = source_->seen();
    return status;
  }
  MailStatus remove(std::size_t id) {
    const UnreadMail* mail = at(id);
    if (!mail || !source_) return MailStatus::fail(MailFailure::kNotFound, "no such message");
    // The cached copy goes first, so a later fetch of this id asks the source. The list keeps its
    // entry, and the other ids do not shift.
    if (lastId_ == id) last_.reset();
    return source_->remove(mail->ref);
  }
  // Sorts out the malformed addresses, sends to the rest and joins both outcomes in one result.
  SendResult send(const mailmime::Message& given, const std::vector<std::string>& givenTo) {
    // A malformed address is that recipient's refusal, never the message's.
    SendResult refusals;
    mailmime::Message message = given;
    std::vector<std::string> to;
    // The header's To is rebuilt from the usable addresses, so a malformed one cannot make
    // compose() refuse the message for everybody.
    message.to.clear();
    for (const std::string& address : givenTo) {
      if (isSendableAddress(address)) {
        to.push_back(address);
        message.to.push_back({"", address});
      } else {
        refusals.recipients.push_back(
            {address, RecipientResult::Outcome::kRefusedForGood, "not a valid address: " + address});
      }
    }
    // Nobody is left to send to. refusals.recipients holds at least one entry here, so front() is
    // valid.
    if (to.empty() && !givenTo.empty()) {
      refusals.status = MailStatus::fail(MailFailure::kRecipientRefused, refusals.recipients.front().text);
      return refusals;
    }
    // The status is that of the sending alone: with one usable and one malformed address it can be
    // a success while the recipients list holds the refusal.
    SendResult result = sendChecked(message, to);
    result.recipients.insert(result.recipients.end(), refusals.recipients.begin(), refusals.recipients.end());
    return result;
  }
  // Expects `to` already checked by send().
  SendResult sendChecked(const mailmime::Message& message, const std::vector<std::string>& to) {
    mailmime::ComposeOptions options;
    options.form = mailmime::BodyForm::kPositions;
    // With an outgoing URL the Bcc header is left out, since anyone who receives the message could
    // read it there.
    options.writeBcc = outgoing_.url.empty();
    mailmime::Composed composed = mailmime::compose(message, options);
    SendResult result;
    if (composed.status != mailmime::ComposeStatus::kDone) {
      result.status = MailStatus::fail(MailFailure::kRecipientRefused, "not an address: " + composed.detail);
      return result;
    }
    // Made for the first message and then reused. endRun() closes it but keeps the object, so a
    // later run sends through the same sink.
    if (!sink_) sink_ = makeMailSink(outgoing_, waits_);
    if (!sink_) {
      result.status = MailStatus::fail(MailFailure::kFailed, "no way to send through " + outgoing_.url);
      return result;
    }
    // own_ is given as the sender apart from the message's own From header.
    return sink_->send(own_, to, composed.bytes);
  }
  // The submission connection serves every message of a run and is closed
  // at its end (or with the session).
  void endRun() {
    // Leaves the reading side alone; the source stays open until closeSource() or the next
    // startRun().
    if (sink_) sink_->close();
  }
  // Sends, keeping what became of each recipient.
  SendResult sendKept(const mailmime::Message& message, const std::vector<std::string>& to) {
    // Replaces the outcomes of the message before, so they must be fetched before the next send.
    SendResult result = send(message, to);
    lastRecipients = result.recipients;
    if (lastRecipients.empty() && !result.status.ok()) {
      // Refused before any recipient was asked: nobody has it.
      for (const std::string& address : to)
        lastRecipients.push_back({address, RecipientResult::Outcome::kAccepted, result.status.text});
    }
    return result;
  }
  std::vector<RecipientResult> lastRecipients;
  const std::vector<std::string>& seen() const { return seen_; }
  void setSeen(std::vector<std::string> seen) { seen_ = std::move(seen); }
  // Ends the run. May be called again, or without a run, and is then a success.
  MailStatus closeSource() {
    last_.reset();
    if (!source_) return {};
    // Can fail for something done earlier: the IMAP source reads the answers to its last marks
    // here.
    MailStatus status = source_->close();
    // Taken after the close and before the source is destroyed, so what the close adds to the list
    // is kept.
    seen_ = source_->seen();
    source_.reset();
    return status;
  }

 private:
  MailAccount incoming_, outgoing_;
  std::string own_;
  MailWaits waits_;
  // Null outside a run; fetch, markRead and remove test it before use.
  std::unique_ptr<MailSource> source_;
  std::unique_ptr<MailSink> sink_;
  std::vector<UnreadMail> unread_;
  std::vector<std::string> seen_;
  std::shared_ptr<const mailmime::Parsed> last_;
  std::size_t lastId_ = 0;
  std::string lastIdentity_;
};

// ---- VIM

// VIM statuses the mailbox turns into its codes.
constexpr int kVimOk = 0, kVimFailure = 1, kVimLogin = 3, kVimRecipient = 15, kVimUnsupported = 16;

// Whatever has no code of its own, such as a dropped connection, becomes the general failure; the
// text kept by fail() tells more.
int vimStatus(const MailStatus& status) {
  switch (status.failure) {
    case MailFailure::kNone:
      return kVimOk;
    case MailFailure::kLoginRefused:
      return kVimLogin;
    case MailFailure::kRecipientRefused:
      return kVimRecipient;
    default:
      return kVimFailure;
  }
}

// The id lies in the first four bytes, lowest first: 258 is stored as 2, 1, 0, 0. Byte 7 is used
// as a mark by the enumerations and is not part of the id.
std::uint32_t idOf(const VimRef& ref) {
  return static_cast<std::uint32_t>(ref.bytes[0]) | static_cast<std::uint32_t>(ref.bytes[1]) << 8 |
         static_cast<std::uint32_t>(ref.bytes[2]) << 16 | static_cast<std::uint32_t>(ref.bytes[3]) << 24;
}

// The inverse of idOf(); the bytes after the fourth keep their initial value.
VimRef refOf(std::uint32_t id) {
  VimRef ref;
  for (int i = 0; i < 4; ++i) ref.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
  return ref;
}

// Sessions and messages draw their handles from one counter, so a number never means both. A
// container is its session under the same handle. Messages being read live in open_, those being
// written in outgoing_.
class InternetVim final : public VimLibrary {
 public:
  explicit InternetVim(MailWaits waits) : waits_(std::move(waits)) {}

  int queryCapability(std::int32_t, std::int32_t, std::string& answer) override {
    answer = kInternetMailName;
    return kVimOk;
  }
  int initialize() override { return kVimOk; }
  int terminate() override { return kVimOk; }

  // Makes no connection: a wrong host or password shows in the first enumerateMessages(), not
  // here.
  int openSession(const char* dataPath, const char* login, const char* password, std::int32_t, std::int32_t,
                  VimHandle& session) override {
    InternetMailPath path = parseInternetMailPath(dataPath ? dataPath : "");
    if (path.incoming.empty()) {
      // There is no Mailbox yet to hold the text, so it goes to the library's own field, which
      // statusText() reads for an unknown session.
      lastText_ = "no mailbox URL in the data path";
      return kVimFailure;
    }
    MailAccount in{path.incoming, login ? login : "", password ? password : "", ""};
    // One login serves both reading and sending.
    MailAccount out{path.outgoing, in.login, in.password, ""};
    // The address given in the data path goes first; without one the login serves as the sender's
    // address.
    std::string own = !path.ownAddress.empty() ? path.ownAddress : in.login;
    session = ++next_;
    sessions_[session] = std::make_unique<Mailbox>(in, out, own, waits_);
    return kVimOk;
  }
  // Erasing the Mailbox closes its connection. Unfinished outgoing messages point into it, so send
  // or close them before the session.
  int closeSession(VimHandle session) override {
    sessions_.erase(session);
    return kVimOk;
  }
  int openMessageContainer(VimHandle session, const char*, VimHandle& container) override {
    if (!sessions_.count(session)) return kVimFailure;
    container = session;
    return kVimOk;
  }
  // Ends the run but not the session, which can still send. Marks that the server refused late are
  // reported here.
  int closeMessageContainer(VimHandle container) override {
    Mailbox* box = mailbox(container);
    if (!box) return kVimOk;
    MailStatus status = box->closeSource();
    return status.ok() ? kVimOk : fail(*box, status);
  }

  // Hands out one message a call. With two unread, the first call gives id 0, position 1 and more
  // = true; the second gives id 1, position 2 and more = false.
  int enumerateMessages(VimHandle container, VimRef& position, std::int32_t,
                        const std::vector<VimAttributeRequest>& request, std::int32_t& count, std::int32_t,
                        std::int32_t, std::int32_t, std::vector<VimMessageEntry>& entries, bool& more) override {
    Mailbox* box = mailbox(container);
    if (!box) return kVimFailure;
    // A walk from the start is a new run with a fresh connection.
    if (position == VimRef()) {
      MailStatus status = box->startRun();
      if (!status.ok()) return fail(*box, status);
    }
    std::uint32_t at = idOf(position);
    count = 0;
    if (const UnreadMail* mail = box->at(at)) {
      mailmime::Message envelope = decodedEnvelope(*mail);
      // Subject and sender are filled in whether asked for or not; address, message id and headers
      // only on request.
      VimMessageEntry entry{refOf(at), envelope.subject, senderNameOf(envelope.from, mail->senderAddress), {}, {}, {}};
      for (const VimAttributeRequest& asked : request) {
        if (asked.attribute == kVimAttributeFromAddress) entry.senderAddress = mail->senderAddress;
        if (asked.attribute == kVimAttributeMessageId) entry.messageId = mail->messageId;
        if (asked.attribute == kVimAttributeHeaders) entry.headers = mail->headers;
      }
      entries.push_back(std::move(entry));
      count = 1;
      ++at;
    }
    // In an empty mailbox `at` stays 0. Without the mark in byte 7 the position would look like
    // the start, and the next call would open another connection.
    position = refOf(at);
    position.bytes[7] = 1;  // a position inside a walk is never the start
    more = at < box->unread().size();
    return kVimOk;
  }

  // Fetches the whole message but does not mark it read; that is markMessageAsRead().
  int openMessage(VimHandle container, const VimRef& reference, const char*, VimHandle& message) override {
    Mailbox* box = mailbox(container);
    if (!box) return kVimFailure;
    Open open;
    open.box = box;
    open.id = idOf(reference);
    MailStatus status = box->fetch(open.id, open.parsed, &open.identity);
    if (!status.ok()) return fail(*box, status);
    // Needs the parsed message, and fills the text and names that the item calls rely on.
    markPlaces(open);
    message = ++next_;
    open_[message] = std::move(open);
    return kVimOk;
  }
  // Gives the sender whatever attribute is asked for, from the whole message and not from the
  // listed envelope.
  int getMessageHeader(VimHandle message, std::int32_t, const VimAttributeRequest&, VimAddress& sender) override {
    auto it = open_.find(message);
    if (it == open_.end()) return kVimFailure;
    sender.address = it->second.parsed->message.from.address;
    sender.name = senderNameOf(it->second.parsed->message.from, sender.address);
    return kVimOk;
  }
  int enumerateMessageItems(VimHandle message, VimRef& position, std::int32_t, std::int32_t& count, VimItemInfo& item,
                            std::int32_t, std::int32_t itemClass, bool& more) override {
    auto it = open_.find(message);
    if (it == open_.end()) return kVimFailure;
    const Open& open = it->second;
    std::uint32_t at = idOf(position);
    // Class 62 is the text, a single item; class 6 is the attachments; other classes have no
    // items.
    std::size_t total = itemClass == 62 ? 1 : itemClass == 6 ? open.parsed->message.attachments.size() : 0;
    count = at < total ? 1 : 0;
    if (count) {
      item.itemClass = itemClass;
      item.reference = refOf(at);
      // getMessageItem() gets only the reference, so the class travels in byte 7 to tell the text
      // from attachment 0.
      item.reference.bytes[7] = static_cast<std::uint8_t>(itemClass);
      if (itemClass == 62) {
        item.name = "Message Text";
        item.size = static_cast<std::uint32_t>(open.text.size());
      } else {
        // names has one entry per attachment in the same order, so `at`, checked against total
        // above, is valid for both.
        item.name = open.names[at];
        item.size = static_cast<std::uint32_t>(open.parsed->message.attachments[at].bytes.size());
      }
    }
    position = refOf(at + 1);
    more = at + 1 < total;
    return kVimOk;
  }
  // The text comes back in the buffer itself; an attachment is written to the file the caller
  // named in it.
  int getMessageItem(VimHandle message, const VimRef& item, const char*, std::int32_t, VimBuffer& buffer) override {
    auto it = open_.find(message);
    if (it == open_.end()) return kVimFailure;
    const Open& open = it->second;
    std::uint32_t at = idOf(item);
    if (item.bytes[7] == 62) {
      buffer.data = open.text;
      return kVimOk;
    }
    if (at >= open.parsed->message.attachments.size()) return kVimFailure;
    return writeFile(buffer.fileName, open.parsed->message.attachments[at].bytes) ? kVimOk : kVimFailure;
  }
  int closeMessage(VimHandle message) override {
    // A handle is in at most one of the two maps, and erasing an absent one does nothing, so a
    // message already sent can be closed as well.
    open_.erase(message);
    outgoing_.erase(message);
    return kVimOk;
  }
  int markMessageAsRead(VimHandle container, const VimRef& reference) override {
    Mailbox* box = mailbox(container);
    if (!box) return kVimFailure;
    MailStatus status = box->markRead(idOf(reference));
    return status.ok() ? kVimOk : fail(*box, status);
  }
  int removeMessage(VimHandle container, const VimRef& reference) override {
    Mailbox* box = mailbox(container);
    if (!box) return kVimFailure;
    MailStatus status = box->remove(idOf(reference));
    return status.ok() ? kVimOk : fail(*box, status);
  }

  // The address book knows addresses only.
  int openAddressBook(VimHandle, const char*, VimHandle&) override { return kVimUnsupported; }
  int closeAddressBook(VimHandle) override { return kVimOk; }
  int getABEntryAttributes(VimHandle, VimRef&, const std::string&, std::int32_t, const VimAttributeRequest&,
                           std::string&) override {
    return kVimUnsupported;
  }

  int createMessage(VimHandle session, const char*, VimHandle& message) override {
    if (!sessions_.count(session)) return kVimFailure;
    message = ++next_;
    // A plain pointer into the session's Mailbox, valid as long as the session is open.
    outgoing_[message].box = sessions_[session].get();
    return kVimOk;
  }
  int setMessageRecipient(VimHandle message, std::int32_t, const VimAddress& recipient) override {
    auto it = outgoing_.find(message);
    if (it == outgoing_.end()) return kVimFailure;
    // The address arrives in the name field; it is not checked here but in Mailbox::send(), which
    // refuses a malformed one on its own.
    it->second.to.push_back(recipient.name);
    return kVimOk;
  }
  int setMessageHeader(VimHandle message, std::int32_t attribute, std::int16_t, const std::string& value) override {
    auto it = outgoing_.find(message);
    if (it == outgoing_.end()) return kVimFailure;
    // The sender's name and the origin have their own attributes; a value under any other
    // attribute becomes the subject.
    if (attribute == kVimAttributeFromName) it->second.message.from.name = value;
    else if (attribute == kVimAttributeOrigin) it->second.message.origin = value;
    else it->second.message.subject = value;
    return kVimOk;
  }
  int setMessageItem(VimHandle message, std::int32_t itemClass, const char*, std::int32_t, const char* name,
                     const VimBuffer& buffer) override {
    auto it = outgoing_.find(message);
    if (it == outgoing_.end()) return kVimFailure;
    mailmime::Message& out = it->second.message;
    if (itemClass == 62) {
      out.text = buffer.data;
      return kVimOk;
    }
    mailmime::Attachment attachment;
    attachment.name = name ? name : "";
    attachment.fileType = extensionOf(attachment.name);
    // Read now and not at sending, so the caller may delete the file after this call.
    attachment.bytes = readFile(buffer.fileName);
    // The text's marker names an object's class: "[FILE02.OLE(Konferra.Package)]".
    std::string marker = "[" + attachment.name + "(";
    // The marker is looked up in the text set so far, so the text item must be set before its
    // attachments. In the example above, the class becomes "Konferra.Package".
    std::size_t at = out.text.find(marker);
    if (at != std::string::npos) {
      std::size_t end = out.text.find(")]", at);
      if (end != std::string::npos) {
        attachment.progId = out.text.substr(at + marker.size(), end - at - marker.size());
        attachment.embedded = true;
      }
    }
    out.attachments.push_back(std::move(attachment));
    return kVimOk;
  }
  int sendMessage(VimHandle message, std::int32_t, std::int32_t) override {
    auto it = outgoing_.find(message);
    if (it == outgoing_.end()) return kVimFailure;
    // Moved out and erased before sending, so the handle is spent even when the send fails;
    // another try needs a new message.
    Outgoing out = std::move(it->second);
    outgoing_.erase(it);
    // Answers go to the mailbox, whoever wrote the comment.
    out.message.from.address = out.box->own();
    out.message.replyTo = {{"", out.box->own()}};
    out.message.suppressAutoResponses = true;
    // The recipients go both into the message and, separately, to sendKept(), which answers for
    // each of them.
    for (const std::string& to : out.to) out.message.to.push_back({"", to});
    // The text holds its markers: the attachments follow it.
    for (mailmime::Attachment& a : out.message.attachments) a.position = out.message.text.size();
    SendResult sent = out.box->sendKept(out.message, out.to);
    return sent.status.ok() ? kVimOk : fail(*out.box, sent.status);
  }

  int messageIdentity(VimHandle message, std::string& identity) override {
    auto it = open_.find(message);
    if (it == open_.end()) return kVimFailure;
    identity = it->second.identity;
    return kVimOk;
  }
  int recipientResults(VimHandle session, std::vector<RecipientResult>& results) override {
    Mailbox* box = mailbox(session);
    if (!box) return kVimFailure;
    results = box->lastRecipients;
    return kVimOk;
  }
  // For the sending connection only; the reading one ends with closeMessageContainer().
  int endRun(VimHandle session) override {
    Mailbox* box = mailbox(session);
    if (!box) return kVimFailure;
    box->endRun();
    return kVimOk;
  }
  // Call it while no container is being read: a source takes the list when its run starts, and a
  // source still open overwrites it with its own on the next mark or close.
  int setSeenList(VimHandle session, const std::vector<std::string>& seen) override {
    Mailbox* box = mailbox(session);
    if (!box) return kVimFailure;
    box->setSeen(seen);
    return kVimOk;
  }
  // Current after each mark and after the container is closed.
  int seenList(VimHandle session, std::vector<std::string>& seen) override {
    Mailbox* box = mailbox(session);
    if (!box) return kVimFailure;
    seen = box->seen();
    return kVimOk;
  }

  bool hasStatusText() const override { return true; }
  int statusText(VimHandle session, int, std::int32_t, std::string& first, std::int32_t, std::string&) override {
    // A handle that is no session's, such as after a failed openSession(), gets the library's own
    // last text.
    Mailbox* box = mailbox(session);
    first = box ? box->lastText : lastText_;
    return kVimOk;
  }

 private:
  struct Open {
    Mailbox* box = nullptr;
    std::size_t id = 0;
    // Shared with the Mailbox's cache, so several messages can be open while the cache holds only
    // the last.
    std::shared_ptr<const mailmime::Parsed> parsed;
    std::string identity;
    std::string text;  // with a marker at each attachment's place
    // In the order of the attachments; one without a name has a made-up name here.
    std::vector<std::string> names;
  };
  struct Outgoing {
    Mailbox* box = nullptr;
    mailmime::Message message;
    std::vector<std::string> to;
  };

  Mailbox* mailbox(VimHandle handle) {
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second.get();
  }
  int fail(Mailbox& box, const MailStatus& status) {
    box.lastText = status.text;
    return vimStatus(status);
  }
  // Mail from outside has no markers: each attachment's marker goes where
  // the message puts the attachment, so that the mailbox places it there.
  // Mail of ours names its attachments in the text already.
  static void markPlaces(Open& open) {
    const mailmime::Message& m = open.parsed->message;
    std::size_t from = 0;
    for (std::size_t i = 0; i < m.attachments.size(); ++i) {
      const mailmime::Attachment& a = m.attachments[i];
      std::string name = a.name.empty() ? mailmime::attachmentFileName(static_cast<int>(i + 1), a.fileType) : a.name;
      open.names.push_back(name);
      // Searched without the closing bracket, so that a marker with a class name after the file
      // name counts too.
      if (m.text.find("[" + name) != std::string::npos) continue;
      // Never before `from`, so no text is copied twice. In "ab" with X at 1 and Y at 0, Y moves
      // up to 1 and the text becomes "a[X][Y]b".
      std::size_t position = std::min(std::max(a.position, from), m.text.size());
      open.text += m.text.substr(from, position - from) + "[" + name + "]";
      from = position;
    }
    open.text += m.text.substr(std::min(from, m.text.size()));
  }

  MailWaits waits_;
  VimHandle next_ = 0;
  std::string lastText_;
  std::map<VimHandle, std::unique_ptr<Mailbox>> sessions_;
  std::map<VimHandle, Open> open_;
  std::map<VimHandle, Outgoing> outgoing_;
};

// ---- Simple MAPI

constexpr int kMapiOk = 0, kMapiFailure = 2, kMapiLogin = 3, kMapiNoMessages = 16, kMapiUnknownRecipient = 14;

// The note of a message with one placeholder character at each
// attachment's place: where the text names it ("[FILE01.BMP]", as mail of
// ours does), else where the message puts it. The places, in the order of
// the attachments.
std::vector<std::size_t> notePlaces(const mailmime::Message& m, std::string& note) {
  // The marker covers the text from `at` up to but not including `end`.
  struct Place {
    std::size_t at, end, attachment;
  };
  std::vector<Place> marked;
  std::vector<bool> isMarked(m.attachments.size(), false);
  for (std::size_t i = 0; i < m.attachments.size(); ++i) {
    const std::string& name = m.attachments[i].name;
    if (name.empty()) continue;
    std::size_t at = m.text.find("[" + name);
    std::size_t end = at == std::string::npos ? at : m.text.find(']', at);
    // A marker without its closing bracket is left as text, and the attachment goes by its
    // position.
    if (end == std::string::npos) continue;
    marked.push_back({at, end + 1, i});
    isMarked[i] = true;
  }
  // Attachments may be named in the text in another order than they are listed, while the copying
  // below only moves forward.
  std::sort(marked.begin(), marked.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
  // For "ab[X]cd" with X marked and Y placed at 6, the note becomes "ab c d": X's blank is at 2
  // and Y's at 4.
  std::vector<std::size_t> places(m.attachments.size(), 0);
  // Unmarked attachments at their positions in the text as it stands,
  // marked ones at their markers; each leaves one character.
  std::vector<std::pair<std::size_t, std::size_t>> cuts;  // text offset, attachment
  for (std::size_t i = 0; i < m.attachments.size(); ++i) {
    if (!isMarked[i]) cuts.push_back({std::min(m.attachments[i].position, m.text.size()), i});
  }
  std::size_t from = 0;
  std::size_t next = 0;
  // Places the unmarked attachments up to a text offset. One whose position is already passed, as
  // inside a marker just replaced, gets its blank at the current spot.
  auto emitCutsUpTo = [&](std::size_t upTo) {
    for (; next < cuts.size() && cuts[next].first <= upTo; ++next) {
      note += m.text.substr(from, std::max(cuts[next].first, from) - from);
      from = std::max(cuts[next].first, from);
      // Taken before the blank is added, so it is the blank's own index in the note.
      places[cuts[next].second] = note.size();
      note += " ";
    }
  };
  for (const Place& p : marked) {
    if (p.at < from) continue;
    emitCutsUpTo(p.at);
    note += m.text.substr(from, p.at - from);
    places[p.attachment] = note.size();
    note += " ";
    from = p.end;
  }
  emitCutsUpTo(m.text.size());
  note += m.text.substr(std::min(from, m.text.size()));
  return places;
}

// A connection never made and one lost on the way share a code; failures without a case become the
// general one.
int mapiStatus(const MailStatus& status) {
  switch (status.failure) {
    case MailFailure::kNone:
      return kMapiOk;
    case MailFailure::kLoginRefused:
      return kMapiLogin;
    case MailFailure::kNoConnection:
    case MailFailure::kDropped:
      return 23;
    case MailFailure::kRecipientRefused:
      return kMapiUnknownRecipient;
    case MailFailure::kTooManyRecipients:
      return 10;
    case MailFailure::kMessageTooBig:
      return 18;
    case MailFailure::kStopped:
      return 1;
    default:
      return kMapiFailure;
  }
}

// The Maildir entry of the MAIL section goes first, then the Maildir directory under HOME.
std::string defaultMaildir() {
  std::string set = GetProfileString("MAIL", "Maildir", "");
  if (!set.empty()) return set;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/Maildir";
}

// Reads a local maildir and sends through the configured server. A message id is the index in the
// run's unread list, written as a decimal string.
class LocalMapi final : public SimpleMapi {
 public:
  explicit LocalMapi(MailWaits waits) : waits_(std::move(waits)) {}

  // Checks nothing and opens nothing; a missing maildir shows in the first findNext(). The profile
  // name serves as the login and as the sender's address.
  int logon(std::uintptr_t, const std::string& profile, const std::string& password, std::uint32_t, std::uint32_t,
            LHANDLE& session) override {
    MailAccount in{"maildir:" + defaultMaildir(), profile, password, ""};
    MailAccount out{GetProfileString("MAIL", "SMTPServer", ""), profile, password, ""};
    session = ++next_;
    sessions_[session] = std::make_unique<Mailbox>(in, out, profile, waits_);
    return kMapiOk;
  }
  int logoff(LHANDLE session, std::uintptr_t, std::uint32_t, std::uint32_t) override {
    sessions_.erase(session);
    return kMapiOk;
  }
  // An empty seed starts a new run and makes earlier ids void. With two unread the seeds "", "0"
  // and "1" give "0", "1" and no more messages.
  int findNext(LHANDLE session, std::uintptr_t, const std::string&, const std::string& seed, std::uint32_t,
               std::uint32_t, std::string& id) override {
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    std::size_t next = 0;
    if (seed.empty()) {
      MailStatus status = box->startRun();
      if (!status.ok()) return mapiStatus(status);
    } else {
      next = static_cast<std::size_t>(std::strtoul(seed.c_str(), nullptr, 10)) + 1;
    }
    if (next >= box->unread().size()) return kMapiNoMessages;
    id = std::to_string(next);
    return kMapiOk;
  }
  int readMail(LHANDLE session, std::uintptr_t, const std::string& id, std::uint32_t flags, std::uint32_t,
               std::unique_ptr<MapiMessage>& message) override {
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    std::size_t at = static_cast<std::size_t>(std::strtoul(id.c_str(), nullptr, 10));
    const UnreadMail* mail = box->at(at);
    if (!mail) return 17;  // an invalid message
    // The envelope comes from the listing, so a call for the envelope only does not fetch the
    // message.
    message = std::make_unique<MapiMessage>();
    mailmime::Message envelope = decodedEnvelope(*mail);
    message->originator.name = senderNameOf(envelope.from, mail->senderAddress);
    message->originator.address = mail->senderAddress;
    message->subject = envelope.subject;
    message->messageId = mail->messageId;
    message->headers = mail->headers;
    constexpr std::uint32_t kEnvelopeOnly = 0x40, kPeek = 0x80;
    if (!(flags & kEnvelopeOnly)) {
      std::shared_ptr<const mailmime::Parsed> parsed;
      MailStatus status = box->fetch(at, parsed, &message->identity);
      if (!status.ok()) return mapiStatus(status);
      const mailmime::Message& m = parsed->message;
      // The name from the whole message replaces the listed one; the address stays the listed one.
      message->originator.name = senderNameOf(m.from, mail->senderAddress);
      // Made for the first message read and kept, as the caller is handed paths and opens the
      // files later.
      if (!files_) files_ = mailmime::AttachmentFiles::make();
      std::string text;
      std::vector<std::size_t> places = notePlaces(m, text);
      for (std::size_t i = 0; i < m.attachments.size(); ++i) {
        const mailmime::Attachment& a = m.attachments[i];
        MapiFileDesc file;
        file.flags = a.embedded ? MAPI_OLE : 0u;
        file.fileName = a.name;
        // The number runs on over all messages and sessions, so a file of an earlier message is
        // not given the same number. Without a place for files the path is empty.
        file.pathName = files_ ? files_->write(++written_, a.fileType, a.bytes) : std::string();
        file.position = static_cast<std::int32_t>(places[i]);
        message->files.push_back(file);
      }
      message->noteText = text;
    }
    // Last, so a message that could not be fetched stays unread. An envelope-only read marks it as
    // well unless kPeek is set.
    if (!(flags & kPeek)) {
      MailStatus status = box->markRead(at);
      if (!status.ok()) return mapiStatus(status);
    }
    return kMapiOk;
  }
  int deleteMail(LHANDLE session, std::uintptr_t, const std::string& id, std::uint32_t, std::uint32_t) override {
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    return mapiStatus(box->remove(static_cast<std::size_t>(std::strtoul(id.c_str(), nullptr, 10))));
  }
  // Nothing to free: messages are handed over as unique_ptr and belong to the caller.
  int freeBuffer(const void*) override { return kMapiOk; }
  int resolveName(LHANDLE, std::uintptr_t, const std::string& name, std::uint32_t, std::uint32_t,
                  std::unique_ptr<MapiRecipDesc>& recipient) override {
    // There is no address book: a plain address stands for itself, and any other name is unknown.
    if (!mailmime::isPlainAddress(name)) return kMapiUnknownRecipient;
    recipient = std::make_unique<MapiRecipDesc>();
    recipient->name = name;
    recipient->address = name;
    return kMapiOk;
  }
  int sendMail(LHANDLE session, std::uintptr_t, const MapiMessage& message, std::uint32_t flags,
               std::uint32_t) override {
    // The note holds a placeholder character at each attachment's place.
    std::string text;
    std::size_t from = 0;
    std::vector<mailmime::Attachment> attachments;
    for (const MapiFileDesc& file : message.files) {
      // Clamped into the note, so a negative position means its start and one too large its end.
      std::size_t position = std::min(static_cast<std::size_t>(std::max(file.position, 0)), message.noteText.size());
      // Copies the text before the placeholder and steps over it: "ab c" with a file at 2 becomes
      // "abc", the attachment at 2. A file at a place already passed copies nothing and lands at
      // the end of the text so far.
      if (position >= from) {
        text += message.noteText.substr(from, position - from);
        from = std::min(position + 1, message.noteText.size());
      }
      mailmime::Attachment a;
      a.name = file.fileName;
      a.fileType = extensionOf(file.pathName);
      a.embedded = (file.flags & MAPI_OLE) != 0;
      // For an embedded object the file name field carries its class.
      if (a.embedded) a.progId = file.fileName;
      a.bytes = readFile(file.pathName);
      a.position = text.size();
      attachments.push_back(std::move(a));
    }
    text += message.noteText.substr(std::min(from, message.noteText.size()));
    constexpr std::uint32_t kDialog = 0x8;
    // Comes before the session is looked up, so composing by hand works without a logon.
    if (flags & kDialog) return composeByHand(message, text);
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    mailmime::Message out;
    // Answers go to the mailbox, whoever wrote the comment.
    out.from = {message.originator.name, box->own()};
    out.replyTo = {{"", box->own()}};
    out.suppressAutoResponses = true;
    // Of the caller's headers only the origin is carried over; the others are dropped.
    for (const auto& [name, value] : message.headers) {
      if (name == mailmime::kOriginHeader) out.origin = value;
    }
    out.subject = message.subject;
    out.text = text;
    out.attachments = std::move(attachments);
    std::vector<std::string> to;
    for (const MapiRecipDesc& r : message.recipients) {
      // A recipient that was never resolved has no address, so its name is tried as one.
      to.push_back(r.address.empty() ? r.name : r.address);
      out.to.push_back({"", to.back()});
    }
    SendResult sent = box->sendKept(out, to);
    box->lastText = sent.status.text;
    return mapiStatus(sent.status);
  }
  int recipientResults(LHANDLE session, std::vector<RecipientResult>& results) override {
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    results = box->lastRecipients;
    return kMapiOk;
  }
  int endRun(LHANDLE session) override {
    Mailbox* box = mailbox(session);
    if (!box) return kMapiFailure;
    box->endRun();
    return kMapiOk;
  }

 private:
  // The desktop's composer with the message; 2 when there is none.
  static int composeByHand(const MapiMessage& message, const std::string& text) {
    mailmime::ComposerMessage by;
    by.subject = message.subject;
    by.body = text;
    // Without a place for the files the composer still opens, just without attachments.
    std::unique_ptr<mailmime::AttachmentFiles> files = mailmime::AttachmentFiles::make();
    int n = 0;
    for (const MapiFileDesc& file : message.files) {
      if (files) by.attachments.push_back(files->write(++n, extensionOf(file.pathName), readFile(file.pathName)));
    }
    // The files' owner goes along to the composer call, so they are not tied to the end of this
    // function.
    return mailmime::openComposer(by, std::move(files)) == mailmime::ComposerResult::kHanded ? kMapiOk : kMapiFailure;
  }
  Mailbox* mailbox(LHANDLE session) {
    auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : it->second.get();
  }

  MailWaits waits_;
  LHANDLE next_ = 0;
  std::map<LHANDLE, std::unique_ptr<Mailbox>> sessions_;
  // Shared by all sessions, as is the counter below.
  std::unique_ptr<mailmime::AttachmentFiles> files_;
  int written_ = 0;
};

// ---- SMI: the desktop's composer

class DesktopSmi final : public SmiLibrary {
 public:
  int sendMail(std::int32_t, std::int32_t, std::int32_t, const std::vector<SmiAttachment>& attachments,
               const std::string& subject, const std::string& text, std::int32_t, std::int32_t, std::int32_t) override {
    mailmime::ComposerMessage by;
    by.subject = subject;
    by.body = text;
    std::unique_ptr<mailmime::AttachmentFiles> files = mailmime::AttachmentFiles::make();
    int n = 0;
    for (const SmiAttachment& a : attachments) {
      // The extension comes from the attachment's name, the bytes from its path, which may be
      // called something else.
      if (files) by.attachments.push_back(files->write(++n, extensionOf(a.name), readFile(a.path)));
    }
    switch (mailmime::openComposer(by, std::move(files))) {
      case mailmime::ComposerResult::kHanded:
        return 0;
      case mailmime::ComposerResult::kMissing:
        return 2;
      default:
        return 2;
    }
  }
};

// Without a PATH the two usual directories are searched. Empty entries, which a shell takes as the
// current directory, are skipped.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

// Splits at white space and takes the words in whatever order they come. The first mailbox URL
// counts, while for the outgoing server and the own address the last one does; words of another
// form are ignored.
InternetMailPath parseInternetMailPath(std::string_view dataPath) {
  InternetMailPath path;
  std::stringstream words{std::string(dataPath)};
  for (std::string word; words >> word;) {
    if (startsWith(word, "mailto:")) {
      path.ownAddress = word.substr(7);
    } else if (startsWith(word, "smtp://") || startsWith(word, "smtps://")) {
      path.outgoing = word;
    } else if (path.incoming.empty() &&
               (startsWith(word, "imap://") || startsWith(word, "imaps://") || startsWith(word, "pop3://") ||
                startsWith(word, "pop3s://") || startsWith(word, "maildir:"))) {
      path.incoming = word;
    }
  }
  return path;
}

std::shared_ptr<VimLibrary> makeInternetVim(MailWaits waits) { return std::make_shared<InternetVim>(std::move(waits)); }
std::shared_ptr<SimpleMapi> makeLocalMapi(MailWaits waits) { return std::make_shared<LocalMapi>(std::move(waits)); }
// Null without the desktop's mail program, so the caller learns at lookup that there is no SMI
// library and not at the first send.
std::shared_ptr<SmiLibrary> makeDesktopSmi() { return onPath("xdg-email") ? std::make_shared<DesktopSmi>() : nullptr; }

// Must run before the program looks for its mail libraries. The names are compared exactly, letter
// case included, and any other name gives null. Each lookup that matches makes a new library
// object with its own sessions.
void installInternetMail() {
  vimLibraryFinder() = [](std::string_view name) { return name == "VIM.DLL" ? makeInternetVim() : nullptr; };
  mapiLibraryFinder() = [](std::string_view name) { return name == "MAPI.DLL" ? makeLocalMapi() : nullptr; };
  smiLibraryFinder() = [](std::string_view name) { return name == "SMI.DLL" ? makeDesktopSmi() : nullptr; };
}
