// ConfShell: a conference that does no storage work of its own. It sends
// adding a comment as a request message to the object its message part is
// bound to and waits for the reply; every other operation gives a fixed
// answer.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tmessage.h"
#include "store/topics/conference.h"

class ConfShell : public Conference {
  V_CLASS(ConfShell);

  // Passes of the message loop a request waits for its reply.
  static constexpr int kReplyPasses = 64536;

  ConfShell();
  // A proxy on `channel` whose requests go to the handler.
  ConfShell(ConfManager* manager, const CHandle& handle, std::uint16_t senderTag, std::uint16_t channel,
            Handler handler)
      : ConfShell(manager, handle, channel) {
    bind(std::move(handler), senderTag);
  }
  // The identity and the frame's values of another conference; its kind
  // is asked of it (which may read its information).
  explicit ConfShell(Conference& other);
  ~ConfShell() override;

  // Sends the comment as a request (kind 5) and answers the reply's result,
  // 0 when none came. The receiver takes the comment by setting the
  // message's payload to null; one left there is deleted after the send.
  std::int32_t addAppend(std::unique_ptr<CAppend> comment) override;
  // The reply entry: a reply (kind 13) ends the wait, anything else is
  // ignored.
  std::int16_t receiveReply(std::unique_ptr<VObject> key, TMessage& message);
  void receive(TMessage& message) override;
  const TMessage* pendingReply() const { return pendingReply_.get(); }
  std::uint16_t channel() const { return channel_; }
  const VString& keyString() const { return keyString_; }

  int removeMember(const THandle&) override { return -1; }
  bool canAccess(const TUser&) override { return false; }
  int putMember(std::unique_ptr<CMemberData>) override { return -1; }
  std::unique_ptr<CMemberData> getMember(const TUser&) override;
  bool isMember(const TUser&) override { return false; }
  int addMember(const TUser&) override { return -1; }
  std::unique_ptr<VOrdCollect> listMembers() override;
  std::unique_ptr<VOrdCollect> getMemberUsers() override;
  std::unique_ptr<CInfo> getInfo() override;
  int putInfo(std::unique_ptr<CInfo>) override { return -1; }
  std::uint32_t lastChangeTime() override { return 0; }
  std::uint32_t lastAppendChangeTime() override { return 0; }
  std::uint32_t lastAppendTime() override { return 0; }
  std::uint32_t lastInfoChangeTime() override { return 0; }
  std::unique_ptr<TBitMap> getPicture() override;
  int putPicture(std::unique_ptr<TBitMap>) override { return -1; }
  int removeStore() override { return -1; }
  std::int32_t countAppendsSince(std::uint32_t) override { return 0; }
  std::int32_t lastAppendNumber() override { return 0; }
  std::int32_t firstAppendNumber() override { return -1; }
  int deleteExpiredAppends(std::uint32_t) override { return -1; }
  int replaceAppend(std::unique_ptr<CAppend>) override { return 0; }
  int deleteAppends(std::int32_t, std::int32_t) override { return -1; }
  std::unique_ptr<VOrdCollect> getAppends(std::int32_t, std::int32_t) override;
  // Every field, the binding and a copy of the pending reply included.
  std::unique_ptr<Conference> clone() override;
  std::unique_ptr<TDBStream> openObjectStream(const TSHandle*) override;
  std::unique_ptr<TSortedIntegerArray> search(const TString&) override;
  std::int32_t searchFirst(const TString&) override { return -1; }
  int reindex(ConfProgress) override { return -1; }
  int clearIndex() override { return -1; }
  void indexAppend(std::int32_t, ConfProgress) override {}
  void indexAppends(const std::vector<std::int32_t>&, ConfProgress) override {}

  // Version 1, handle, status, unreadCount, kind, order; name, key string,
  // channel and binding are not kept.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  ConfShell(ConfManager* manager, const CHandle& handle, std::uint16_t channel);
  // Sends the request and handles pending messages until the reply came or
  // the passes ran out; the reply, or null.
  std::unique_ptr<TMessage> request(TMessage& message);

  VString keyString_;  // the channel number as one character
  std::unique_ptr<TMessage> pendingReply_;
  std::uint16_t channel_ = 0;
};
