// Conference: one topic of the database while the program works with it —
// its identity, the values the frame keeps on it for the logged-in user,
// and every operation on its comments, information, status times, picture,
// members and word index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "foundation/tmessageable.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class CAppend;
class CInfo;
class CMemberData;
class ConfManager;
class TBitMap;
class TDBStream;
class TSortedIntegerArray;
class TString;
class TUser;
class VOrdCollect;

// Topic state bits kept by the frame.
enum ConferenceState : std::uint16_t {
  kConfUnread = 0x0002,
  kConfInSearch = 0x0004,
  kConfNotSelected = 0x0008,
  kConfMatched = 0x0010,
  kConfJoined = 0x0020,
  kConfHeld = 0x0040,
  kConfMarked = 0x0080,
};

// Told how far a long topic operation has got, in percent: a member of the
// caller's bound with std::bind_front, or empty. A rebuild of the index stops
// when it answers 0; indexing comments goes on whatever it answers.
using ConfProgress = std::function<std::int32_t(std::int32_t percent)>;

// Codes are 0, a record-store code or -1 for a refusal. Objects returned
// belong to the caller; unique_ptr arguments are taken over (also on
// failure).
class Conference : public VObject, public TMessageable {
  V_CLASS(Conference);

  static constexpr std::int16_t kKindNotRead = 100;
  static constexpr std::int16_t kOrderUnset = 32000;

  Conference() = default;
  Conference(ConfManager* manager, const CHandle& handle, const VString& name);
  ~Conference() override;

  // --- members and access ---------------------------------------------------
  virtual int removeMember(const THandle& member) = 0;
  virtual bool canAccess(const TUser& user) = 0;
  virtual int putMember(std::unique_ptr<CMemberData> member) = 0;
  virtual std::unique_ptr<CMemberData> getMember(const TUser& user) = 0;
  virtual bool isMember(const TUser& user) = 0;
  virtual int addMember(const TUser& entry) = 0;
  // The member handles (THandle objects, the caller's).
  virtual std::unique_ptr<VOrdCollect> listMembers() = 0;
  // The member users, groups expanded (TUser objects, the caller's).
  virtual std::unique_ptr<VOrdCollect> getMemberUsers() = 0;

  // --- information, status times, picture -----------------------------------
  virtual std::unique_ptr<CInfo> getInfo() = 0;
  virtual int putInfo(std::unique_ptr<CInfo> info) = 0;
  virtual std::uint32_t lastChangeTime() = 0;
  virtual std::uint32_t lastAppendChangeTime() = 0;
  virtual std::uint32_t lastAppendTime() = 0;
  virtual std::uint32_t lastInfoChangeTime() = 0;
  virtual std::unique_ptr<TBitMap> getPicture() = 0;
  virtual int putPicture(std::unique_ptr<TBitMap> picture) = 0;

  // --- comments ------------------------------------------------------------------
  virtual int removeStore() = 0;
  virtual std::int32_t countAppendsSince(std::uint32_t time) = 0;
  virtual std::int32_t lastAppendNumber() = 0;
  virtual std::int32_t firstAppendNumber() = 0;
  // Deletes the comments older than the topic's expiry (0 = now).
  virtual int deleteExpiredAppends(std::uint32_t time) = 0;
  virtual int replaceAppend(std::unique_ptr<CAppend> comment) = 0;
  virtual int deleteAppends(std::int32_t first, std::int32_t last) = 0;
  // The new comment's number, or -1.
  virtual std::int32_t addAppend(std::unique_ptr<CAppend> comment) = 0;
  // Adds the comment as addAppend does, with `alongside` (when given) run in
  // the same commit once the comment has its number: what it writes is kept
  // with the comment, and when it answers other than 0 neither is kept.
  // `queued` false leaves the comment out of the update queue. `alongside`
  // runs while the topic's status is locked: it must neither wait nor ask.
  // A topic that cannot hold them in one commit stores nothing (-1).
  virtual std::int32_t addAppendWith(std::unique_ptr<CAppend> comment, bool queued,
                                     const std::function<int(std::int32_t number)>& alongside);
  // The comments from first to last that exist (CAppend objects, the
  // caller's), or null.
  virtual std::unique_ptr<VOrdCollect> getAppends(std::int32_t first, std::int32_t last) = 0;
  virtual std::unique_ptr<Conference> clone() = 0;
  virtual std::unique_ptr<TDBStream> openObjectStream(const TSHandle* stream) = 0;

  // --- the word index ----------------------------------------------------------------
  virtual std::unique_ptr<TSortedIntegerArray> search(const TString& query) = 0;
  virtual std::int32_t searchFirst(const TString& query) = 0;
  virtual int reindex(ConfProgress progress) = 0;
  virtual int clearIndex() = 0;
  virtual void indexAppend(std::int32_t number, ConfProgress progress) = 0;
  // Indexes the comments, several to a commit, each comment in one; the
  // progress, reported between commits and never inside one, counts the
  // comments done, and within a big comment the words numbered so far.
  virtual void indexAppends(const std::vector<std::int32_t>& numbers, ConfProgress progress) = 0;

  // --- identity and the frame's values ---------------------------------------------
  // The topic kind (`CInfo::kind`), not a priority: read from the
  // information record once.
  std::int16_t priority();
  int compareHandles(const Conference& other) const;
  // By order; 1 against something that is no conference.
  int compareOrder(const VObject* other) const;

  const CHandle& handle() const { return handle_; }
  const VString& name() const { return name_; }
  void setName(const VString& name) { name_ = name; }
  ConfManager* manager() const { return manager_; }
  void setManager(ConfManager* manager) { manager_ = manager; }
  std::int32_t number() const { return handle_.itemNumber; }

  // Same handle (all four values), whatever the names.
  bool isEqual(const VObject* other) const override;
  // By name, exactly.
  int compare(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::uint16_t status = 0;
  std::uint16_t status2 = 0;
  std::int16_t unreadCount = 0;
  std::int16_t kind = kKindNotRead;
  std::int16_t order = kOrderUnset;

 protected:
  ConfManager* manager_ = nullptr;
  VString name_;
  CHandle handle_;
};
