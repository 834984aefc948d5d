/*
 * Reads and sends mail through VIM.DLL, and hands interactive sends to SMI.DLL. An ordinary open
 * takes the library, initializes VIM, opens a session and then its message container, and closing
 * undoes these steps in reverse; an interactive open loads SMI alone and leaves no session.
 * getUnread lists messages with their 8-byte references, which markRead, deleteMessage and
 * fillMessage use to find them again. Objects stand in the body as bracketed file names, which
 * sendMessage writes and fillMessage looks for to put each object back in its place. VIM statuses
 * pass through mapVimStatus, which fetches the system's words and so must run while the library is
 * loaded.
 */
#include "mail/mailbox/tmbvim.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "mail/mailbox/tattachments.h"
#include "mail/mailbox/tsharedlibrary.h"
#include "ole/toleobject.h"
#include "platform/mailapi/mime/mailmime.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

namespace {

// The VIM values the mailbox passes.
constexpr std::int32_t kCapabilityImplementation = 72;
constexpr std::int32_t kVimVersion = 100;
constexpr std::int32_t kAttributeReference = 76;
constexpr std::int32_t kAttributeSubject = 91;
constexpr std::int32_t kAttributeFrom = 35;
constexpr std::int32_t kAttributeSender = 34;
constexpr std::int32_t kAttributeEntryName = 1;
constexpr std::int32_t kItemText = 62;
constexpr std::int32_t kItemFile = 6;
constexpr std::int32_t kRecipientTo = 97;
constexpr std::int32_t kRecipientEntry = 101;
constexpr std::int32_t kNameType = 55;
// Has the same value as kNameType but goes with file items, so the two must not be merged.
constexpr std::int32_t kFileFlags = 55;
constexpr int kMaxAttachments = 49;
// The status getMessageItem gives for a text part it can't deliver as text; fillMessage then puts
// a note in the body and reads on.
constexpr int kUnsupportedText = 7;

// Made on first use and common to the mailboxes of this class.
TSharedLibrary<VimLibrary>& library() {
  static TSharedLibrary<VimLibrary> l;
  return l;
}
VimLibrary& vim() { return library().calls(); }

// Tells VIM that a setting is absent by passing null instead of an empty string. The pointer is
// good only while the text stays unchanged.
const char* orNull(const VString& text) { return text.str().empty() ? nullptr : text.str().c_str(); }

// The character goes through unsigned char because tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Takes what follows the last dot, without the dot: "a.b.txt" gives "txt". A name without a dot,
// or one ending in a dot, gives an empty string.
std::string extensionOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// This is only the starting kind; openSession changes it when the system names itself as cc:Mail
// or Notes.
TMBVIM::TMBVIM() { mailSystemKind = kMailVim; }

// closeSession frees the library and clears holdsLibrary_, so the second test can't free it twice.
// SMI needs no step here, since smi_ lets go of its share by itself.
TMBVIM::~TMBVIM() {
  if (isOpen()) closeSession();
  if (holdsLibrary_) freeLibrary();
}

int TMBVIM::loadLibrary() { return library().load(&vimLoadLibrary, "VIM.DLL"); }
void TMBVIM::freeLibrary() { library().free(); }
int TMBVIM::libraryUsers() { return library().users(); }

// Keeps the library in the mailbox itself, apart from the shared VIM holder, so it takes no part
// in holdsLibrary_.
int TMBVIM::loadSmi() {
  smi_ = smiLoadLibrary("SMI.DLL");
  return smi_ ? kMailOk : kMailFailure;
}

void TMBVIM::freeSmi() { smi_.reset(); }

bool TMBVIM::isAvailable() const { return GetProfileInt("MAIL", "SMI", 0) != 0; }

// In the data path "x mailto:b c" the item starts at 2 and the next blank is at 10, so 10 - 2 - 7
// = 1 character is taken, "b". Without a mailto: item the login name is returned even though it
// holds no @.
std::string TMBVIM::ownAddress() const {
  const std::string& login = loginName.str();
  if (login.find('@') != std::string::npos) return login;
  const std::string& path = dataPath.str();
  std::size_t at = path.find("mailto:");
  if (at == std::string::npos) return login;
  std::size_t end = path.find_first_of(" \t", at);
  return path.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

bool TMBVIM::setSeenList(const std::vector<std::string>& seen) {
  return isOpen() && vim().setSeenList(session_, seen) == 0;
}

// The caller's list is emptied first, so old entries don't survive a call on a closed mailbox.
bool TMBVIM::seenList(std::vector<std::string>& seen) {
  seen.clear();
  return isOpen() && vim().seenList(session_, seen) == 0;
}

void TMBVIM::endRun() {
  if (isOpen()) vim().endRun(session_);
}

// Turns a VIM status into a result code and, for a failure, replaces statusText with the system's
// words. Success leaves statusText alone, while a failure without words empties it. Callers run it
// before freeLibrary, because the words come from the library.
int TMBVIM::mapVimStatus(int status) {
  int result;
  switch (status) {
    case 0:
      result = kMailOk;
      break;
    // Four statuses share one result, so the difference between them survives only in statusText.
    case 3:
    case 11:
    case 13:
    case 23:
      result = kMailVimLogin;
      break;
    case 4:
      result = kMailAttachmentNotFound;
      break;
    case 8:
      result = kMailNoMemory;
      break;
    case 15:
      result = kMailUnknownRecipient;
      break;
    case 16:
      result = kMailNotSupported;
      break;
    case 22:
      result = 27;
      break;
    case 24:
      result = 28;
      break;
    case 27:
      result = 29;
      break;
    default:
      result = kMailFailure;
      break;
  }
  if (result == kMailOk) return result;
  std::string words;
  TSharedLibrary<VimLibrary>& l = library();
  // Notes is asked for words only while a session is open; the other kinds are asked with a
  // session of 0 too, which is how a failed open gets its text.
  if (l.loaded() && l.calls().hasStatusText() && (session_ != 0 || mailSystemKind != kMailNotes)) {
    std::string first, second;
    if (l.calls().statusText(session_, status, 257, first, 257, second) == 0) {
      // With the implementation name "CCMAIL" and the answers "No access" and "Try later", the
      // text is "CCMAIL: No access", a line break and "Try later".
      if (!implementationName.str().empty()) words = implementationName.str() + ": ";
      words += first;
      if (!second.empty()) words += "\r\n" + second;
    }
  }
  statusText = VString(words);
  return result;
}

// SMI numbers its statuses apart from VIM: 128 to 131 have a meaning only here, and here 22 gets a
// named result. It needs no session and leaves statusText untouched.
int TMBVIM::mapSmiStatus(int status) {
  switch (status) {
    case 0:
      return kMailOk;
    case 4:
      return kMailAttachmentNotFound;
    case 8:
      return kMailNoMemory;
    case 15:
      return kMailUnknownRecipient;
    case 16:
      return kMailNotSupported;
    case 22:
      return kMailAttachmentOpenFailure;
    case 128:
      return kMailAmbiguousRecipient;
    case 129:
      return kMailTooManyFiles;
    case 130:
      return kMailTooManyRecipients;
    case 131:
      return kMailCancelled;
    default:
      return kMailFailure;
  }
}

// Each step runs only if the one before it succeeded, and a failure undoes what was reached. An
// interactive open is a separate, short path that succeeds with session_ still 0, so isOpen()
// stays false after it.
int TMBVIM::openSession(VWindow* ownerWindow, bool interactive) {
  owner = ownerWindow;
  lastOperation = VString();
  statusText = VString();
  if (interactive) {
    if (loadSmi() == kMailOk) return kMailOk;
    failed(5101);
    return kMailNoSendLibrary;
  }
  if (loadLibrary() != kMailOk) {
    statusText = VString(wsprintf(512, resString(7528), "VIM.DLL"));
    failed(5101);
    return kMailFailure;
  }
  holdsLibrary_ = true;
  int status = vim().initialize();
  if (status == 0) {
    std::string answer;
    // A system that doesn't answer keeps the kind the mailbox already had; the query is no
    // condition for opening.
    if (vim().queryCapability(kCapabilityImplementation, 17, answer) == 0) {
      implementationName = VString(answer);
      if (answer == "CCMAIL") mailSystemKind = kMailCcMail;
      else if (answer == "NOTES") mailSystemKind = kMailNotes;
    }
    // Must follow the query above, because only then is it known whether this is Notes, which is
    // opened without a path.
    const char* path = mailSystemKind == kMailNotes ? nullptr : orNull(dataPath);
    status = vim().openSession(path, orNull(loginName), orNull(password), kVimVersion, 16, session_);
    if (status != 0) session_ = 0;
  }
  // A session without its container is of no use to the reading methods, so it is closed again
  // when the container fails to open.
  if (status == 0 && session_ != 0) {
    status = vim().openMessageContainer(session_, nullptr, container_);
    if (status != 0) {
      vim().closeSession(session_);
      session_ = 0;
      container_ = 0;
    }
  }
  if (status != 0) vim().terminate();
  // Runs between terminate and freeLibrary, while the library can still be asked for the words.
  int result = mapVimStatus(status);
  if (result != kMailOk) {
    freeLibrary();
    holdsLibrary_ = false;
    failed(5101);
  }
  return result;
}

// Without a session only SMI can be loaded, and it is let go. Otherwise the container, the
// session, VIM and the library are given up in that order, and the first failure is the one
// returned; later steps still run.
int TMBVIM::closeSession() {
  if (session_ == 0) {
    freeSmi();
    return kMailOk;
  }
  // Closing the container tells of marks the server refused or never
  // answered; its words are asked for while the session still stands.
  received_.reset();
  int closed = vim().closeMessageContainer(container_);
  int result = closed != 0 ? mapVimStatus(closed) : kMailOk;
  int status = vim().closeSession(session_);
  vim().terminate();
  session_ = 0;
  // Both handles are cleared before the second status is mapped, so isOpen() is already false
  // whatever the result.
  container_ = 0;
  // The words of a failed close are asked for before the library goes.
  if (result == kMailOk) result = mapVimStatus(status);
  if (holdsLibrary_) {
    freeLibrary();
    holdsLibrary_ = false;
  }
  if (result != kMailOk) failed(5102);
  return result;
}

// Closes the container so that outstanding marks are settled, then opens it again in the same
// session, which leaves the mailbox ready for another run. If it won't open again the whole
// session is closed, and the caller finds isOpen() false.
int TMBVIM::endReading() {
  if (!isOpen()) return kMailOk;
  // The files of this run go with it; the next fillMessage makes a new set.
  received_.reset();
  int closed = vim().closeMessageContainer(container_);
  int result = closed != 0 ? mapVimStatus(closed) : kMailOk;
  if (vim().openMessageContainer(session_, nullptr, container_) != 0) {
    closeSession();
    return result != kMailOk ? result : kMailFailure;
  }
  if (result != kMailOk) failed(5107);
  return result;
}

// The second address book is tried only when the first won't open; a name missing from the first
// is not looked up in the second. On failure the name comes back unchanged.
VString& TMBVIM::resolveName(VString& name) {
  if (!isOpen()) return name;
  VimHandle book = 0;
  int status = vim().openAddressBook(session_, "", book);
  if (status != 0) status = vim().openAddressBook(session_, "VIM_PUBLIC", book);
  if (status == 0) {
    VimRef position;
    std::string value;
    status = vim().getABEntryAttributes(book, position, name.str(), 1, {kAttributeEntryName, 1028}, value);
    if (status == 0) name = VString(value);
    // Reached whether or not the name was found, so an opened book is closed on both paths.
    vim().closeAddressBook(book);
  }
  if (status != 0) failed(5103);
  return name;
}

// The message is opened before it is marked and closed after, whatever the mark's status. A
// kMailOk here is not final: a refusal by the server may show only when endReading or closeSession
// closes the container.
int TMBVIM::markRead(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  VimRef reference;
  // Copies 8 bytes at most and fewer from a shorter reference, so neither buffer is overrun.
  std::copy_n(message->reference.begin(), std::min<std::size_t>(8, message->reference.size()), reference.bytes.begin());
  VimHandle handle = 0;
  int status = vim().openMessage(container_, reference, nullptr, handle);
  if (status == 0) {
    status = vim().markMessageAsRead(container_, reference);
    vim().closeMessage(handle);
  }
  if (status != 0) failed(5107);
  return mapVimStatus(status);
}

int TMBVIM::deleteMessage(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  VimRef reference;
  // The same bytes getUnread stored in the message; here the container finds the message by them
  // without opening it.
  std::copy_n(message->reference.begin(), std::min<std::size_t>(8, message->reference.size()), reference.bytes.begin());
  int status = vim().removeMessage(container_, reference);
  if (status != 0) failed(5104);
  return mapVimStatus(status);
}

// Asks for one message at a time, with position carrying the place from call to call and more
// telling when to stop. Only the listed attributes are fetched; the body waits for fillMessage.
// After a failure the messages already added stay in the list.
int TMBVIM::getUnread(VOrdCollect* messages) {
  if (!messages || !isOpen()) return kMailFailure;
  const std::vector<VimAttributeRequest> request = {{kAttributeReference, 8},       {kAttributeSubject, 257},
                                                    {kAttributeFrom, 1024},         {kVimAttributeFromAddress, 1024},
                                                    {kVimAttributeMessageId, 1024}, {kVimAttributeHeaders, 8192}};
  // Our own mail is told by the sender's address, which the login name
  // need not be.
  const std::string own = lower(ownAddress());
  VimRef position;
  bool more = true;
  int status = 0;
  while (more && status == 0) {
    std::int32_t count = 1;
    std::vector<VimMessageEntry> entries;
    status = vim().enumerateMessages(container_, position, 1, request, count, 58, 0, 1, entries, more);
    if (status == 0) {
      for (const VimMessageEntry& entry : entries) {
        // The name stands in for a missing address, so a system that gives only names can still
        // have its own mail recognized. Both sides are in lower case for the comparison.
        const std::string& from = entry.senderAddress.empty() ? entry.senderName : entry.senderAddress;
        if (lower(from) == own) continue;
        auto* message = new TMailMessage;
        message->reference.assign(entry.reference.bytes.begin(), entry.reference.bytes.end());
        message->hasReference = true;
        message->subject = VString(entry.subject);
        message->senderName = VString(entry.senderName);
        message->senderAddress = VString(entry.senderAddress);
        message->messageId = entry.messageId;
        message->headers = entry.headers;
        messages->add(message);
      }
    }
    // Runs after each message, also after a skipped one, so that a long list doesn't hold up the
    // rest of the program.
    VNotifier::instance().yield();
  }
  if (status != 0) failed(5106);
  return mapVimStatus(status);
}

// The old results go first, so when VIM has none to give the message doesn't keep those of an
// earlier send. It needs the open session and must run before closeSession.
void TMBVIM::keepRecipientResults(TMailMessage& message, bool sent) {
  std::vector<RecipientResult> results;
  message.recipientResults.clear();
  if (vim().recipientResults(session_, results) != 0) return;
  for (const RecipientResult& r : results) message.recipientResults.push_back(recipientResultOf(r, sent));
}

// Gathers the text in body and the files in objects, then weaves the two into one row of items.
// The old items are replaced only when every step succeeded, but identity and senderAddress may
// already have changed when a later step fails.
int TMBVIM::fillMessage(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  VimRef reference;
  std::copy_n(message->reference.begin(), std::min<std::size_t>(8, message->reference.size()), reference.bytes.begin());
  VimHandle handle = 0;
  int status = vim().openMessage(container_, reference, nullptr, handle);
  message->identity.clear();
  // A message without an identity is still read; the field is just left empty.
  if (status == 0 && vim().messageIdentity(handle, message->identity) != 0) message->identity.clear();
  std::string body;
  std::vector<std::pair<std::string, VObject*>> objects;
  if (status == 0) {
    VimAddress sender;
    status = vim().getMessageHeader(handle, 1, {kAttributeSender, 2316}, sender);
    if (status == 0) {
      std::string address = sender.address;
      // Builds a sender from the name when there is no address: "sales" on CCMAIL becomes "sales
      // at CCMAIL".
      if (address.empty()) address = sender.name + " at " + implementationName.str();
      message->senderAddress = VString(address);
    }
  }
  // One directory for the run's files, not one a message.
  if (!received_) received_ = std::make_unique<TAttachmentFiles>();
  TAttachmentFiles& files = *received_;
  // Goes through the items once for text and once for files. A failure in the first round ends the
  // second before it starts, as status is shared by both.
  for (std::int32_t itemClass : {kItemText, kItemFile}) {
    VimRef position;
    bool more = true;
    while (status == 0 && more) {
      std::int32_t count = 0;
      VimItemInfo item;
      status = vim().enumerateMessageItems(handle, position, 1, count, item, 13, itemClass, more);
      if (status != 0 || count == 0) break;
      if (item.itemClass == kItemText) {
        VimBuffer buffer;
        int got = vim().getMessageItem(handle, item.reference, "VIM_TEXT", 0, buffer);
        if (got == kUnsupportedText) body += resString(5097);
        else if (got == 0) body += buffer.data;
        else status = got;
      } else if (item.itemClass == kItemFile) {
        VimBuffer buffer;
        // VIM writes the item into a file of this name, so the name must be made first and keep
        // the item's extension. An empty name means none could be made, and the status 1 set below
        // becomes kMailFailure.
        buffer.fileName = files.make(extensionOf(item.name));
        if (buffer.fileName.empty()) {
          status = 1;
          break;
        }
        status = vim().getMessageItem(handle, item.reference, nullptr, kFileFlags, buffer);
        if (status == 0) {
          std::string extension = extensionOf(item.name);
          std::transform(extension.begin(), extension.end(), extension.begin(),
                         [](unsigned char c) { return std::toupper(c); });
          // The object is made while the file still exists. Until the weaving below, the plain
          // pointers in objects are the only hold on it.
          objects.push_back({item.name, new TOleObject(buffer.fileName.c_str(), extension == "OLE")});
        }
        // The file goes whether or not the item could be read.
        files.remove(buffer.fileName);
      } else {
        body += resString(5097);
      }
    }
  }
  if (status == 0) {
    auto items = std::make_unique<VOrdCollect>();
    std::size_t at = 0;
    bool markers = true;
    // Takes the objects in order and moves at forward past each marker. With the body "Hi
    // [FILE01.bmp] bye" the marker opens at 3 and closes at 14, so the items are "Hi ", the object
    // and " bye".
    for (auto& [name, object] : objects) {
      if (markers) {
        // The closing bracket is left out of the search because sendMessage may put the progId in
        // between, as in "[FILE01.ole(Chart)]".
        std::size_t open = body.find("[" + name, at);
        std::size_t close = open == std::string::npos ? std::string::npos : body.find(']', open);
        if (close == std::string::npos) {
          // Without its marker the rest of the text goes first and every
          // further object after it.
          markers = false;
          if (at < body.size()) items->add(new VString(body.substr(at)));
          // Moving to the end keeps the rest of the text from being added a second time after the
          // loop.
          at = body.size();
        } else {
          if (open > at) items->add(new VString(body.substr(at, open - at)));
          at = close + 1;
        }
      }
      items->add(object);
    }
    if (at < body.size()) items->add(new VString(body.substr(at)));
    if (message->items) message->items->deleteAll();
    message->items = std::move(items);
  } else {
    // On failure no collection has taken the objects, so they are deleted here.
    for (auto& made : objects) delete made.second;
  }
  if (handle) vim().closeMessage(handle);
  if (status != 0) failed(5105);
  // The words are asked for after the message is closed but while the session is still open.
  return mapVimStatus(status);
}

// Turns the items into one text and a list of attachments, then sends through SMI or VIM. An
// interactive send on an open session skips openSession, so SMI must have been loaded before or
// the result is kMailNoSendLibrary.
int TMBVIM::sendMessage(VWindow* ownerWindow, TMailMessage* message, bool interactive) {
  if (!message) return kMailFailure;
  message->recipientResults.clear();
  bool opened = false;
  if (!isOpen()) {
    int result = openSession(ownerWindow, interactive);
    if (result != kMailOk) return result;
    opened = true;
  }
  std::string text;
  std::vector<SmiAttachment> attachments;
  std::vector<std::string> recipients;
  // Lives until the function ends, because both ways of sending read the attachments by path after
  // the loop.
  TAttachmentFiles files;
  bool unresolved = false;
  int result = kMailOk;
  if (message->items) {
    for (std::size_t i = 0; message->recipients && i < message->recipients->count(); ++i) {
      if (auto* address = dynamic_cast<VString*>(message->recipients->at(i))) recipients.push_back(address->str());
    }
    for (std::size_t i = 0; i < message->items->count(); ++i) {
      VObject* item = message->items->at(i);
      if (auto* run = dynamic_cast<VString*>(item)) {
        text += run->str();
        continue;
      }
      auto* picture = dynamic_cast<TBitMap*>(item);
      if (!picture) continue;
      // Checked before the picture is written, so 49 attachments pass and the next picture stops
      // the send.
      if (static_cast<int>(attachments.size()) >= kMaxAttachments) {
        result = kMailTooManyFiles;
        break;
      }
      TOutgoingPicture outgoing;
      if (!writeOutgoing(files, *picture, outgoing)) {
        result = kMailDiskFull;
        break;
      }
      // Links become words in the text and use up no attachment number.
      if (outgoing.link) {
        text += wsprintf(512, resString(5098), outgoing.progId);
        unresolved = true;
        continue;
      }
      SmiAttachment attachment;
      attachment.path = outgoing.path;
      // The number is the count so far plus one: with two attachments present, an extension "wmf"
      // gives "FILE03.wmf".
      attachment.name = wsprintf(64, "FILE%02d.", static_cast<int>(attachments.size() + 1)) + outgoing.extension;
      attachment.progId = outgoing.progId;
      // The marker carries the attachment's exact name, since fillMessage finds the place by it.
      // For an object the progId follows in parentheses, as in "[FILE03.wmf(Chart)]".
      text += "[" + attachment.name + (outgoing.object ? "(" + outgoing.progId + ")" : std::string()) + "]";
      attachments.push_back(std::move(attachment));
    }
  } else {
    for (std::size_t i = 0; message->recipients && i < message->recipients->count(); ++i) {
      if (auto* address = dynamic_cast<VString*>(message->recipients->at(i))) recipients.push_back(address->str());
    }
  }
  // SMI is given the subject, the text and the attachments; the recipients gathered above are used
  // only by the VIM send.
  if (result == kMailOk && interactive) {
    result = smi_ ? mapSmiStatus(smi_->sendMail(0, 0, 0, attachments, message->subject.str(), text, 0, 1, 0))
                  : static_cast<int>(kMailNoSendLibrary);
  } else if (result == kMailOk) {
    VimHandle handle = 0;
    int status = vim().createMessage(session_, "VIM_MAIL", handle);
    // From here each step runs only while status is 0, so the first failure skips the rest and is
    // the one reported.
    for (std::size_t i = 0; status == 0 && i < recipients.size(); ++i) {
      VimAddress recipient;
      recipient.addressClass = kRecipientEntry;
      recipient.nameType = kNameType;
      recipient.name = recipients[i];
      recipient.addressType = kNameType;
      status = vim().setMessageRecipient(handle, kRecipientTo, recipient);
    }
    const std::string& subject = message->subject.str();
    if (status == 0) {
      status = vim().setMessageHeader(handle, kAttributeSubject, static_cast<std::int16_t>(subject.size()), subject);
    }
    const std::string& name = message->senderName.str();
    // An empty sender name is left out instead of being sent as an empty header; the origin below
    // is treated the same way.
    if (status == 0 && !name.empty()) {
      status = vim().setMessageHeader(handle, kVimAttributeFromName, static_cast<std::int16_t>(name.size()), name);
    }
    const std::string origin = mailmime::originValue(message->trail);
    if (status == 0 && !origin.empty()) {
      status = vim().setMessageHeader(handle, kVimAttributeOrigin, static_cast<std::int16_t>(origin.size()), origin);
    }
    if (status == 0) {
      VimBuffer buffer;
      buffer.data = text;
      status = vim().setMessageItem(handle, kItemText, "VIM_TEXT", 0, "Message Text", buffer);
    }
    for (std::size_t i = 0; status == 0 && i < attachments.size(); ++i) {
      VimBuffer buffer;
      buffer.fileName = attachments[i].path;
      status = vim().setMessageItem(handle, kItemFile, nullptr, kFileFlags, attachments[i].name.c_str(), buffer);
    }
    if (status == 0) status = vim().sendMessage(handle, 0, 0);
    // Only a message that failed is closed here, and only if it was created.
    if (status != 0 && handle) vim().closeMessage(handle);
    result = mapVimStatus(status);
    // Comes after the mapping, so the words belong to the send and not to this query, and before
    // closeSession, since it needs the session.
    keepRecipientResults(*message, status == 0);
  }
  if (result != kMailOk) failed(5108);
  // Closes only what this call opened. After an interactive open there is no session, and this
  // lets SMI go.
  if (opened) closeSession();
  // Reported only when the mail has gone out; a failed send keeps its own code.
  if (result == kMailOk && unresolved) return kMailUnresolvedLinks;
  return result;
}

V_REGISTER(TMBVIM, "TMBVIM", vCreate<TMBVIM>, &TMailBox::classRecord());
