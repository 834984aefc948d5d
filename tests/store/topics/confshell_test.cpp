// Verifies the conference request proxy: a comment sent as a request whose
// reply ends the wait (at once or from the message loop), a proxy bound to
// nothing that waits out its passes, who frees the comment, the fixed
// answers of every other operation, its stored form and its copies.
#include "store/topics/confshell.h"

#include <gtest/gtest.h>

#include "foundation/database/tdbstream.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vnotifier.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/records/cmemberdata.h"
#include "store/directory/tuser.h"
#include "tests/store/support/recordimages.h"

namespace {

// Plays both ends of a conference request inside one process. A test hands a ConfShell a comment;
// the proxy calls Receiver::serve through the function it was built with, and the Receiver answers
// by calling the proxy's receive, either inside that call or later from a posted message. The two
// refer to each other, so the Receiver is built first, its serve is bound into the proxy, and its
// proxy field is set before the first request. The last two tests need no Receiver: they check the
// fixed answers and the stored and copied fields.
std::unique_ptr<CAppend> comment(const char* text) {
  auto c = std::make_unique<CAppend>();
  c->insertPart(CAppend::kAuthor, std::make_unique<VString>(text));
  return c;
}

// The serving side: takes the comment (or leaves it) and replies, at once
// or through a posted message.
class Receiver : public VObject, public VMessageTarget {
 public:
  // Runs inside the proxy's addAppend. The key arrives owned and is freed on return, so its text
  // is copied out here.
  std::int16_t serve(std::unique_ptr<VObject> key, TMessage& request) {
    ++requests;
    kind = request.kind;
    channel = request.channel;
    sender = request.sender;
    keyText = key ? static_cast<VString*>(key.get())->str() : "";
    if (take) {
      // Taking the comment has two halves: taken owns it, and the request's pointer is cleared.
      // With the pointer left set, the proxy would free a comment that taken still holds.
      taken.reset(static_cast<CAppend*>(request.payload));
      request.payload = nullptr;
    }
    // An immediate reply reaches receive while the proxy is still sending; a posted one arrives
    // once the proxy's wait runs the message loop. The results differ, 17 at once and 23 posted,
    // so a test can tell which path answered.
    if (replyAtOnce) reply(kind == TMessage::kAddComment ? 17 : 0);
    else VNotifier::instance().post(this, 1);
    return 1;
  }
  void postedMessage(unsigned, std::uintptr_t, std::intptr_t) override { reply(23); }
  void reply(std::int32_t number) {
    TMessage answer;
    // The kind can be changed by a test, to send the proxy a message that does not count as a
    // reply.
    answer.kind = replyKind;
    answer.result = number;
    proxy->receive(answer);
  }

