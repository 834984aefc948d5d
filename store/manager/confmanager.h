// The conference manager: the store's service for everything that spans
// topics — the topic tree and the topics' creation, renaming, moving and
// deletion, the users' records, the change log and the update queue, and
// the supervisor options and mail settings of the manager status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/tmessageable.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class CHandle;
class CUpdateEvent;
class CUserBig;
class CUserConfs;
class CUserData;
class CUserPict;
class CUserQuick;
class ConfData;
class Conference;
class Server;
class TStopWordSet;
class TString;
class TSortedIntegerArray;
class THandle;
class TUser;
class Tree;
class VDictionary;
class VOrdCollect;

// Change types of the change log.
enum ConfLogType : std::int16_t {
  kLogInitial = 0,
  kLogStartSeqno = 1,
  kLogAdd = 2,
  kLogDelete = 3,
  kLogMove = 4,
  kLogRename = 5,
  kLogInfoChange = 6,
  kLogMemberChange = 7,
  kLogAppend = 8,
  kLogAppendChange = 9,
  kLogGroupChange = 10,
};

// The manager's own codes.
enum ConfManagerError : int {
  kMgrBadLog = 50,  // the change log does not begin with its start record
  kMgrWrongPassword = 51,
  kMgrNoDictionary = 52,
  kMgrNoConfUserFile = 53,
};

// Part flags of the user records.
enum UserRecordPart : int { kPartBig = 1, kPartConfs = 2, kPartPict = 4, kPartQuick = 8 };

// Codes are 0, a record-store code, -1 for a refusal or one of the codes
// above. Objects returned are new and belong to the caller; objects passed
// by reference stay the caller's; unique_ptr arguments are taken over.
class ConfManager : public VObject, public TMessageable {
  V_CLASS(ConfManager);

  explicit ConfManager(Server* server = nullptr) : server_(server) {}
  ~ConfManager() override;

  // --- the change log and the update queue --------------------------------
  virtual int logChange(std::int32_t id, std::int16_t type) = 0;
  virtual int noOperation() { return 0; }
  // The sequence number of the log's last record; -1 for an empty log.
  virtual std::int32_t lastLogSeqno() = 0;
  // The records from sequence number `sequence` on (ConfLog objects, the
  // caller's); `sequence` comes back as the last record's number.
  virtual std::unique_ptr<VOrdCollect> readLog(std::int32_t& sequence) = 0;
  virtual int postUpdateEvent(std::int32_t topic, std::int32_t comment) = 0;
  // The oldest event, taken off the queue when `take` is set.
  virtual std::unique_ptr<CUpdateEvent> takeUpdateEvent(bool take) = 0;

  // --- the topic tree -------------------------------------------------------
  virtual std::int32_t sumAppendNumbers() = 0;
  virtual std::unique_ptr<Conference> getConfByNumber(std::int32_t topic) = 0;
  virtual std::unique_ptr<Conference> getConf(const CHandle& handle) = 0;
  // Renames the topic and the caller's object.
  virtual int renameConf(Conference& topic, const VString& name) = 0;
  virtual std::unique_ptr<Tree> accessibleTree(const TUser& user) = 0;
  virtual int moveConf(const Conference& topic, const Conference& parent) = 0;
  virtual int removeMemberEverywhere(const THandle& member) = 0;
  // A new topic under the parent (null: the root).
  virtual std::unique_ptr<Conference> createConf(const VString& name, const Conference* parent,
                                                 const VString& text) = 0;
  virtual std::unique_ptr<Conference> getParentConf(const Conference& topic) = 0;
  // Copies of the topic's direct children (Conference objects, the caller's).
  virtual std::unique_ptr<VOrdCollect> getChildConfs(const Conference& topic) = 0;
  virtual std::unique_ptr<Conference> openConfByName(const VString& name) = 0;
  virtual int deleteConf(const Conference& topic) = 0;
  // The whole tree, handed to the caller; the manager reads it again.
  virtual std::unique_ptr<Tree> detachTree() = 0;
  virtual std::unique_ptr<Conference> getRootConf() = 0;

