#include "mail/postmaster/tmailconversion.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/thandle.h"
#include "foundation/ttime.h"
#include "frame/window/ctopview.h"
#include "mail/mailbox/tmailbox.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/mailinfoblock.h"
#include "platform/mailapi/mime/mailmime.h"
#include "mail/postmaster/tmailrecords.h"
#include "platform/views/core/vcollect.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"

TPostMasterRun::~TPostMasterRun() = default;

namespace {

constexpr std::string_view kSubjectTag = "Konferra: ";
constexpr std::string_view kPathMarker = "%*Path: ";
constexpr std::string_view kCrLf = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimEnd(std::string text) {
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}

std::string trim(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  return trimEnd(text.substr(start));
}

std::string text(unsigned id) {
  std::string loaded;
  LoadString(id, loaded);
  return loaded;
}

bool sameAddress(std::string_view a, std::string_view b) { return !a.empty() && lstrcmpi(a, b) == 0; }

std::vector<TLiveGraphic*> liveItems(VOrdCollect& items) {
  std::vector<TLiveGraphic*> found;
  for (std::size_t i = 0; i < items.count(); ++i) {
    if (auto* live = dynamic_cast<TLiveGraphic*>(items.at(i))) found.push_back(live);
  }
  return found;
}

// The databases a comment made from mail came through: the first path line
// of its origin text, which is the one this database wrote.
std::vector<std::string> pathOf(std::string_view origin) {
  std::vector<std::string> databases;
  std::size_t at = origin.find(kPathMarker);
  if (at == std::string_view::npos) return databases;
  std::string_view line = origin.substr(at + kPathMarker.size());
  line = line.substr(0, line.find(kCrLf));
  while (!line.empty()) {
    std::size_t comma = line.find(", ");
    std::string name = trim(std::string(line.substr(0, comma)));
    if (!name.empty()) databases.push_back(name);
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 2);
  }
  return databases;
}

// Removes the streams an attempt saved when its comment is not stored.
void removeStreams(Conference& topic, const std::vector<TSHandle>& saved) {
  for (const TSHandle& handle : saved) {
    if (std::unique_ptr<TDBStream> stream = topic.openObjectStream(&handle)) stream->remove();
  }
}

// Keeps the topic as the frame's mail topic while it lives.
class MailTopic {
 public:
  MailTopic(CTopView& frame, Conference* topic) : frame_(frame) { frame_.setMailTopic(topic); }
  ~MailTopic() { frame_.setMailTopic(nullptr); }
  MailTopic(const MailTopic&) = delete;
  MailTopic& operator=(const MailTopic&) = delete;

 private:
  CTopView& frame_;
};

// The mailboxes the PostMaster sends through: the first of each kind.
struct SendingBoxes {
  TMBMAPI* mapi = nullptr;
  TMBVIM* vim = nullptr;
};

SendingBoxes sendingBoxes(VOrdCollect* systems) {
  SendingBoxes boxes;
  for (std::size_t i = 0; systems && i < systems->count(); ++i) {
    if (!boxes.mapi) boxes.mapi = dynamic_cast<TMBMAPI*>(systems->at(i));
    if (!boxes.vim) boxes.vim = dynamic_cast<TMBVIM*>(systems->at(i));
  }
  return boxes;
}

// The mailbox through which a member is mailed a comment, or null: a
// comment made from mail (its origin names the sender's address) goes to
// everybody but that address, any other to everybody but its author, and
// nobody is mailed through a kind of mail system that is not set up.
TMailBox* mailboxFor(const TUser& user, const std::string& sender, const std::string& author,
                     const SendingBoxes& boxes) {
  if (!sender.empty() ? sameAddress(user.mailName.view(), sender) : user.name().str() == author) return nullptr;
  switch (user.mailSystem) {
    case kMailMapi:
    case kMailMicrosoft:
      return boxes.mapi;
    case kMailVim:
    case kMailCcMail:
    case kMailNotes:
      return boxes.vim;
    default:
      return nullptr;
  }
}