  // Not owned. It must be set before a request is sent, because reply follows it directly, and it
  // can be moved to another proxy between requests.
  ConfShell* proxy = nullptr;
  bool take = true, replyAtOnce = true;
  std::uint16_t replyKind = TMessage::kReply;
  int requests = 0;
  std::uint16_t kind = 0, channel = 0, sender = 0;
  std::string keyText;
  std::unique_ptr<CAppend> taken;
};

TEST(ConfShell, ACommentGoesAsARequestAndTheReplyGivesItsNumber) {
  Receiver server;
  ConfShell proxy(nullptr, CHandle(4, 1, 2, 3), 9, 'K', std::bind_front(&Receiver::serve, &server));
  server.proxy = &proxy;
  EXPECT_EQ(proxy.keyString().str(), "K") << "the channel as one character";
  EXPECT_EQ(proxy.addAppend(comment("ALICE")), 17);
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(server.kind, TMessage::kAddComment);
  EXPECT_EQ(server.channel, 'K');
  EXPECT_EQ(server.sender, 9);
  EXPECT_EQ(server.keyText, "K");
  ASSERT_NE(server.taken, nullptr) << "the receiver took the comment";
  EXPECT_EQ(server.taken->textPart(CAppend::kAuthor)->str(), "ALICE");
  EXPECT_EQ(proxy.pendingReply(), nullptr) << "the reply was used up";

  server.replyAtOnce = false;
  server.take = false;  // the proxy frees a comment left with the message
  EXPECT_EQ(proxy.addAppend(comment("BOB")), 23) << "a reply from the message loop ends the wait";
}

TEST(ConfShell, WithoutAReplyTheWaitRunsOutAndOtherMessagesAreIgnored) {
  ConfShell unbound;
  EXPECT_EQ(unbound.addAppend(comment("ALICE")), 0) << "nothing to send to";

  Receiver server;
  // serve still answers at once with 17, but under a kind that receive does not accept. addAppend
  // therefore gives 0, and nothing is kept as pending.
  server.replyKind = TMessage::kAddComment;  // not a reply
  server.take = false;
  ConfShell proxy(nullptr, CHandle(4, 1, 2, 3), 1, 2, std::bind_front(&Receiver::serve, &server));
  server.proxy = &proxy;
  EXPECT_EQ(proxy.addAppend(comment("ALICE")), 0);
  EXPECT_EQ(proxy.pendingReply(), nullptr);

  TMessage late;
  late.kind = TMessage::kReply;
  late.result = 5;
  // receive also works outside a wait: the reply is kept, which gives the clone below something to
  // duplicate.
  proxy.receive(late);
  ASSERT_NE(proxy.pendingReply(), nullptr) << "a late reply waits for the next request";
  std::unique_ptr<Conference> copy = proxy.clone();
  auto& shell = static_cast<ConfShell&>(*copy);
  ASSERT_NE(shell.pendingReply(), nullptr);
  EXPECT_NE(shell.pendingReply(), proxy.pendingReply()) << "a copy of its own";
  EXPECT_EQ(shell.channel(), 2);
  server.replyKind = TMessage::kReply;
  // Replies go to whatever server.proxy names, so it has to name the copy before the copy sends.
  // The copy starts with the old result 5 pending; the expected 17 shows that 5 is not taken as
  // the answer to the new request.
  server.proxy = &shell;
  EXPECT_EQ(shell.addAppend(comment("X")), 17) << "the copy sends where the original does";
  EXPECT_EQ(server.requests, 2);
}

TEST(ConfShell, EveryOtherOperationGivesItsFixedAnswer) {
  ConfShell proxy;
  TUser user;
  EXPECT_EQ(proxy.removeMember(THandle(1, 2, 3)), -1);
  EXPECT_EQ(proxy.removeStore(), -1);
  EXPECT_EQ(proxy.deleteExpiredAppends(0), -1);
  EXPECT_EQ(proxy.searchFirst(TString("T=~x~")), -1);
  EXPECT_EQ(proxy.deleteAppends(1, 2), -1);
  EXPECT_EQ(proxy.reindex(nullptr), -1);
  EXPECT_EQ(proxy.clearIndex(), -1);
  EXPECT_EQ(proxy.firstAppendNumber(), -1);
  EXPECT_EQ(proxy.putInfo(std::make_unique<CInfo>()), -1);
  EXPECT_EQ(proxy.addMember(user), -1);
  // replaceAppend answers 0, unlike the changing operations above, which answer -1.
  EXPECT_EQ(proxy.replaceAppend(comment("A")), 0);
  EXPECT_EQ(proxy.lastAppendNumber(), 0);
  EXPECT_EQ(proxy.countAppendsSince(0), 0);
  EXPECT_EQ(proxy.lastChangeTime(), 0u);
  EXPECT_FALSE(proxy.canAccess(user));
  EXPECT_FALSE(proxy.isMember(user));
  EXPECT_EQ(proxy.getInfo(), nullptr);
  EXPECT_EQ(proxy.getAppends(1, 5), nullptr);
  EXPECT_EQ(proxy.getMember(user), nullptr);
  EXPECT_EQ(proxy.openObjectStream(nullptr), nullptr);
  EXPECT_EQ(proxy.search(TString("T=~x~")), nullptr);
  // The one lookup here that gives an empty collection instead of null, so a caller can walk the
  // result without a check.
  std::unique_ptr<VOrdCollect> members = proxy.listMembers();
  ASSERT_NE(members, nullptr);
  EXPECT_TRUE(members->isEmpty());
}

// A topic whose kind is in its information.
class Described : public ConfShell {
 public:
  // The constructor that takes another topic gets the kind from getInfo, so this override alone
  // decides it; the topic's own kind field is not set.
  std::unique_ptr<CInfo> getInfo() override {
    auto info = std::make_unique<CInfo>();
    info->kind = CInfo::kChat;
    return info;
  }
};

TEST(ConfShell, StoredFormAndMadeFromAnotherTopic) {
  ConfShell proxy(nullptr, CHandle(4, 1, 2, 3), 0, 7, nullptr);
  proxy.setName(VString("not kept"));
  proxy.status = kConfJoined;
  proxy.unreadCount = 3;
  proxy.kind = 2;
  proxy.order = 5;
  ImageBuilder b;
  // The leading 1 is the version. The handle writes 1, 2, 3 before its item number 4. Channel 7 is
  // not in the image and comes back as 0, yet isEqual holds, so equality does not depend on the
  // channel.
  b.object("ConfShell")
      .number(1)
      .object("CHandle")
      .handle(1, 2, 3)
      .number(4)
      .number(kConfJoined)
      .number(3)
      .number(2)
      .number(5);
  EXPECT_EQ(imageOf(proxy, true), b.bytes());
  std::unique_ptr<ConfShell> back = copyThroughArchive(proxy);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&proxy));
  EXPECT_TRUE(back->name().isEmpty());
  EXPECT_EQ(back->channel(), 0);
  EXPECT_EQ(back->order, 5);

  ImageBuilder v0;
  // The same layout up to the kind, 2, and then nothing: the reader has to fill in the order
  // itself for this version.
  v0.object("ConfShell").number(0).object("CHandle").handle(1, 2, 3).number(4).number(0).number(0).number(2);
  std::unique_ptr<ConfShell> old = readImage<ConfShell>(v0.bytes());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->order, 32000) << "version 0 has no order";
  EXPECT_EQ(old->kind, 2);

  Described topic;
  topic.status = kConfHeld;
  topic.order = 8;
  // The cast picks the constructor that takes any topic. Without it, a Described, being a
  // ConfShell, would go to the copy constructor, and getInfo would not be what decides the kind.
  ConfShell made(static_cast<Conference&>(topic));
  EXPECT_EQ(made.kind, CInfo::kChat) << "the kind asked of the topic";
  EXPECT_EQ(made.status, kConfHeld);
  EXPECT_EQ(made.order, 8);
  EXPECT_TRUE(made.name().isEmpty());
}

}  // namespace
