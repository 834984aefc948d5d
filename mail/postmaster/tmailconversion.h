// TMailConversion: the PostMaster's two conversions — one received mail
// message into a comment of the topic its routing or subject names, and
// one stored comment into mail to its topic's e-mail members. The run
// that calls them supplies the mailboxes, the routing table and the way
// failures are reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/views/core/vstring.h"

class CTopView;
class ConfManager;
class Conference;
class TMailBox;
class TMailMessage;
class VDictionary;
class VObject;
class VOrdCollect;

// What a conversion needs of the PostMaster run.
class TPostMasterRun {
 public:
  virtual ~TPostMasterRun();
  virtual bool isPostMasterOn() const = 0;
  // The configured mailboxes (TMailBox objects), null when there are none.
  virtual VOrdCollect* mailSystems() const = 0;
  // Reports a failure for the mailbox, into the log topic when `log` is
  // set; codes 0 and 1 are no failure. The detail may be empty.
  virtual void mailError(int code, TMailBox* mailbox, bool log, const VString& detail) = 0;
  // Writes the text into the log topic, once while the PostMaster runs.
  virtual void logOnce(const VString& text) { (void)text; }
};

// What the mail headers say beyond the message itself, as the MIME layer
// reads and writes them.
struct TMailTrail {
  // The databases the message passed through, first the one it started in.
  std::vector<std::string> databases;
  // The message is an auto-reply or a bounce by the headers; `rule` names
  // the mark that said so.
  bool automatic = false;
  std::string rule;
};

// The trail a received message's headers tell.
TMailTrail mailTrailOf(const TMailMessage& message);

class TMailConversion {
 public:
  // What became of a received message.
  enum class Outcome {
    kStored,     // a comment of its topic now
    kIgnored,    // not ours, and the mailbox ignores such mail: left unread
    kRefused,    // 102, 103 or 104 reported; marked read
    kLooped,     // it passed through this database before; marked read
    kAutomatic,  // an auto-reply or bounce; marked read
    kDuplicate,  // stored before (its mark was lost); marked read again
    kFailed,     // a failure reported that ends the run over the mailbox
  };
  // What is left of a queued comment after a send.
  enum class SendOutcome {
    kDone,   // everybody has it, or what failed failed for good and was reported
    kRetry,  // a failure for now: the comment stays first in the queue
  };

  // `database` names this database in the trails of the mail it sends.
  TMailConversion(CTopView& frame, TPostMasterRun& run, std::string database);
  TMailConversion(const TMailConversion&) = delete;
  TMailConversion& operator=(const TMailConversion&) = delete;

  // Makes the message (its items taken over) a comment. 1 when the run may
  // go on with the mailbox, 0 when a failure was reported that ends it.
  int mailToAppend(TMailMessage& message, TMailBox& mailbox, const VDictionary* routing, const TMailTrail& trail,
                   Outcome* outcome = nullptr);
  // Sends the comment of that number to the topic's e-mail members: 0 when
  // sent or nothing was to be sent, else the failing mail result (2 when
  // the PostMaster is off or no topic is given). `trail` gets the
  // databases the mail's header lists, this one last.
  // `outcome` gets whether the comment is done with. Whoever received it
  // is recorded, so a retry sends only to the others.
  int appendToMail(Conference* topic, std::int32_t number, TMailTrail* trail = nullptr, SendOutcome* outcome = nullptr);

  const std::string& database() const { return database_; }

 private:
  // The outcome of a message that will not become a comment: marked read
  // (or deleted) so that it is not offered again; 0 when that failed.
  int setAside(TMailMessage& message, TMailBox& mailbox);
  int markDone(TMailMessage& message, TMailBox& mailbox);
  VString routingDetail(const TMailMessage& message) const;
  // Whether the address is a member's e-mail name (case ignored).
  bool isMemberAddress(Conference& topic, const std::string& address);
  // Whether a comment of the topic with that author and origin text would
  // be mailed to anyone: one that would not is not queued, since its queue
  // entry would only be taken with nothing sent.
  bool isMailedOn(Conference& topic, const std::string& author, const std::string& origin);
  // Whether the author's e-mail name in the directory is the address.
  bool isAuthorsAddress(const std::string& author, const std::string& address);
  // The failure to store the mail in the topic, reported the first time.
  void storeFailed(TMailMessage& message, TMailBox& mailbox, Conference& topic);
  ConfManager* manager() const;

  CTopView& frame_;
  TPostMasterRun& run_;
  std::string database_;
};

// Routing by the sender's address: the topic handle of the key equal to
// it regardless of case, or null.
const VObject* routedTopic(const VDictionary* routing, const std::string& address);