class PausedTimer {
 public:
  explicit PausedTimer(CTopView& frame) : frame_(frame) { frame_.pauseTimer(); }
  ~PausedTimer() { frame_.resumeTimer(); }
  PausedTimer(const PausedTimer&) = delete;
  PausedTimer& operator=(const PausedTimer&) = delete;

 private:
  CTopView& frame_;
};

}  // namespace

const VObject* routedTopic(const VDictionary* routing, const std::string& address) {
  if (!routing || address.empty()) return nullptr;
  for (std::size_t i = 0; i < routing->count(); ++i) {
    const VAssoc* pair = routing->pairAt(i);
    const auto* key = dynamic_cast<const VString*>(pair->key);
    if (key && sameAddress(key->view(), address)) return pair->value;
  }
  return nullptr;
}

TMailTrail mailTrailOf(const TMailMessage& message) {
  TMailTrail trail;
  for (const auto& [name, value] : message.headers) {
    if (lstrcmpi(name, mailmime::kOriginHeader) == 0) {
      trail.databases = mailmime::originDatabases(value);
      break;
    }
  }
  trail.rule = mailmime::automaticMark(message.headers, message.senderAddress.str());
  trail.automatic = !trail.rule.empty();
  return trail;
}

TMailConversion::TMailConversion(CTopView& frame, TPostMasterRun& run, std::string database)
    : frame_(frame), run_(run), database_(std::move(database)) {}

ConfManager* TMailConversion::manager() const {
  Server* server = frame_.server();
  return server ? server->manager() : nullptr;
}

void TMailConversion::storeFailed(TMailMessage& message, TMailBox& mailbox, Conference& topic) {
  // It stays unread to be offered again; a full disk fails it at every
  // run, and once in the log says it.
  if (TMailRecords(manager()).firstStoreFailure(message.identity)) run_.mailError(101, &mailbox, true, topic.name());
}

VString TMailConversion::routingDetail(const TMailMessage& message) const {
  return VString(wsprintf(1024, text(560), message.senderName.str(), message.subject.str()));
}

int TMailConversion::markDone(TMailMessage& message, TMailBox& mailbox) {
  return (mailbox.flags & TMailBox::kDeleteReceived) ? mailbox.deleteMessage(&message) : mailbox.markRead(&message);
}

int TMailConversion::setAside(TMailMessage& message, TMailBox& mailbox) {
  int result = markDone(message, mailbox);
  if (result == 0) return 1;
  run_.mailError(result, &mailbox, true, VString());
  return 0;
}

bool TMailConversion::isMemberAddress(Conference& topic, const std::string& address) {
  std::unique_ptr<VOrdCollect> members = topic.getMemberUsers();
  bool found = false;
  for (std::size_t i = 0; members && i < members->count(); ++i) {
    auto* user = dynamic_cast<TUser*>(members->at(i));
    if (user && sameAddress(user->mailName.view(), address)) found = true;
  }
  if (members) members->deleteAll();
  return found;
}

bool TMailConversion::isAuthorsAddress(const std::string& author, const std::string& address) {
  Server* server = frame_.server();
  TDirectory* directory = server ? server->directory() : nullptr;
  if (!directory || author.empty()) return false;
  std::unique_ptr<TUser> user = directory->findEntry(VString(author));
  return user && !dynamic_cast<TUserGroup*>(user.get()) && sameAddress(user->mailName.view(), address);
}

