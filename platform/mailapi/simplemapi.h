// The Simple MAPI calls the local-mail mailbox makes, as an interface of
// ours: the eight entry points with their arguments in the order the
// mailbox passes them, and the message, recipient and file descriptions
// they exchange. Results are the mail result codes. The library is found
// by name when a mailbox first needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mailapi/mailsink.h"

using LHANDLE = std::uint32_t;

struct MapiRecipDesc {
  std::uint32_t recipClass = 0;  // 0 originator, 1 primary recipient
  std::string name;
  std::string address;
};

struct MapiFileDesc {
  std::uint32_t flags = 0;  // 1 an embedded object, 2 an embedded message
  std::int32_t position = -1;
  std::string pathName;
  std::string fileName;
};

struct MapiMessage {
  std::string subject;
  std::string noteText;
  std::string messageType;
  std::uint32_t flags = 0;
  MapiRecipDesc originator;
  std::vector<MapiRecipDesc> recipients;
  std::vector<MapiFileDesc> files;
  // Ours beyond Simple MAPI's: a read message's Message-ID and the headers
  // that tell automatic mail and the databases it passed; of a message to
  // send, only the origin header is taken.
  std::string messageId;
  std::vector<std::pair<std::string, std::string>> headers;
  // Ours: a read message's identity (mailIdentity), empty when unknown.
  std::string identity;
};

class SimpleMapi {
 public:
  virtual ~SimpleMapi() = default;
  virtual int sendMail(LHANDLE session, std::uintptr_t window, const MapiMessage& message, std::uint32_t flags,
                       std::uint32_t reserved) = 0;
  virtual int logon(std::uintptr_t window, const std::string& profile, const std::string& password, std::uint32_t flags,
                    std::uint32_t reserved, LHANDLE& session) = 0;
  virtual int logoff(LHANDLE session, std::uintptr_t window, std::uint32_t flags, std::uint32_t reserved) = 0;
  virtual int deleteMail(LHANDLE session, std::uintptr_t window, const std::string& id, std::uint32_t flags,
                         std::uint32_t reserved) = 0;
  // The next message after the seed (empty: the first) of the type.
  virtual int findNext(LHANDLE session, std::uintptr_t window, const std::string& messageType, const std::string& seed,
                       std::uint32_t flags, std::uint32_t reserved, std::string& id) = 0;
  virtual int readMail(LHANDLE session, std::uintptr_t window, const std::string& id, std::uint32_t flags,
                       std::uint32_t reserved, std::unique_ptr<MapiMessage>& message) = 0;
  // Answers are the caller's to keep here; the call stays for the order
  // of calls the mailbox makes.
  virtual int freeBuffer(const void* answer) = 0;
  virtual int resolveName(LHANDLE session, std::uintptr_t window, const std::string& name, std::uint32_t flags,
                          std::uint32_t reserved, std::unique_ptr<MapiRecipDesc>& recipient) = 0;
  // Ours: what the session's last send did to each recipient, in the order
  // given; a library without it answers 26 (not supported) and nothing.
  virtual int recipientResults(LHANDLE session, std::vector<RecipientResult>& results) {
    (void)session;
    results.clear();
    return 26;
  }
  // Ours: the PostMaster's run is over, the connections made for it are
  // closed and the session stays open; 26 without it.
  virtual int endRun(LHANDLE session) {
    (void)session;
    return 26;
  }
};

// A file description's flags.
enum : std::uint32_t { MAPI_OLE = 0x1, MAPI_OLE_STATIC = 0x2 };

// Finds the library of the name (null when there is none on this
// machine). The program sets the finder that knows the real one; tests
// set their own.
using MapiLibraryFinder = std::function<std::shared_ptr<SimpleMapi>(std::string_view name)>;
inline MapiLibraryFinder& mapiLibraryFinder() {
  static MapiLibraryFinder finder;
  return finder;
}
inline std::shared_ptr<SimpleMapi> mapiLoadLibrary(std::string_view name) {
  return mapiLibraryFinder() ? mapiLibraryFinder()(name) : nullptr;
}
