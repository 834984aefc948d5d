/*
 * Reads, sends, marks and deletes mail through the Simple MAPI calls of MAPI.DLL, which the
 * mailboxes of this class share through one static holder. Reading, marking, deleting and name
 * lookup need an open session, while a send opens one for itself when there is none and closes it
 * afterwards. getUnread lists envelopes with their references, and fillMessage later takes such a
 * reference to fetch the body and its files. In a body each attached object stands as one
 * placeholder character, which sendMessage writes and fillMessage takes out again.
 */
#include "mail/mailbox/tmbmapi.h"

#include <filesystem>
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

// The flags and answers of Simple MAPI the mailbox uses.
constexpr std::uint32_t kLogonFlags = 18;        // a new session, mail fetched
constexpr std::uint32_t kFirstUnreadFifo = 288;  // unread only, in order of arrival
constexpr std::uint32_t kFirstUnread = 32;       // unread only
// 192 is 128 + 64, the bits of kWholePeek and kEnvelopeMarkRead together: only the envelope is
// read, and the message stays unread.
constexpr std::uint32_t kEnvelopePeek = 192;
constexpr std::uint32_t kWholePeek = 128;
constexpr std::uint32_t kEnvelopeMarkRead = 64;
constexpr std::uint32_t kResolveFlags = 1032;
constexpr std::uint32_t kInteractiveSend = 9;  // the log-on and send dialogs
constexpr int kMaxAttachments = 49;

// The holder is made on first use and outlives the single mailboxes, so several of them can work
// with the same loaded library.
TSharedLibrary<SimpleMapi>& library() {
  static TSharedLibrary<SimpleMapi> l;
  return l;
}
SimpleMapi& mapi() { return library().calls(); }

}  // namespace

TMBMAPI::TMBMAPI() { mailSystemKind = kMailMapi; }

// closeSession gives the library back itself. The second test catches a mailbox that holds the
// library without a session, as an interactive openSession leaves it.
TMBMAPI::~TMBMAPI() {
  if (isOpen()) closeSession();
  if (holdsLibrary_) freeLibrary();
}

int TMBMAPI::loadLibrary() { return library().load(&mapiLoadLibrary, "MAPI.DLL"); }
void TMBMAPI::freeLibrary() { library().free(); }
int TMBMAPI::libraryUsers() { return library().users(); }

std::uintptr_t TMBMAPI::window() const { return reinterpret_cast<std::uintptr_t>(owner); }

// Reads the MAPI entry of the MAIL section in the Windows profile; a missing entry gives the
// default 0 and counts as not available.
bool TMBMAPI::isAvailable() const { return GetProfileInt("MAIL", "MAPI", 0) != 0; }

// Takes the library first, then logs on. A failed log-on gives the library back at once, so a
// failure leaves the mailbox holding nothing.
int TMBMAPI::openSession(VWindow* ownerWindow, bool interactive) {
  owner = ownerWindow;
  lastOperation = VString();
  statusText = VString();
  // A mailbox takes one hold at most; a second open must not add another, since closeSession gives
  // back just one.
  if (!holdsLibrary_) {
    if (loadLibrary() != kMailOk) {
      statusText = VString(wsprintf(512, resString(7528), "MAPI.DLL"));
      failed(5101);
      return kMailFailure;
    }
    holdsLibrary_ = true;
  }
  // An interactive open stops here with the library held and session_ still 0, so isOpen() stays
  // false and the send itself brings up the log-on.
  if (interactive) return kMailOk;
  int result = mapi().logon(window(), loginName.str(), password.str(), kLogonFlags, 0, session_);
  if (result != kMailOk) {
    session_ = 0;
    freeLibrary();
    holdsLibrary_ = false;
    failed(5101);
  }
  return result;
}

// Also serves a mailbox that has only the library: without a session the log-off is skipped and
// the result is kMailOk. The log-off comes before the library goes, because it is a call into that
// library, and before owner is cleared, because window() reads it.
int TMBMAPI::closeSession() {
  int result = kMailOk;
  if (session_ != 0) {
    result = mapi().logoff(session_, window(), 0, 0);
    session_ = 0;
  }
  if (holdsLibrary_) {
    freeLibrary();
    holdsLibrary_ = false;
  }
  owner = nullptr;
  if (result != kMailOk) failed(5102);
  return result;
}

