// The VIM calls the Internet-mail mailbox makes, and the one SMI call of
// its interactive send, as interfaces of ours: the entry points with their
// arguments in the order the mailbox passes them, the structures they
// exchange as records. Results are VIM (or SMI) statuses, which the
// mailbox translates. The libraries are found by name when a mailbox
// first needs them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mailapi/mailsink.h"

using VimHandle = std::uint32_t;

// An enumeration position, a message reference or an item reference: 8
// bytes, all zero to start from the beginning.
struct VimRef {
  std::array<std::uint8_t, 8> bytes{};
  friend bool operator==(const VimRef&, const VimRef&) = default;
};

// An address descriptor: for recipients the e-mail name (the 1024-byte
// text of the name part), for the sender its name and address.
struct VimAddress {
  std::int32_t addressClass = 0;
  std::int32_t nameType = 0;
  std::string shortName;  // the 256-byte text of the name part
  std::string name;       // the 1024-byte text of the name part
  std::int32_t addressType = 0;
  std::string address;
};

// One entry of an attribute request: the attribute and its buffer's size.
struct VimAttributeRequest {
  std::int32_t attribute = 0;
  std::int32_t size = 0;
};

// A buffer in memory (data) or in a file (fileName, data unused).
struct VimBuffer {
  std::string data;
  std::string fileName;
};

// Attributes of ours beyond VIM's. An enumeration may also be asked for a
// message's sender address, its Message-ID and the headers that tell
// automatic mail and the databases it passed; a message being made may be
// given its sender's display name and its origin header's value.
inline constexpr std::int32_t kVimAttributeFromAddress = 0x7001;
inline constexpr std::int32_t kVimAttributeMessageId = 0x7002;
inline constexpr std::int32_t kVimAttributeHeaders = 0x7003;
inline constexpr std::int32_t kVimAttributeFromName = 0x7004;
inline constexpr std::int32_t kVimAttributeOrigin = 0x7005;

// What an enumeration of messages answers for each: the attributes the
// mailbox asks for (the last three only when asked).
struct VimMessageEntry {
  VimRef reference;
  std::string subject;
  std::string senderName;
  std::string senderAddress;
  std::string messageId;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct VimItemInfo {
  std::int32_t itemClass = 0;
  std::string name;
  std::uint32_t size = 0;
  VimRef reference;
};

// One attachment of an interactive send.
struct SmiAttachment {
  std::string path;
  std::string name;
  std::string progId;  // empty: none
};

class VimLibrary {
 public:
  virtual ~VimLibrary() = default;
  virtual int queryCapability(std::int32_t capability, std::int32_t size, std::string& answer) = 0;
  virtual int initialize() = 0;
  virtual int getMessageHeader(VimHandle message, std::int32_t count, const VimAttributeRequest& request,
                               VimAddress& sender) = 0;
  virtual int terminate() = 0;
  // A null text is passed for an empty one.
  virtual int openSession(const char* dataPath, const char* login, const char* password, std::int32_t version,
                          std::int32_t value, VimHandle& session) = 0;
  virtual int closeSession(VimHandle session) = 0;
  virtual int createMessage(VimHandle session, const char* type, VimHandle& message) = 0;
  virtual int sendMessage(VimHandle message, std::int32_t a, std::int32_t b) = 0;
  virtual int closeMessage(VimHandle message) = 0;
  virtual int setMessageHeader(VimHandle message, std::int32_t attribute, std::int16_t length,
                               const std::string& value) = 0;
  virtual int setMessageItem(VimHandle message, std::int32_t itemClass, const char* type, std::int32_t flags,
                             const char* name, const VimBuffer& buffer) = 0;
  virtual int setMessageRecipient(VimHandle message, std::int32_t recipientClass, const VimAddress& recipient) = 0;
  virtual int removeMessage(VimHandle container, const VimRef& reference) = 0;
  virtual int openAddressBook(VimHandle session, const char* name, VimHandle& book) = 0;
  virtual int closeAddressBook(VimHandle book) = 0;
  virtual int getABEntryAttributes(VimHandle book, VimRef& position, const std::string& name, std::int32_t count,
                                   const VimAttributeRequest& request, std::string& value) = 0;
  virtual int openMessageContainer(VimHandle session, const char* name, VimHandle& container) = 0;
  virtual int closeMessageContainer(VimHandle container) = 0;
  virtual int enumerateMessages(VimHandle container, VimRef& position, std::int32_t direction,
                                const std::vector<VimAttributeRequest>& request, std::int32_t& count, std::int32_t a,
                                std::int32_t b, std::int32_t c, std::vector<VimMessageEntry>& entries, bool& more) = 0;
  virtual int openMessage(VimHandle container, const VimRef& reference, const char* password, VimHandle& message) = 0;
  virtual int enumerateMessageItems(VimHandle message, VimRef& position, std::int32_t direction, std::int32_t& count,
                                    VimItemInfo& item, std::int32_t size, std::int32_t itemClass, bool& more) = 0;
  // The item into the buffer: its data, or the file it names.
  virtual int getMessageItem(VimHandle message, const VimRef& item, const char* type, std::int32_t flags,
                             VimBuffer& buffer) = 0;
  virtual int markMessageAsRead(VimHandle container, const VimRef& reference) = 0;
  // The one entry point a library may lack.
  virtual bool hasStatusText() const = 0;
  virtual int statusText(VimHandle session, int status, std::int32_t firstSize, std::string& first,
                         std::int32_t secondSize, std::string& second) = 0;

