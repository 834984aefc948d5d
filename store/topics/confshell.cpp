// The conference request proxy.
#include "store/topics/confshell.h"

#include "foundation/pictures/tbitmap.h"
#include "foundation/database/tdbstream.h"
#include "foundation/tinteger.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/kernel/vnotifier.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/records/cmemberdata.h"

// Turns adding a comment into a message exchange. addAppend wraps the comment in a message, and
// request stamps the channel on it, sends it and lets the notifier run until receive, through
// receiveReply, has filled pendingReply_. That field is the only link between the waiting call and
// the arriving reply. Storage queries return null or an empty list without sending anything.
ConfShell::ConfShell() = default;

ConfShell::ConfShell(ConfManager* manager, const CHandle& handle, std::uint16_t channel)
    : Conference(manager, handle, VString()),
      keyString_(std::string(1, static_cast<char>(channel))),
      channel_(channel) {}

// Leaves the channel at 0 and sets neither key string nor binding; only identity and list values
// come across.
ConfShell::ConfShell(Conference& other) {
  const CHandle& h = other.handle();
  handle_ = CHandle(h.itemNumber, h.first, h.second, h.third);
  status = other.status;
  unreadCount = other.unreadCount;
  order = other.order;
  kind = other.priority();
}

ConfShell::~ConfShell() = default;

std::int32_t ConfShell::addAppend(std::unique_ptr<CAppend> comment) {
  TMessage message;
  message.kind = TMessage::kAddComment;
  message.payload = comment.release();
  std::unique_ptr<TMessage> reply = request(message);
  delete message.payload;
  return reply ? reply->result : 0;
}

std::unique_ptr<TMessage> ConfShell::request(TMessage& message) {
  // A reply that came after an earlier request gave up is still stored here; without the reset it
  // would pass for the answer to this one.
  pendingReply_.reset();
  message.channel = channel_;
  sendMessage(std::make_unique<VString>(keyString_), message);
  // A reply delivered during sendMessage itself means no pass is run.
  for (int pass = 0; !pendingReply_ && pass < kReplyPasses; ++pass) VNotifier::instance().yield();
  return std::move(pendingReply_);
}

std::int16_t ConfShell::receiveReply(std::unique_ptr<VObject>, TMessage& message) {
  if (message.kind != TMessage::kReply) return 0;
  // Stores a copy, so the reply outlives the caller's message; a second reply before pickup
  // replaces the first.
  pendingReply_ = std::make_unique<TMessage>(message);
  return 1;
}

void ConfShell::receive(TMessage& message) { receiveReply(nullptr, message); }

std::unique_ptr<CMemberData> ConfShell::getMember(const TUser&) { return nullptr; }
std::unique_ptr<VOrdCollect> ConfShell::listMembers() { return std::make_unique<VOrdCollect>(); }
std::unique_ptr<VOrdCollect> ConfShell::getMemberUsers() { return nullptr; }
std::unique_ptr<CInfo> ConfShell::getInfo() { return nullptr; }
std::unique_ptr<TBitMap> ConfShell::getPicture() { return nullptr; }
std::unique_ptr<VOrdCollect> ConfShell::getAppends(std::int32_t, std::int32_t) { return nullptr; }
std::unique_ptr<TDBStream> ConfShell::openObjectStream(const TSHandle*) { return nullptr; }
std::unique_ptr<TSortedIntegerArray> ConfShell::search(const TString&) { return nullptr; }

std::unique_ptr<Conference> ConfShell::clone() {
  auto copy = std::make_unique<ConfShell>();
  copy->copyFrom(this);
  // Carries over the binding held in the TMessageable base, which is assigned separately from
  // copyFrom.
  static_cast<TMessageable&>(*copy) = *this;
  copy->keyString_ = keyString_;
  copy->channel_ = channel_;
  if (pendingReply_) copy->pendingReply_ = std::make_unique<TMessage>(*pendingReply_);
  return copy;
}

void ConfShell::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(1);
  archive.putObject(&handle_, true);
  // Goes out signed: status 65535 is written as -1, and getFrom's cast turns it back into 65535.
  archive.putLong(static_cast<std::int16_t>(status));
  archive.putLong(unreadCount);
  archive.putLong(kind);
  archive.putLong(order);
}

void ConfShell::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&handle_)) handle_ = CHandle();
  status = static_cast<std::uint16_t>(archive.getLong());
  unreadCount = static_cast<std::int16_t>(archive.getLong());
  kind = static_cast<std::int16_t>(archive.getLong());
  // A version 0 record ends before this value, so order keeps what it had.
  if (version >= 1) order = static_cast<std::int16_t>(archive.getLong());
}

V_REGISTER(ConfShell, "ConfShell", vCreate<ConfShell>, &Conference::classRecord());