// Puts the address found in place of the name and returns the same string. With no session or no
// match the name comes back as it was, so the caller can't tell a failure from the return value.
VString& TMBMAPI::resolveName(VString& name) {
  if (!isOpen()) return name;
  std::unique_ptr<MapiRecipDesc> recipient;
  int result = mapi().resolveName(session_, window(), name.str(), kResolveFlags, 0, recipient);
  if (result == kMailOk && recipient) {
    name = VString(recipient->address);
    mapi().freeBuffer(recipient.get());
  } else {
    failed(5103);
  }
  return name;
}

// Marks by reading: without the peek bit of 128, fetching the envelope sets the message to read.
// The content fetched is dropped.
int TMBMAPI::markRead(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  std::unique_ptr<MapiMessage> read;
  int result = mapi().readMail(session_, window(), message->reference, kEnvelopeMarkRead, 0, read);
  if (result == kMailOk) mapi().freeBuffer(read.get());
  else failed(5107);
  return result;
}

int TMBMAPI::deleteMessage(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  int result = mapi().deleteMail(session_, window(), message->reference, 0, 0);
  if (result != kMailOk) failed(5104);
  return result;
}

// Walks the unread messages by handing each id back as the seed for the next search. A failure
// part of the way ends the walk, and the messages added before it stay in the list.
int TMBMAPI::getUnread(VOrdCollect* messages) {
  if (!messages || !isOpen()) return kMailFailure;
  std::string id;
  std::uint32_t find = kFirstUnreadFifo;
  int result = mapi().findNext(session_, window(), "", "", find, 0, id);
  // A system that cannot promise the order still finds every one, asked
  // the same way for each next one.
  if (result == kMailNotSupported) {
    find = kFirstUnread;
    result = mapi().findNext(session_, window(), "", "", find, 0, id);
  }
  while (result == kMailOk) {
    std::unique_ptr<MapiMessage> read;
    result = mapi().readMail(session_, window(), id, kEnvelopePeek, 0, read);
    if (result != kMailOk) break;
    auto* message = new TMailMessage;
    message->reference = id;
    message->hasReference = true;
    // A read that succeeds without a message still yields an entry, with only its reference filled
    // in.
    if (read) {
      message->subject = VString(read->subject);
      message->senderName = VString(read->originator.name);
      message->senderAddress = VString(read->originator.address);
      message->messageId = read->messageId;
      message->headers = read->headers;
    }
    messages->add(message);
    mapi().freeBuffer(read.get());
    VNotifier::instance().yield();
    // The search writes its answer into id, so the seed has to be a copy of its own.
    std::string seed = id;
    result = mapi().findNext(session_, window(), "", seed, find, 0, id);
  }
  // Running out of messages is the normal end of the walk and also the answer of an empty mailbox,
  // so neither counts as a failure.
  if (result == kMailNoMessages) result = kMailOk;
  if (result != kMailOk) failed(5106);
  return result;
}

// Fetches the whole message without marking it read and cuts its text at the file positions into a
// row of strings and objects. For the text "abXcd" with a file at position 2 the items are "ab",
// the object and "cd". The items the message had are replaced only after the read has succeeded.
int TMBMAPI::fillMessage(TMailMessage* message) {
  if (!message || !isOpen()) return kMailFailure;
  std::unique_ptr<MapiMessage> read;
  int result = mapi().readMail(session_, window(), message->reference, kWholePeek, 0, read);
  if (result != kMailOk || !read) {
    failed(5105);
    return result != kMailOk ? result : kMailFailure;
  }
  auto items = std::make_unique<VOrdCollect>();
  // Objects whose position is negative or past the end of the text wait here and go in after the
  // last piece of text.
  std::vector<VObject*> aside;
  const std::string& text = read->noteText;
  std::size_t at = 0;
  for (const MapiFileDesc& file : read->files) {
    bool embedded = (file.flags & (MAPI_OLE | MAPI_OLE_STATIC)) != 0;
    auto* object = new TOleObject(file.pathName.c_str(), embedded);
    std::error_code ignored;
    // The object is made before its file goes, and a file that can't be removed doesn't stop the
    // message.
    std::filesystem::remove(file.pathName, ignored);
    if (file.position >= 0 && static_cast<std::size_t>(file.position) < text.size()) {
      std::size_t position = static_cast<std::size_t>(file.position);
      if (position > at) items->add(new VString(text.substr(at, position - at)));
      items->add(object);
      // The placeholder character at the position goes.
      at = position + 1;
    } else {
      aside.push_back(object);
    }
  }
  if (at < text.size()) items->add(new VString(text.substr(at)));
  for (VObject* object : aside) items->add(object);
  if (message->items) message->items->deleteAll();
  message->items = std::move(items);
  message->identity = read->identity;
  mapi().freeBuffer(read.get());
  return kMailOk;
}

