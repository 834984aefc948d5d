/*
 * Runs the mail gateway while the logged-in user is the database's PostMaster. A start builds the
 * mailbox collection and the conversion, fills in passwords and opens sessions. A run then turns
 * unread mail into comments and, only if that part succeeded and was not stopped, works through
 * the update queue and mails its comments. Both parts use the same mailbox collection, which a
 * restart deletes and reads anew, so no mailbox pointer may be kept across one. Failures pass
 * through mailError, which logs each wording once for a mailbox until that mailbox works again.
 */
#include "mail/postmaster/tpostmaster.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "foundation/terrormgr.h"
#include "foundation/thandle.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "frame/window/ctopview.h"
#include "mail/dialogs/cmaildlg.h"
#include "mail/dialogs/cmailpassdlg.h"
#include "mail/dialogs/cpostdlg.h"
#include "mail/dialogs/mailsystemquery.h"
#include "frame/topics/tloadedtopics.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/postmaster/mailerror.h"
#include "mail/postmaster/tmailrecords.h"
#include "platform/mailapi/mime/secretstore.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/records/cupdateevent.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"

namespace {

// Percent on the progress bar: incoming mail fills it to 50, then each queued comment adds 2. The
// queue's length is not known beforehand, so the bar waits at 95 from the 23rd comment on.
constexpr int kIncomingShare = 50;
constexpr int kOutgoingStep = 2;
constexpr int kOutgoingEnd = 95;

constexpr std::uint32_t kPruneEvery = 24 * 60 * 60;

// Null when the frame, its server or the manager is not there; callers test for it.
ConfManager* managerOf(CTopView* frame) { return frame && frame->server() ? frame->server()->manager() : nullptr; }

// The name the database goes by in the origin header of its mail: the
// address of its first mailbox that has one. Company name and server
// handle will not do: two sites of one company hold the same.
std::string trailName(const VOrdCollect* systems, const std::string& fallback) {
  // The order of the mailboxes counts: the first address with an '@' is used, in lower case, so
  // "Post@Site" and "post@site" give one name. Without such an address the fallback serves, its
  // commas made blanks.
  for (std::size_t i = 0; systems && i < systems->count(); ++i) {
    auto* box = dynamic_cast<const TMailBox*>(systems->at(i));
    std::string address = box ? box->ownAddress() : std::string();
    if (address.find('@') == std::string::npos) continue;
    for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return address;
  }
  std::string name = fallback;
  std::replace(name.begin(), name.end(), ',', ' ');
  return name;
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Whether the comment was written before the moment (a comment not there
// is not).
bool writtenBefore(Conference& topic, std::int32_t number, std::uint32_t moment) {
  // Asks for a range of one comment. The collection is emptied only after the time has been read,
  // since the comment pointer leads into it.
  std::unique_ptr<VOrdCollect> read = topic.getAppends(number, number);
  bool before = false;
  if (read && read->count() > 0) {
    if (auto* comment = dynamic_cast<CAppend*>(read->at(0)))
      before = static_cast<std::uint32_t>(comment->time()) < moment;
  }
  if (read) read->deleteAll();
  return before;
}

// One string for a mailbox, used to remember that its password was asked for; the password itself
// is no part of it.
std::string secretName(const mailmime::SecretKey& key) {
  return key.database + '\n' + std::to_string(key.kind) + '\n' + key.loginName + '\n' + key.dataPath;
}

// Mail read from a directory of this machine and sent through its own
// sendmail needs no password; a mail server does.
bool needsPassword(const TMailBox& box) {
  if (box.isKindOf(TMBMAPI::classRecord())) return !GetProfileString("MAIL", "SMTPServer", "").empty();
  return box.dataPath.view().find("://") != std::string_view::npos;
}

}  // namespace

TPostMaster::TPostMaster() = default;

TPostMaster::~TPostMaster() { closeMailboxes(); }

void TPostMaster::forgetReported(const TMailBox* mailbox) {
  // The entries are pairs of mailbox and wording, so all wordings kept for this mailbox go at
  // once, and a failure that returns later is logged again.
  std::erase_if(reported_, [mailbox](const auto& entry) { return entry.first == mailbox; });
}

void TPostMaster::closeMailboxes() {
  // The entries hold plain pointers to mailboxes about to be deleted. Left in place, they could
  // silence a new mailbox that happens to get an old one's address. The passwords already asked
  // for stay remembered.
  reported_.clear();
  noted_.clear();
  if (systems_) systems_->deleteAll();
  systems_.reset();
}

bool TPostMaster::hasMailSystem(int kind) const {
  // Two kinds share the MAPI object; every other kind is answered by the VIM one.
  return kind == kMailMapi || kind == kMailMicrosoft ? mapi_ != nullptr : vim_ != nullptr;
}

bool TPostMaster::initPostMaster(CTopView& frame) {
  frame_ = &frame;
  // An object that finds its mail system unavailable is dropped and made again at the next start,
  // so a system installed meanwhile is noticed.
  if (!mapi_) mapi_ = std::make_unique<TMBMAPI>();
  if (!mapi_->isAvailable()) mapi_.reset();
  if (!vim_) vim_ = std::make_unique<TMBVIM>();
  if (!vim_->isAvailable()) vim_.reset();
  // Done before the user is checked: if the PostMaster is now someone else, the old mailboxes are
  // gone all the same.
  closeMailboxes();
  ConfManager* manager = managerOf(frame_);
  std::unique_ptr<VString> id = manager ? manager->postMasterId() : nullptr;
  // The letter case counts: "ALICE" is not "Alice".
  on_ = id && !id->isEmpty() && id->view() == frame.userName().view();
  if (!on_) {
    conversion_.reset();
    frame.setPostMaster(false, 0);
    return false;
  }
  // The manager cannot be null from here on: without one there is no id and the method has
  // returned.
  minutes_ = manager->mailCheckMinutes();
  // The mailboxes must be read before the conversion is made, because its trail name is taken from
  // them.
  systems_ = manager->mailSystems();
  const std::string database = frame.server() ? mailDatabaseKey(*frame.server()) : std::string();
  conversion_ = std::make_unique<TMailConversion>(frame, *this, trailName(systems_.get(), database));
  if (systems_) {
    // The passwords are this workstation's: the database never holds one.
    if (std::unique_ptr<mailmime::SecretStore> secrets = mailmime::SecretStore::open()) {
      // Passwords must be in the mailboxes before the sessions open below. The stored ones come
      // first, so that only mailboxes still without one lead to a question.
      lookUpPasswords(*secrets, database, *systems_);
      askMissingPasswords(frame, *secrets, database);
    }
    for (std::size_t i = 0; i < systems_->count(); ++i) {
      auto* box = dynamic_cast<TMailBox*>(systems_->at(i));
      if (!box) continue;
      int result = box->openSession(&frame, false);
      // A general failure while opening is reported as a failed login.
      if (result == kMailFailure) result = kMailLoginFailed;
      if (result != kMailOk) {
        mailError(result, box, true, VString());
        // The mailboxes after the failed one stay closed for now; a run opens any it finds closed.
        // The PostMaster still counts as started.
        break;
      }
      handSeenList(*box);
    }
  }
  // A PostMaster set up before its set-up moment was kept starts now.
  manager->notePostMasterSince(now());
  frame.setPostMaster(true, minutes_);
  VNotifier::instance().yield();
  return true;
}

void TPostMaster::askMissingPasswords(CTopView& frame, mailmime::SecretStore& secrets, const std::string& database) {
  for (std::size_t i = 0; i < systems_->count(); ++i) {
    auto* box = dynamic_cast<TMailBox*>(systems_->at(i));
    if (!box || !box->password.isEmpty() || !needsPassword(*box)) continue;
    mailmime::SecretKey key = mailboxSecretKey(database, *box);
    // Asked once a session: a cancelled question is not put again at every
    // restart of the PostMaster.
    if (!asked_.insert(secretName(key)).second) continue;
    std::optional<std::string> typed;
    // The dialog is over when its constructor returns: no value in typed means that it was
    // cancelled. An empty password that was confirmed is a value and is kept.
    CMailPassDlg ask(&frame, *box, typed);
    if (!typed) continue;
    // Set for the sessions about to open and stored for later starts.
    box->password = VString(*typed);
    secrets.store(key, *typed);
  }
}

void TPostMaster::processMail(int showProgress, int restart) { run(showProgress != 0, restart != 0); }

int TPostMaster::run(bool showProgress, bool restart) {
  // A run yields to the window system between its steps, so another could be asked for before it
  // ends; the flag turns that one away. From here on there is no early return, so the timer and
  // the flag are put right at the end.
  if (!on_ || running_ || !frame_ || !conversion_) return 0;
  running_ = true;
  CTopView& frame = *frame_;
  frame.pauseTimer();
  bool stop = false;
  // The box gets the address of stop and may set it at any time, so the loops below test it at
  // every turn.
  if (showProgress) frame.openProgress(VString(resString(567)), &stop, true);
  // The old value of stop is read after the call and joined to the answer, so a stop once set is
  // never cleared by a later step. Without the box a step only yields.
  auto step = [&](int percent) {
    if (showProgress) stop = frame.setProgress(percent, nullptr) != 0 || stop;
    else VNotifier::instance().yield();
  };
  bool incomingOk = true;
  ConfManager* manager = managerOf(frame_);
  if (systems_) {
    int count = static_cast<int>(systems_->count());
    // Whole-number shares: three mailboxes get 16 percent each, and the second of four messages in
    // the second mailbox shows 2 * 16 / 4 + 16 = 24. The step to 50 after the loop makes up what
    // the division lost.
    int share = kIncomingShare / (count > 0 ? count : 1);
    std::unique_ptr<VDictionary> routing = manager ? manager->mailRouting() : nullptr;
    // lastPrune_ begins at 0, so the first run that has a mailbox collection prunes, and later
    // ones at most once a day.
    if (now() - lastPrune_ >= kPruneEvery) {
      TMailRecords(manager).prune(now());
      lastPrune_ = now();
    }
    for (int k = 0; k < count && incomingOk && !stop; ++k) {
      auto* box = dynamic_cast<TMailBox*>(systems_->at(static_cast<std::size_t>(k)));
      if (!box) continue;
      // A mailbox that could not be opened is tried again at each run.
      if (!box->isOpen()) {
        int opened = box->openSession(&frame, false);
        if (opened == kMailFailure) opened = kMailLoginFailed;
        if (opened != kMailOk) {
          mailError(opened, box, true, VString());
          incomingOk = false;
          break;
        }
        // The session needs the list before getUnread, which would otherwise not know what was
        // read in earlier runs.
        handSeenList(*box);
      }
      VOrdCollect unread;
      int result = box->getUnread(&unread);
      if (result != kMailOk) {
        mailError(result, box, true, VString());
        incomingOk = false;
      } else {
        // Reading worked, so an old failure of this mailbox may be logged again should it return.
        forgetReported(box);
      }
      int n = static_cast<int>(unread.count());
      for (int i = 0; incomingOk && i < n && !stop; ++i) {
        auto* message = static_cast<TMailMessage*>(unread.at(static_cast<std::size_t>(i)));
        // A 0 ends the incoming part for all mailboxes and keeps the outgoing part from starting.
        if (conversion_->mailToAppend(*message, *box, routing.get(), mailTrailOf(*message)) == 0) incomingOk = false;
        if (showProgress) step((i + 1) * share / n + k * share);
      }
      unread.deleteAll();
      // The marks are answered by now; one the server refused is told here,
      // and its mail, offered again, is known as stored then.
      if (auto* vim = dynamic_cast<TMBVIM*>(box)) {
        if (int ended = vim->endReading(); ended != kMailOk) {
          mailError(ended, box, true, VString());
          incomingOk = false;
        }
      }
      // Reached after a failed message or a stop as well, so the mail read up to then is
      // remembered.
      keepSeenList(*box);
      if (showProgress) step((k + 1) * share);
    }
    if (routing) routing->clear(true);
    step(kIncomingShare);
  }
  // Outgoing mail waits until a run has got through the incoming part without failure or stop.
  if (incomingOk && !stop && manager) {
    int percent = kIncomingShare;
    // The server is there, because the manager was reached through it.
    const THandle& own = frame.server()->handle();
    TMailRecords records(manager);
    // Every comment ever written is queued, PostMaster or not: those from
    // before there was one are no news to mail.
    const std::uint32_t since = manager->postMasterSince();
    int dropped = 0;
    // A topic numbers its comments in the order they come: once one is
    // known to be from after the set-up, so is every later one, unread.
    std::map<std::int32_t, std::int32_t> sinceFrom;
    // With false the event is only looked at. It leaves the queue by the call with true further
    // down, so a run that breaks off before that finds it again.
    while (std::unique_ptr<CUpdateEvent> event = manager->takeUpdateEvent(false)) {
      CHandle handle(event->topic, own.first, own.second, own.third);
      // A topic the frame has already loaded is used as it is; another is fetched and held for
      // this one event.
      Conference* topic = frame.findLoadedConf(handle);
      std::unique_ptr<Conference> owned;
      if (!topic) {
        owned = manager->getConf(handle);
        topic = owned.get();
      }
      // Starts as done, so the event of a topic that cannot be found, or of a comment too old to
      // send, leaves the queue too.
      TMailConversion::SendOutcome left = TMailConversion::SendOutcome::kDone;
      bool before = false;
      if (topic && since != 0) {
        auto known = sinceFrom.find(event->topic);
        // Once comment 40 is known to be late enough, 41 passes without being read. Comment 12 is
        // still read and, if late enough too, lowers the mark to 12. A set-up moment of 0 skips
        // the whole test.
        if (known == sinceFrom.end() || event->comment < known->second) {
          before = writtenBefore(*topic, event->comment, since);
          if (!before) sinceFrom[event->topic] = event->comment;
        }
      }
      if (before) ++dropped;
      else if (topic) conversion_->appendToMail(topic, event->comment, nullptr, &left);
      percent = std::min(kOutgoingEnd, percent + kOutgoingStep);
      step(percent);
      // A comment that could not go for now stays first in the queue for
      // the next run; the later ones wait behind it.
      if (left == TMailConversion::SendOutcome::kRetry) break;
      // The event goes before its delivery note. The other way round, a run ending between the two
      // would leave a queued comment with no record of whom it had reached.
      manager->takeUpdateEvent(true);
      records.forgetDelivery(event->topic, event->comment);
      // Tested only now, so the comment in hand is finished before a stop takes effect.
      if (stop) break;
    }
    // One log entry gives the number of comments passed over and the set-up moment, in place of an
    // entry for each.
    if (dropped > 0) {
      TTime moment(since);
      std::string when = moment.shortDateString()->str() + " " + moment.timeString(TTime::kNoSeconds)->str();
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString(wsprintf(512, resString(8300), dropped, when.c_str())));
      postToLog(std::move(items));
    }
  }
  // Each mailbox's connections were made for this run.
  for (std::size_t i = 0; systems_ && i < systems_->count(); ++i) {
    if (auto* box = dynamic_cast<TMailBox*>(systems_->at(i))) box->endRun();
  }
  if (showProgress) step(kOutgoingEnd);
  // Replaces the mailboxes and the conversion, so it must come after their last use in this run.
  // running_ is still set and keeps a second run out meanwhile.
  if (restart && !stop) initPostMaster(frame);
  if (showProgress) {
    frame.setProgress(100, nullptr);
    frame.closeProgress();
  }
  frame.resumeTimer();
  running_ = false;
  return incomingOk ? 1 : 0;
}

void TPostMaster::handSeenList(TMailBox& box) {
  if (auto* vim = dynamic_cast<TMBVIM*>(&box)) vim->setSeenList(TMailRecords(managerOf(frame_)).seenList(box));
}

void TPostMaster::keepSeenList(TMailBox& box) {
  auto* vim = dynamic_cast<TMBVIM*>(&box);
  std::vector<std::string> seen;
  if (!vim || !vim->seenList(seen)) return;
  TMailRecords records(managerOf(frame_));
  // The list is written only when it differs from the stored one, which spares the database a
  // write at each run without new mail.
  if (seen != records.seenList(box)) records.noteSeenList(box, seen);
}

void TPostMaster::mailError(int code, TMailBox* mailbox, bool log, const VString& detail) {
  if (code == kMailOk || code == kMailCancelled || !mailbox) return;
  std::string message = mailErrorMessage(code, *mailbox, detail.isEmpty() ? nullptr : detail.str().c_str());
  if (log) {
    // An unattended PostMaster meets the same failure at every run: it is
    // written once, until the mailbox works again.
    if (!reported_.insert({mailbox, message}).second) return;
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(message));
    // When the log cannot take the message, it falls through to the error box. The wording is
    // remembered by then, so the next run does not bring it up again.
    if (postToLog(std::move(items))) return;
  }
  if (gErrorMgr) gErrorMgr->error(7501, VString(message));
}

