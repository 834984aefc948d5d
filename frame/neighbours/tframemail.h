// What the frame needs of the mail gateway (the PostMaster).
#pragma once

#include <memory>

class CTopView;
class VOrdCollect;
class VString;

class TFrameMail {
 public:
  virtual ~TFrameMail();
  // (Re)starts the PostMaster for the logged-in user; whether it is on.
  virtual bool initPostMaster(CTopView& frame) = 0;
  // Runs the PostMaster over incoming and outgoing mail when it is on and
  // not running already.
  virtual void processMail(int first, int second) = 0;
  virtual bool isPostMasterOn() const = 0;
  // Whether a mailbox object exists (mail can be sent).
  virtual bool hasMailbox() const = 0;
  // Whether a PostMaster run is going on now.
  virtual bool isRunning() const = 0;
  // Sends a message of the subject and items (which it takes over, items
  // and all; null for none) through the mailbox the user chooses when
  // there are two, with the PostMaster's open sessions of that mail system
  // closed meanwhile and their results shown; the send's result, 0 when
  // the choice was cancelled.
  virtual int sendAsMail(CTopView& frame, const VString& subject, std::unique_ptr<VOrdCollect> items) = 0;
  // The PostMaster's options (its mailboxes, interval, log topic and
  // routing), the PostMaster started again when they were confirmed; 1
  // when confirmed.
  virtual int postMasterOptions(CTopView& frame) = 0;
  // The end of a user's work: runs the PostMaster once more when it has
  // its mailboxes and closes them.
  virtual void endOfWork() = 0;
};
