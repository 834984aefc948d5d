// CMgrStatus: the options that hold for the whole database: the supervisor
// options and the PostMaster's settings, with its list of mail systems and
// its routing of incoming mail kept whole as archived objects.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

class CMgrStatus : public VObject {
  V_CLASS(CMgrStatus);

  // Flag bits; the two creation bits are stored inverted, so that a new
  // record (flags 1) allows everything.
  enum : std::uint16_t { kAnonymous = 0x0001, kNoUserCreation = 0x0002, kNoTopicCreation = 0x0004 };
  static constexpr std::int32_t kVersion = 4;
  static constexpr std::int16_t kDefaultCheckMinutes = 10;

  CMgrStatus() = default;
  // The mail objects go with their contents.
  ~CMgrStatus() override;
  CMgrStatus(const CMgrStatus&) = delete;
  CMgrStatus& operator=(const CMgrStatus&) = delete;

  bool allowAnonymous() const { return (flags & kAnonymous) != 0; }
  void setAllowAnonymous(bool allow) { setBit(kAnonymous, allow); }
  bool allowUserCreation() const { return (flags & kNoUserCreation) == 0; }
  void setAllowUserCreation(bool allow) { setBit(kNoUserCreation, !allow); }
  bool allowTopicCreation() const { return (flags & kNoTopicCreation) == 0; }
  void setAllowTopicCreation(bool allow) { setBit(kNoTopicCreation, !allow); }

  // The PostMaster's mailboxes: an ordered collection of mailbox objects.
  const VOrdCollect* mailSystems() const { return mailSystems_.get(); }
  // Frees the list held, with its mailboxes, and keeps the new one.
  void setMailSystems(std::unique_ptr<VOrdCollect> systems);
  // A copy made through the archive; null when none is held.
  std::unique_ptr<VOrdCollect> copyMailSystems() const;

  // The routing of incoming mail to topics.
  const VDictionary* mailRouting() const { return mailRouting_.get(); }
  // Frees the table held, with its keys and values, and keeps the new one.
  void setMailRouting(std::unique_ptr<VDictionary> routing);
  std::unique_ptr<VDictionary> copyMailRouting() const;

  // Reads every older version; what an older record lacks keeps the value
  // of a new record.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::uint16_t flags = kAnonymous;
  VString postMasterId;  // the user whose workstation runs the PostMaster
  std::int16_t mailCheckMinutes = kDefaultCheckMinutes;
  VString postMasterLog;  // the topic the PostMaster logs to

 private:
  void setBit(std::uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

  std::unique_ptr<VOrdCollect> mailSystems_;
  std::unique_ptr<VDictionary> mailRouting_;
};