// Builds one text and one list of files from the message's items, then sends both in a single
// call. A problem inside the loops sets result and breaks instead of returning, so a session
// opened here is still closed at the end.
int TMBMAPI::sendMessage(VWindow* ownerWindow, TMailMessage* message, bool interactive) {
  if (!message) return kMailFailure;
  bool opened = false;
  if (!isOpen()) {
    int result = openSession(ownerWindow, interactive);
    if (result != kMailOk) return result;
    opened = true;
  }
  MapiMessage out;
  out.subject = message->subject.str();
  out.flags = 1;
  out.originator.name = message->senderName.str();
  if (!message->trail.empty()) out.headers.emplace_back(mailmime::kOriginHeader, mailmime::originValue(message->trail));
  // Stands outside the loop because sendMail takes the files by path, after the last one has been
  // written.
  TAttachmentFiles files;
  bool unresolved = false;
  int result = kMailOk;
  if (message->items) {
    for (std::size_t i = 0; message->recipients && i < message->recipients->count(); ++i) {
      if (auto* address = dynamic_cast<VString*>(message->recipients->at(i))) {
        MapiRecipDesc recipient;
        recipient.recipClass = 1;
        recipient.name = address->str();
        out.recipients.push_back(recipient);
      }
    }
    for (std::size_t i = 0; i < message->items->count() && result == kMailOk; ++i) {
      VObject* item = message->items->at(i);
      if (auto* run = dynamic_cast<VString*>(item)) {
        out.noteText += run->str();
        continue;
      }
      auto* picture = dynamic_cast<TBitMap*>(item);
      if (!picture) continue;
      // The check comes before a picture is written, so 49 files pass and the next picture ends
      // the send with kMailTooManyFiles. A link met at that point is refused too.
      if (static_cast<int>(out.files.size()) >= kMaxAttachments) {
        result = kMailTooManyFiles;
        break;
      }
      TOutgoingPicture outgoing;
      if (!writeOutgoing(files, *picture, outgoing)) {
        result = kMailDiskFull;
        break;
      }
      // A link goes out as words in the text and takes no file and no placeholder.
      if (outgoing.link) {
        out.noteText += wsprintf(512, resString(5098), outgoing.progId);
        unresolved = true;
        continue;
      }
      MapiFileDesc file;
      file.flags = outgoing.object ? MAPI_OLE : 0u;
      // The position is the length of the text before the placeholder: after "ab" it is 2, and the
      // "X" added below lands at index 2.
      file.position = static_cast<std::int32_t>(out.noteText.size());
      file.pathName = outgoing.path;
      // An object with a progId goes under that name; any other picture gets a numbered one, so
      // the third file with extension "bmp" is "FILE03.bmp".
      file.fileName = outgoing.object && !outgoing.progId.empty()
                          ? outgoing.progId
                          : wsprintf(64, "FILE%02d.", static_cast<int>(out.files.size() + 1)) + outgoing.extension;
      out.files.push_back(file);
      out.noteText += "X";
    }
  }
  message->recipientResults.clear();
  if (result == kMailOk) {
    result = mapi().sendMail(session_, window(), out, interactive ? kInteractiveSend : 0, 0);
    std::vector<RecipientResult> results;
    // Asked for even after a failed send, which is when the answers per recipient differ most from
    // the overall result; it must come before closeSession, as it needs session_.
    if (!interactive && mapi().recipientResults(session_, results) == kMailOk) {
      for (const RecipientResult& r : results) message->recipientResults.push_back(recipientResultOf(r, result == 0));
    }
  }
  if (result != kMailOk) failed(5108);
  // Closes only what this call opened. After an interactive open there is no session to log off,
  // and this gives the library back.
  if (opened) closeSession();
  // The mail has gone out at this point; the separate code tells the caller that links were
  // replaced by words.
  if (result == kMailOk && unresolved) return kMailUnresolvedLinks;
  return result;
}

void TMBMAPI::endRun() {
  if (isOpen()) mapi().endRun(session_);
}

V_REGISTER(TMBMAPI, "TMBMAPI", vCreate<TMBMAPI>, &TMailBox::classRecord());
