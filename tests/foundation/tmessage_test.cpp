// Verifies the request message's stored form and the message mixin's
// dispatch to a bound member function.
#include "foundation/tmessage.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/tinteger.h"
#include "foundation/tmessageable.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/core/vstring.h"

namespace {

// Covers a message in storage and in dispatch. TMessage is written to an archive and read back
// field by field, and its text form is compared byte for byte. TMessageable is then tried unbound,
// bound to nothing and bound to Server, whose handler records what reaches it.
TEST(TMessage, RoundTripsWithAndWithoutPayload) {
  struct Case {
    const char* name;
    bool payload;
    std::int32_t result;
    std::uint16_t kind;
  } cases[] = {{"request", true, 0, TMessage::kAddComment}, {"reply", false, 70000, TMessage::kReply}};
  for (const auto& c : cases) {
    TLong carried(99);
    TMessage m;
    // The message only borrows its payload here, as carried lives on the stack.
    m.payload = c.payload ? &carried : nullptr;
    // 70000 does not fit in 16 bits; a result cut to that width would come back as 4464.
    m.result = c.result;
    m.channel = 3;
    m.sender = 4;
    m.kind = c.kind;
    VArchiver a;
    a.putObject(&m);
    EXPECT_FALSE(a.isText());
    a.rewind();
    std::unique_ptr<TMessage> back = takeObjectOf<TMessage>(a);
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(back->result, c.result) << c.name;
    EXPECT_EQ(back->channel, 3) << c.name;
    EXPECT_EQ(back->sender, 4) << c.name;
    EXPECT_EQ(back->kind, c.kind) << c.name;
    // A payload read from the archive is a new object that the reader has to delete, so it is
    // taken over at once.
    std::unique_ptr<VObject> payload(back->payload);
    EXPECT_EQ(payload != nullptr, c.payload) << c.name;
    if (payload) {
      EXPECT_TRUE(payload->isEqual(&carried));
    }
  }
}

TEST(TMessage, StoredFormIsVersionChannelTextPayloadResultSenderKind) {
  TMessage m;
  m.channel = 2;
  m.result = 5;
  m.sender = 6;
  m.kind = 13;
  VArchiver a;
  a.setText(true);
  a.putObject(&m);
  // After version 0 and channel 2 comes an empty VString of length 0. In "05" the 0 marks the null
  // payload and has no line end of its own; the 5 is the result.
  EXPECT_EQ(std::string(a.buffer().begin(), a.buffer().end()),
            "AcTMessage\r\no0\r\n2\r\nAcVString\r\no0\r\n05\r\n6\r\n13\r\n");
}

class Server : public VObject {
 public:
  // Takes over the argument and notes the sender as seen during the call, so the test can tell
  // whether the tag was stamped before dispatch.
  std::int16_t take(std::unique_ptr<VObject> argument, TMessage& message) {
    key = std::move(argument);
    seenSender = message.sender;
    return 17;
  }
  std::unique_ptr<VObject> key;
  std::uint16_t seenSender = 0;
};

TEST(TMessageable, SendsOnlyWhenBoundAndStampsTheSenderTag) {
  TMessageable shell;
  TMessage message;
  message.sender = 1;
  EXPECT_EQ(shell.sendMessage(std::make_unique<VString>("k"), message), 0);
  EXPECT_EQ(message.sender, 1) << "an unbound send leaves the message alone";

  Server server;
  // A tag alone does not make a binding: the send still returns 0, and sender stays 1 instead of
  // becoming 9.
  shell.bind(nullptr, 9);
  EXPECT_EQ(shell.sendMessage(std::make_unique<VString>("k"), message), 0) << "a tag without a handler";
  EXPECT_EQ(message.sender, 1);
  // The bound function holds only the address of server, which must therefore outlive any later
  // send.
  shell.bind(std::bind_front(&Server::take, &server), 42);
  EXPECT_EQ(shell.sendMessage(std::make_unique<VString>("key"), message), 17);
  EXPECT_EQ(message.sender, 42);
  EXPECT_EQ(server.seenSender, 42);
  ASSERT_NE(server.key, nullptr);
  // The class is registered by name, but no instance can be made from the name.
  EXPECT_EQ(VClass::find("TMessageable")->make(), nullptr);
}

}  // namespace
