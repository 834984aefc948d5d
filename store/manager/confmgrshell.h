// ConfMgrShell: a conference manager that does no work of its own — every
// operation gives an empty answer — with a reply entry for a request and
// reply partner.
#pragma once

#include <memory>

#include "foundation/tmessage.h"
#include "store/manager/confmanager.h"

// Answers the manager operations with fixed values: null pointers where an object is asked for,
// false for the permission queries, and 0 or -1 where a number is due. The arguments do not affect
// these answers, so the calls need no order and no setting is remembered. The exception is
// receiveReply, which copies a reply message into pendingReply_ for pendingReply() to show.
class ConfMgrShell : public ConfManager {
  V_CLASS(ConfMgrShell);

  // Without an argument the server is null and is handed to ConfManager as such.
  explicit ConfMgrShell(Server* server = nullptr);
  ~ConfMgrShell() override;

  // Gives 0, unlike the -1 of the put, delete and set operations below, so a caller testing for a
  // non-zero code sees no failure although nothing was logged.
  int logChange(std::int32_t, std::int16_t) override { return 0; }
  std::int32_t lastLogSeqno() override { return 0; }
  std::unique_ptr<VOrdCollect> readLog(std::int32_t&) override;
  int postUpdateEvent(std::int32_t, std::int32_t) override { return -1; }
  std::unique_ptr<CUpdateEvent> takeUpdateEvent(bool) override;

  // The sum is 0 at each call, so a caller comparing two of them sees no change.
  std::int32_t sumAppendNumbers() override { return 0; }
  std::unique_ptr<Conference> getConfByNumber(std::int32_t) override;
  std::unique_ptr<Conference> getConf(const CHandle&) override;
  int renameConf(Conference&, const VString&) override { return -1; }
  std::unique_ptr<Tree> accessibleTree(const TUser&) override;
  int moveConf(const Conference&, const Conference&) override { return -1; }
  int removeMemberEverywhere(const THandle&) override { return -1; }
  std::unique_ptr<Conference> createConf(const VString&, const Conference*, const VString&) override;
  std::unique_ptr<Conference> getParentConf(const Conference&) override;
  std::unique_ptr<VOrdCollect> getChildConfs(const Conference&) override;
  std::unique_ptr<Conference> openConfByName(const VString&) override;
  int deleteConf(const Conference&) override { return -1; }
  std::unique_ptr<Tree> detachTree() override;
  std::unique_ptr<Conference> getRootConf() override;

  // The pointer is not looked at, so null gets the same -1 as a record.
  int putUser(const CUserData*, int) override { return -1; }
  std::unique_ptr<CUserData> getUser(const THandle&, int, const VString*) override;
  int deleteUser(const CUserData&) override { return -1; }
  std::unique_ptr<CUserData> addUser(const TUser&) override;
  std::unique_ptr<ConfData> getConfUserRec(const CHandle&, const THandle&, bool) override;
  int putConfUserRec(const ConfData&, const THandle&) override { return -1; }
  int deleteConfUserRec(const CHandle&, const THandle&) override { return -1; }
  int putUConfs(const CUserConfs*) override { return -1; }
  int putUQuick(const CUserQuick*) override { return -1; }
  int putUBig(const CUserBig*) override { return -1; }
  int putUPict(const CUserPict*) override { return -1; }
  std::unique_ptr<CUserQuick> getUQuick(const THandle&) override;
  std::unique_ptr<CUserConfs> getUConfs(const THandle&) override;
  std::unique_ptr<CUserBig> getUBig(const THandle&) override;
  std::unique_ptr<CUserPict> getUPict(const THandle&) override;

  int setAllowAnonymous(bool) override { return -1; }
  // Stays false whatever was set: setAllowAnonymous(true) returns -1 and changes nothing.
  bool allowAnonymous() override { return false; }
  int setAllowUserCreation(bool) override { return -1; }
  bool allowUserCreation() override { return false; }
  bool allowTopicCreation() override { return false; }
  int setAllowTopicCreation(bool) override { return -1; }
  std::unique_ptr<VOrdCollect> mailSystems() override;
  int setMailSystems(std::unique_ptr<VOrdCollect> systems) override;
  std::unique_ptr<VString> postMasterId() override;
  int setPostMasterId(const VString&) override { return -1; }
  // The -1 is no count of minutes, so a caller must test for it before using the result as an
  // interval.
  int mailCheckMinutes() override { return -1; }
  int setMailCheckMinutes(int) override { return -1; }
  int setPostMasterLog(const VString&) override { return -1; }
  std::unique_ptr<VString> postMasterLog() override;
  int setMailRouting(std::unique_ptr<VDictionary> routing) override;
  std::unique_ptr<VDictionary> mailRouting() override;

  // The reply entry: a reply (kind 13) is kept, anything else ignored.
  std::int16_t receiveReply(std::unique_ptr<VObject> key, TMessage& message);
  // Null until a first reply has come. The object stays owned here, so the pointer holds only
  // until the next reply or the end of this manager.
  const TMessage* pendingReply() const { return pendingReply_.get(); }

 private:
  // Reading does not clear it, so the same reply is seen again until another comes.
  std::unique_ptr<TMessage> pendingReply_;
};