  // --- users' records -------------------------------------------------------
  virtual int putUser(const CUserData* user, int parts) = 0;
  // With a password, a mismatch gives null and code 51.
  virtual std::unique_ptr<CUserData> getUser(const THandle& user, int parts, const VString* password) = 0;
  virtual int deleteUser(const CUserData& user) = 0;
  virtual std::unique_ptr<CUserData> addUser(const TUser& user) = 0;
  virtual std::unique_ptr<ConfData> getConfUserRec(const CHandle& topic, const THandle& user, bool fullRead) = 0;
  virtual int putConfUserRec(const ConfData& record, const THandle& user) = 0;
  virtual int deleteConfUserRec(const CHandle& topic, const THandle& user) = 0;
  virtual int putUConfs(const CUserConfs* part) = 0;
  virtual int putUQuick(const CUserQuick* part) = 0;
  virtual int putUBig(const CUserBig* part) = 0;
  virtual int putUPict(const CUserPict* part) = 0;
  virtual std::unique_ptr<CUserQuick> getUQuick(const THandle& user) = 0;
  virtual std::unique_ptr<CUserConfs> getUConfs(const THandle& user) = 0;
  virtual std::unique_ptr<CUserBig> getUBig(const THandle& user) = 0;
  virtual std::unique_ptr<CUserPict> getUPict(const THandle& user) = 0;

  // --- the master dictionary and topic queries -------------------------------
  // A manager without a dictionary gives the empty answers of these bodies.
  // Enters an indexed word (upper case, cut here to 32 characters) with the
  // topic; the word's id, or -1. `isNew`, when given, tells whether the
  // word was new to the dictionary: its id was never given before, so no
  // topic's index holds it.
  virtual std::int32_t addDictWord(VString& word, const Conference& topic, bool* isNew = nullptr);
  // Enters words[from, to) as addDictWord enters each, their ids and
  // whether each was new into `ids` and `fresh` at the same positions;
  // false at the first that fails.
  virtual bool addDictWords(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                            const Conference& topic, std::vector<std::int32_t>& ids, std::vector<bool>& fresh);
  virtual const TStopWordSet& stopWords();
  // The dictionary words that begin with the prefix (VString objects).
  virtual std::unique_ptr<VOrdCollect> listDictWords(const VString& prefix);
  // The query with its search text compiled into word terms with ids.
  virtual std::unique_ptr<TString> makeQuery(const TString& query);
  // The topics worth searching for a compiled query; null when none.
  virtual std::unique_ptr<TSortedIntegerArray> evalQuery(const TString& query);
  // An empty master dictionary in place of the old one.
  virtual int recreateMasterDict() { return -1; }
  virtual int checkSearchText(const VString& text, long& position, long& length);
  virtual void resetDictHandle() {}

  // --- supervisor options and mail settings ---------------------------------
  virtual int setAllowAnonymous(bool allow) = 0;
  virtual bool allowAnonymous() = 0;
  virtual int setAllowUserCreation(bool allow) = 0;
  virtual bool allowUserCreation() = 0;
  virtual bool allowTopicCreation() = 0;
  virtual int setAllowTopicCreation(bool allow) = 0;
  virtual std::unique_ptr<VOrdCollect> mailSystems() = 0;
  virtual int setMailSystems(std::unique_ptr<VOrdCollect> systems) = 0;
  virtual std::unique_ptr<VString> postMasterId() = 0;
  virtual int setPostMasterId(const VString& id) = 0;
  virtual int mailCheckMinutes() = 0;
  virtual int setMailCheckMinutes(int minutes) = 0;
  virtual int setPostMasterLog(const VString& topic) = 0;
  virtual std::unique_ptr<VString> postMasterLog() = 0;
  virtual int setMailRouting(std::unique_ptr<VDictionary> routing) = 0;
  virtual std::unique_ptr<VDictionary> mailRouting() = 0;

  // --- the PostMaster's own records ------------------------------------------
  // Short texts the PostMaster keeps of its work between runs (the mail it
  // stored, what each queued comment reached, what it reported), each under
  // a kind letter and a key of at most kMailNoteKey bytes, with the time it
  // was written. A manager without them answers null and -1.
  static constexpr std::size_t kMailNoteKey = 28;
  // The note's text, or null when there is none (with its time in `written`).
  virtual std::unique_ptr<VString> mailNote(char kind, std::string_view key, std::uint32_t* written = nullptr);
  // Writes the note, now, over the one there.
  virtual int putMailNote(char kind, std::string_view key, const VString& text);
  // Removes the note; 0 also when there was none.
  virtual int deleteMailNote(char kind, std::string_view key);
  // Removes the notes of the kind written before the time; how many went,
  // or -1.
  virtual int pruneMailNotes(char kind, std::uint32_t before);
  // When the PostMaster was first set up (seconds since 1970), 0 when it
  // never was; setting it keeps a moment already stored.
  std::uint32_t postMasterSince();
  int notePostMasterSince(std::uint32_t moment);

  int status() const { return status_; }
  Server* server() const { return server_; }

 protected:
  int setStatus(int code) { return status_ = code; }

 private:
  int status_ = 0;
  Server* server_ = nullptr;
};