int TMailConversion::mailToAppend(TMailMessage& message, TMailBox& mailbox, const VDictionary* routing,
                                  const TMailTrail& trail, Outcome* outcome) {
  Outcome dummy;
  Outcome& result = outcome ? *outcome : dummy;
  const std::string& address = message.senderAddress.str();

  // A message that was here before would go round for ever; an automatic
  // answer is nobody's comment, unless another database relays it.
  if (std::any_of(trail.databases.begin(), trail.databases.end(),
                  [this](const std::string& name) { return sameAddress(name, database_); })) {
    result = Outcome::kLooped;
    return setAside(message, mailbox);
  }
  if (trail.automatic && trail.databases.empty()) {
    result = Outcome::kAutomatic;
    run_.logOnce(VString(wsprintf(2048, text(7535), text(TMailBox::kindTextId(mailbox.mailSystemKind)).c_str(),
                                  trail.rule.c_str(), address.c_str(), message.subject.str().c_str())));
    return setAside(message, mailbox);
  }

  result = Outcome::kRefused;
  Conference* topic = nullptr;
  CTopView::FoundConference found;
  const VObject* routedTo = routedTopic(routing, address);
  const bool routed = routedTo != nullptr;
  if (routed) {
    const auto* handle = dynamic_cast<const CHandle*>(routedTo);
    topic = handle ? frame_.findLoadedConf(*handle) : nullptr;
    if (!topic) {
      run_.mailError(104, &mailbox, true, routingDetail(message));
      return setAside(message, mailbox);
    }
  } else {
    std::string tag(kSubjectTag);
    std::string subject = message.subject.str();
    AnsiUpper(tag);
    AnsiUpper(subject);
    std::size_t at = subject.find(tag);
    if (at != std::string::npos) {
      std::string name = trim(subject.substr(at + tag.size()));
      if (!name.empty()) found = frame_.findConferenceByName(VString(name));
      topic = found.topic;
    }
    if (!topic) {
      // A mailbox that also takes other mail leaves that mail alone.
      if (mailbox.flags & TMailBox::kIgnoreForeign) {
        result = Outcome::kIgnored;
        return 1;
      }
      run_.mailError(103, &mailbox, true, routingDetail(message));
      return setAside(message, mailbox);
    }
    // A private topic takes mail only from its members' addresses.
    if (topic->priority() == CInfo::kPrivate && !isMemberAddress(*topic, address)) {
      run_.mailError(104, &mailbox, true, routingDetail(message));
      return setAside(message, mailbox);
    }
  }
  if (topic->priority() == CInfo::kRoot) {
    run_.mailError(102, &mailbox, true, VString());
    return setAside(message, mailbox);
  }

  result = Outcome::kFailed;
  if (int filled = mailbox.fillMessage(&message); filled != 0) {
    run_.mailError(filled, &mailbox, true, VString());
    return 0;
  }
  // Mail offered again (its mark was lost, the mailbox numbered its mail
  // afresh) is a comment already.
  TMailRecords records(manager());
  if (records.wasStored(message.identity)) {
    result = Outcome::kDuplicate;
    return setAside(message, mailbox);
  }

  auto comment = std::make_unique<CAppend>();
  std::unique_ptr<VOrdCollect> items = std::move(message.items);
  if (!items) items = std::make_unique<VOrdCollect>();
  if (items->count() > 0) {
    if (auto* last = dynamic_cast<VString*>(items->at(items->count() - 1))) *last = VString(trimEnd(last->str()));
  }

  std::string origin = MailInfoBlock::receivedFrom(message.senderName.str(), address);
  if (!trail.databases.empty()) {
    std::string path;
    for (const std::string& name : trail.databases) path += (path.empty() ? "" : ", ") + name;
    origin += std::string(kPathMarker) + path + std::string(kCrLf);
  }
  std::string penName = message.senderName.str();
  std::string author = address;
  if (items->count() > 0) {
    if (auto* first = dynamic_cast<VString*>(items->at(0))) {
      MailInfoBlock::Read block = MailInfoBlock::read(first->view());
      if (block.found) {
        penName = block.penName;
        // A block names its author; only the author's own address or a
        // relay the supervisor set up may speak for that user.
        if (isAuthorsAddress(block.author, address) || routed) author = block.author;
      }
      if (block.found && block.complete) {
        origin += block.before;
        *first = VString(block.rest);
      }
    }
  }

  std::vector<TSHandle> saved;
  {
    MailTopic current(frame_, topic);
    for (TLiveGraphic* live : liveItems(*items)) {
      live->deactivate();
      live->closeObject();
      live->setSource(
          nullptr,
          [this](std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& object) {
            frame_.mailStreamProvider(context, handle, object);
          },
          0);
      bool storedBefore = !live->streamHandle()->isEmpty();
      if (!live->save()) {
        removeStreams(*topic, saved);
        items->deleteAll();
        storeFailed(message, mailbox, *topic);
        return 0;
      }
      if (!storedBefore && !live->streamHandle()->isEmpty()) saved.push_back(*live->streamHandle());
    }
  }

  if (routed) {
    items->insertAt(0, new VString(text(580) + trimEnd(message.subject.str()) + "\r\n\r\n"));
  }
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
  comment->insertPart(CAppend::kPenName, std::make_unique<VString>(penName));
  comment->insertPart(CAppend::kContent, std::move(items));
  const std::string stored = trimEnd(origin);
  comment->insertPart(CAppend::kOrigin, std::make_unique<VString>(stored));

  // The comment, its queue entry and the note that its mail is stored are
  // one commit: a note without its comment would lose the mail, a comment
  // without its note would be stored again when the mail comes back.
  // Nothing that waits or asks runs inside it: the failure is reported,
  // and the index job started, after it.
  const bool queued = isMailedOn(*topic, author, stored);
  std::int32_t number = topic->addAppendWith(std::move(comment), queued,
                                             [&](std::int32_t) { return records.noteStored(message.identity); });
  if (number < 0) {
    removeStreams(*topic, saved);
    storeFailed(message, mailbox, *topic);
    return 0;
  }
  result = Outcome::kStored;
  frame_.checkUpdates();
  frame_.startIndexing(topic, number);
  if (int done = markDone(message, mailbox); done != 0) {
    run_.mailError(done, &mailbox, true, VString());
    return 0;
  }
  return 1;
}