void TPostMaster::logOnce(const VString& text) {
  // The texts belong to no mailbox; they are forgotten together when the mailboxes are closed.
  if (!noted_.insert(text.str()).second) return;
  auto items = std::make_unique<VOrdCollect>();
  items->add(new VString(text));
  postToLog(std::move(items));
}

bool TPostMaster::postToLog(std::unique_ptr<VOrdCollect> items) {
  ConfManager* manager = managerOf(frame_);
  std::unique_ptr<VString> name = manager ? manager->postMasterLog() : nullptr;
  // Without a log name in the database, a name from the resources is used.
  VString logName = name && !name->isEmpty() ? *name : VString(resString(549));
  bool stored = false;
  CTopView::FoundConference found;
  if (frame_) found = frame_->findConferenceByName(logName);
  if (found) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(frame_->userName()));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>(resString(544)));
    // The items pass to the comment here; when no log topic is found they are deleted below.
    // Either way the caller has given them up.
    comment->insertPart(CAppend::kContent, std::move(items));
    std::int32_t number = found.topic->addAppend(std::move(comment));
    // A negative number means the comment was not stored; then there is nothing to show or index,
    // and the error below names the topic.
    if (number >= 0) {
      stored = true;
      frame_->checkUpdates();
      frame_->startIndexing(found.topic, number);
    }
  } else if (items) {
    items->deleteAll();
  }
  if (!stored && gErrorMgr) gErrorMgr->error(2539, logName);
  return stored;
}

