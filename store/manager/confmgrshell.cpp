// The manager shell: empty answers.
#include "store/manager/confmgrshell.h"

#include "foundation/tree.h"
#include "platform/views/core/vcollect.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "store/records/cupdateevent.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/search/tsrchablestr.h"
#include "foundation/tinteger.h"

// Supplies the bodies of a manager that stores nothing: calls for an object return a null pointer,
// and the two settings calls defined here take ownership of their argument, destroy it and return
// -1. The one path that keeps data runs from the constructor, which binds receiveReply, to
// pendingReply_, where the last reply is held until another replaces it.
ConfMgrShell::ConfMgrShell(Server* server) : ConfManager(server) {
  // The bound call holds a raw pointer to this object, so it may run only while the object lives.
  bind(std::bind_front(&ConfMgrShell::receiveReply, this), 0);
}

ConfMgrShell::~ConfMgrShell() = default;

// The caller's number stays as it was, since the reference is not written.
std::unique_ptr<VOrdCollect> ConfMgrShell::readLog(std::int32_t&) { return nullptr; }
std::unique_ptr<CUpdateEvent> ConfMgrShell::takeUpdateEvent(bool) { return nullptr; }
std::unique_ptr<Conference> ConfMgrShell::getConfByNumber(std::int32_t) { return nullptr; }
std::unique_ptr<Conference> ConfMgrShell::getConf(const CHandle&) { return nullptr; }
std::unique_ptr<Tree> ConfMgrShell::accessibleTree(const TUser&) { return nullptr; }
std::unique_ptr<Conference> ConfMgrShell::createConf(const VString&, const Conference*, const VString&) {
  return nullptr;
}
std::unique_ptr<Conference> ConfMgrShell::getParentConf(const Conference&) { return nullptr; }
std::unique_ptr<VOrdCollect> ConfMgrShell::getChildConfs(const Conference&) { return nullptr; }
std::unique_ptr<Conference> ConfMgrShell::openConfByName(const VString&) { return nullptr; }
std::unique_ptr<Tree> ConfMgrShell::detachTree() { return nullptr; }
std::unique_ptr<Conference> ConfMgrShell::getRootConf() { return nullptr; }
std::unique_ptr<CUserData> ConfMgrShell::getUser(const THandle&, int, const VString*) { return nullptr; }
std::unique_ptr<CUserData> ConfMgrShell::addUser(const TUser&) { return nullptr; }
std::unique_ptr<ConfData> ConfMgrShell::getConfUserRec(const CHandle&, const THandle&, bool) { return nullptr; }
std::unique_ptr<CUserQuick> ConfMgrShell::getUQuick(const THandle&) { return nullptr; }
std::unique_ptr<CUserConfs> ConfMgrShell::getUConfs(const THandle&) { return nullptr; }
std::unique_ptr<CUserBig> ConfMgrShell::getUBig(const THandle&) { return nullptr; }
std::unique_ptr<CUserPict> ConfMgrShell::getUPict(const THandle&) { return nullptr; }
std::unique_ptr<VOrdCollect> ConfMgrShell::mailSystems() { return nullptr; }
std::unique_ptr<VString> ConfMgrShell::postMasterId() { return nullptr; }
std::unique_ptr<VString> ConfMgrShell::postMasterLog() { return nullptr; }
std::unique_ptr<VDictionary> ConfMgrShell::mailRouting() { return nullptr; }

// What the settings hand over is taken and freed.
int ConfMgrShell::setMailSystems(std::unique_ptr<VOrdCollect> systems) {
  // The contents are deleted through the collection before the collection itself goes at return; a
  // null argument skips this.
  if (systems) systems->deleteAll();
  // The argument is gone although the call reports -1, so a caller cannot try again with the same
  // list.
  return -1;
}

int ConfMgrShell::setMailRouting(std::unique_ptr<VDictionary> routing) {
  if (routing) routing->clear(true);
  return -1;
}

// Takes over the key and frees it unread at return, on both paths; the result is 0 for a kept and
// an ignored message alike.
std::int16_t ConfMgrShell::receiveReply(std::unique_ptr<VObject>, TMessage& message) {
  if (message.kind != TMessage::kReply) return 0;
  // The new copy replaces the one held, which ends the life of the object an earlier
  // pendingReply() pointed to.
  pendingReply_ = std::make_unique<TMessage>(message);
  return 0;
}

V_REGISTER(ConfMgrShell, "ConfMgrShell", vCreate<ConfMgrShell>, &ConfManager::classRecord());