bool TMailConversion::isMailedOn(Conference& topic, const std::string& author, const std::string& origin) {
  const SendingBoxes boxes = sendingBoxes(run_.mailSystems());
  if (!boxes.mapi && !boxes.vim) return false;
  const std::string sender = MailInfoBlock::senderAddressOf(origin);
  std::unique_ptr<VOrdCollect> members = topic.getMemberUsers();
  bool anyone = false;
  for (std::size_t i = 0; members && i < members->count() && !anyone; ++i) {
    auto* user = dynamic_cast<TUser*>(members->at(i));
    anyone = user && mailboxFor(*user, sender, author, boxes);
  }
  if (members) members->deleteAll();
  return anyone;
}

int TMailConversion::appendToMail(Conference* topic, std::int32_t number, TMailTrail* trail, SendOutcome* outcome) {
  SendOutcome dummy;
  SendOutcome& left = outcome ? *outcome : dummy;
  left = SendOutcome::kDone;
  PausedTimer paused(frame_);
  if (!run_.isPostMasterOn()) {
    frame_.beep();
    return kMailFailure;
  }
  VOrdCollect* systems = run_.mailSystems();
  if (!topic) return kMailFailure;
  if (!systems || systems->isEmpty()) return kMailOk;

  std::unique_ptr<VOrdCollect> members = topic->getMemberUsers();
  if (!members || members->isEmpty()) return kMailOk;
  struct Members {
    VOrdCollect* list;
    ~Members() { list->deleteAll(); }
  } ownedMembers{members.get()};

  std::unique_ptr<VOrdCollect> read = topic->getAppends(number, number);
  std::unique_ptr<CAppend> comment;
  if (read) {
    if (read->count() > 0) comment.reset(dynamic_cast<CAppend*>(read->removeAt(0)));
    read->deleteAll();
  }
  if (!comment) return kMailOk;

  const SendingBoxes boxes = sendingBoxes(systems);

  std::string author, penName;
  // An anonymous comment is stored with an empty author.
  if (const VString* part = comment->textPart(CAppend::kAuthor); part && !part->isEmpty()) {
    author = part->str();
    if (const VString* pen = comment->textPart(CAppend::kPenName)) penName = pen->str();
  } else {
    penName = text(346);
  }
  VString subject(std::string(kSubjectTag) + topic->name().str());

  std::unique_ptr<VOrdCollect> items = takeObjectOf<VOrdCollect>(comment->detachPart(CAppend::kContent).release());
  if (!items) return kMailOk;
  std::string trailing;
  if (const VString* origin = comment->textPart(CAppend::kOrigin)) trailing = origin->str();

  const std::string sender = MailInfoBlock::senderAddressOf(trailing);
  // Whoever has it from an earlier try is left out.
  TMailRecords records(manager());
  TMailRecords::Delivery delivery = records.delivery(topic->number(), number);
  auto mapiList = std::make_unique<VOrdCollect>();
  auto vimList = std::make_unique<VOrdCollect>();
  for (std::size_t i = 0; i < members->count(); ++i) {
    auto* user = dynamic_cast<TUser*>(members->at(i));
    TMailBox* box = user ? mailboxFor(*user, sender, author, boxes) : nullptr;
    if (!box || delivery.has(user->mailName.str())) continue;
    (box == boxes.mapi ? mapiList : vimList)->add(new VString(user->mailName));
  }

  // The mail names every database it passed, this one last, so that it
  // never comes back in.
  std::vector<std::string> passed = pathOf(trailing);
  passed.push_back(database_);
  if (trail) trail->databases = passed;

  TTime when(static_cast<std::uint32_t>(comment->time()));
  std::string stamp = when.shortDateString()->str() + ", " + when.timeString(TTime::kNoSeconds)->str();
  items->insertAt(0, new VString(MailInfoBlock::write(trailing, penName, author, stamp)));

  MailTopic current(frame_, topic);
  for (TLiveGraphic* live : liveItems(*items)) {
    live->setSource(
        nullptr,
        [this](std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& object) {
          frame_.mailStreamProvider(context, handle, object);
        },
        0);
  }

  TMailMessage message;
  message.subject = subject;
  message.senderName = VString(penName);
  message.trail = std::move(passed);
  message.items = std::move(items);
  int result = kMailOk;
  bool forGood = false;
  auto send = [&](TMailBox* mailbox, std::unique_ptr<VOrdCollect>& list) {
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < list->count(); ++i) addresses.push_back(static_cast<VString*>(list->at(i))->str());
    message.recipients = std::move(list);
    result = mailbox->sendMessage(&frame_, &message, false);
    if (result == kMailUnresolvedLinks) result = kMailOk;
    list = std::move(message.recipients);
    bool waiting = false;      // a recipient to try again
    bool failedWhole = false;  // the send failed before any recipient had it
    if (message.recipientResults.empty()) {
      if (result == kMailOk) delivery.sent.insert(addresses.begin(), addresses.end());
      else waiting = true;
    }
    for (const TRecipientResult& r : message.recipientResults) {
      switch (r.outcome) {
        case TRecipientResult::Outcome::kSent:
          delivery.sent.insert(r.address);
          break;
        case TRecipientResult::Outcome::kRefusedForGood: {
          // That address's failure alone, written once: it is not tried again.
          delivery.refused.insert(r.address);
          VString words = mailbox->statusText;
          mailbox->lastOperation = VString(text(5108));
          mailbox->statusText = VString(r.address + ": " + r.text);
          run_.mailError(kMailUnknownRecipient, mailbox, true, VString());
          mailbox->statusText = words;
          break;
        }
        case TRecipientResult::Outcome::kRefusedForNow:
          waiting = true;
          break;
        case TRecipientResult::Outcome::kNotSent:
          waiting = true;
          failedWhole = true;
          break;
      }
    }
    records.noteDelivery(topic->number(), number, delivery);
    // A comment that can never go as it is goes nowhere. When each
    // recipient's fate is known, the refusals for good were told one by
    // one, and one refused for now is only tried again.
    const bool eachTold = !message.recipientResults.empty() && !failedWhole;
    forGood = result == kMailTooManyFiles || result == kMailTextTooLarge || result == kMailAmbiguousRecipient ||
              (result == kMailUnknownRecipient && message.recipientResults.empty());
    if (!eachTold || forGood) run_.mailError(result, mailbox, true, VString());
    if (waiting && !forGood) left = SendOutcome::kRetry;
    if (eachTold) result = kMailOk;
  };
  if (boxes.mapi && !mapiList->isEmpty()) send(boxes.mapi, mapiList);
  if (result == kMailOk && !forGood && boxes.vim && !vimList->isEmpty()) send(boxes.vim, vimList);
  mapiList->deleteAll();
  vimList->deleteAll();
  if (forGood) left = SendOutcome::kDone;
  return result;
}