int TPostMaster::sendAsMail(CTopView& frame, const VString& subject, std::unique_ptr<VOrdCollect> items) {
  TMailBox* box = nullptr;
  // Works with the machine's own two mail objects, not the PostMaster's mailboxes, so it does not
  // need the PostMaster to be on. The user is asked only when both systems are there. The items
  // are taken over on every path, also when nothing is sent.
  if (mapi_ && vim_) {
    std::int16_t choice = CMailDlg::kCancelled;
    CMailDlg ask(&frame, choice);
    if (choice == CMailDlg::kCancelled) {
      if (items) items->deleteAll();
      return 0;
    }
    box = choice == CMailDlg::kMapi ? static_cast<TMailBox*>(mapi_.get()) : vim_.get();
  } else {
    box = mapi_ ? static_cast<TMailBox*>(mapi_.get()) : vim_.get();
  }
  if (!box) {
    if (items) items->deleteAll();
    return 0;
  }
  TMailMessage message;
  message.subject = subject;
  message.items = std::move(items);
  int result = box->sendMessage(&frame, &message, true);
  // Someone is waiting for this mail, so a failure is shown and not logged.
  mailError(result, box, false, VString());
  return result;
}

int TPostMaster::postMasterOptions(CTopView& frame) {
  frame_ = &frame;
  Server* server = frame.server();
  CPostDlg options(frame, server, server ? server->manager() : nullptr, frame.loadedTopics().tree(),
                   installedMailSystems());
  if (options.result() != VDialog::kOk) return 0;
  // The mailboxes and the interval are read anew, so changed options count at once.
  initPostMaster(frame);
  return 1;
}

void TPostMaster::endOfWork() {
  // A last run with the progress box and no restart, since the mailboxes are closed right after
  // it.
  if (on_ && systems_ && systems_->count() > 0) run(true, false);
  closeMailboxes();
  on_ = false;
}