  // Calls of ours beyond VIM's, for what the PostMaster keeps between runs;
  // a library without them answers 16 (not supported) and nothing.
  // The identity of an open message (mailIdentity of its Message-ID, or of
  // the whole message).
  virtual int messageIdentity(VimHandle message, std::string& identity) {
    (void)message;
    identity.clear();
    return 16;
  }
  // What the session's last send did to each recipient, in the order given.
  virtual int recipientResults(VimHandle session, std::vector<RecipientResult>& results) {
    (void)session;
    results.clear();
    return 16;
  }
  // The messages of a mailbox without a read flag (POP3) read so far, by
  // their UIDLs: handed in after the session opens, asked for after a run.
  virtual int setSeenList(VimHandle session, const std::vector<std::string>& seen) {
    (void)session;
    (void)seen;
    return 16;
  }
  virtual int seenList(VimHandle session, std::vector<std::string>& seen) {
    (void)session;
    seen.clear();
    return 16;
  }
  // The PostMaster's run is over: the connections made for it are closed,
  // the session stays open.
  virtual int endRun(VimHandle session) {
    (void)session;
    return 16;
  }
};

class SmiLibrary {
 public:
  virtual ~SmiLibrary() = default;
  virtual int sendMail(std::int32_t a, std::int32_t b, std::int32_t c, const std::vector<SmiAttachment>& attachments,
                       const std::string& subject, const std::string& text, std::int32_t d, std::int32_t e,
                       std::int32_t f) = 0;
};

// Finders of the two libraries by name (null when there is none); the
// program sets the real ones, tests their own.
using VimLibraryFinder = std::function<std::shared_ptr<VimLibrary>(std::string_view name)>;
using SmiLibraryFinder = std::function<std::shared_ptr<SmiLibrary>(std::string_view name)>;
inline VimLibraryFinder& vimLibraryFinder() {
  static VimLibraryFinder finder;
  return finder;
}
inline SmiLibraryFinder& smiLibraryFinder() {
  static SmiLibraryFinder finder;
  return finder;
}
inline std::shared_ptr<VimLibrary> vimLoadLibrary(std::string_view name) {
  return vimLibraryFinder() ? vimLibraryFinder()(name) : nullptr;
}
inline std::shared_ptr<SmiLibrary> smiLoadLibrary(std::string_view name) {
  return smiLibraryFinder() ? smiLibraryFinder()(name) : nullptr;
}
