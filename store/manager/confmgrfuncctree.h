// ConfMgrFuncCtree: the conference manager over the record store — the
// control records (tree, its sequence number and lock, status), the topic
// objects of the tree, the users' records, the per-topic user file, the
// change log and the update queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/manager/confmgrfunc.h"
#include "store/manager/ttreeimages.h"
#include "store/search/tsrchablestr.h"

class CMastDictItem;
class CMgrStatus;
class TStopWordSet;
class TDatabase;

class ConfMgrFuncCtree : public ConfMgrFunc {
  V_CLASS(ConfMgrFuncCtree);

  static constexpr std::int32_t kControlFile = 1;
  static constexpr std::int32_t kControlKey = 2;
  static constexpr std::int32_t kConfUserFile = 5;
  static constexpr std::int32_t kUserFile = 7;
  static constexpr std::int32_t kUserKey = 8;
  static constexpr std::int32_t kLogFile = 11;
  static constexpr std::int32_t kLogRecord = 10;
  static constexpr std::int32_t kDictFile = 12;
  static constexpr std::int32_t kQueueFile = 17;

  ConfMgrFuncCtree();
  // Opens the manager's files; on a database's first run also starts the
  // change log and makes the root topic, as far as an earlier first run
  // that was cut short has not.
  ConfMgrFuncCtree(const VString& name, Server* server, bool firstRun);
  ~ConfMgrFuncCtree() override;

  // --- the change log and the update queue -------------------------------------
  int logChange(std::int32_t id, std::int16_t type) override;
  std::int32_t lastLogSeqno() override;
  std::unique_ptr<VOrdCollect> readLog(std::int32_t& sequence) override;
  int postUpdateEvent(std::int32_t topic, std::int32_t comment) override;
  std::unique_ptr<CUpdateEvent> takeUpdateEvent(bool take) override;

  // --- tree primitives ------------------------------------------------------------
  bool lockTree() override;
  int unlockTree() override;
  std::int32_t getSequence() override;
  int readTree() override;
  bool followChange(std::int32_t version) override;
  int saveTree(bool create) override;
  int saveChange(std::int32_t topic, std::int16_t type, std::int32_t pending) override;
  int markPending(std::int32_t topic) override;
  void finishPending() override;
  std::unique_ptr<Conference> newConfObject(const CHandle* handle, const VString& name) override;
  std::unique_ptr<Conference> createConfObject(const CHandle& handle, const VString& name,
                                               const VString& text) override;
  std::unique_ptr<Conference> cloneConf(const Conference& topic) override;
  int removeConfUserRecs(Conference& topic) override;
  bool treeLocked() const { return treeLocked_; }
  // How many topics the last write of the tree record archived afresh.
  std::size_t topicsArchived() const { return images_.archived(); }

  // --- users' records -------------------------------------------------------------
  int putUser(const CUserData* user, int parts) override;
  std::unique_ptr<CUserData> getUser(const THandle& user, int parts, const VString* password) override;
  int deleteUser(const CUserData& user) override;
  std::unique_ptr<CUserData> addUser(const TUser& user) override;
  std::unique_ptr<ConfData> getConfUserRec(const CHandle& topic, const THandle& user, bool fullRead) override;
  int putConfUserRec(const ConfData& record, const THandle& user) override;
  int deleteConfUserRec(const CHandle& topic, const THandle& user) override;
  int putUConfs(const CUserConfs* part) override;
  int putUQuick(const CUserQuick* part) override;
  int putUBig(const CUserBig* part) override;
  int putUPict(const CUserPict* part) override;
  std::unique_ptr<CUserQuick> getUQuick(const THandle& user) override;
  std::unique_ptr<CUserConfs> getUConfs(const THandle& user) override;
  std::unique_ptr<CUserBig> getUBig(const THandle& user) override;
  std::unique_ptr<CUserPict> getUPict(const THandle& user) override;

  // --- the master dictionary ---------------------------------------------------------
  std::int32_t addDictWord(VString& word, const Conference& topic, bool* isNew = nullptr) override;
  bool addDictWords(const std::vector<std::string>& words, std::size_t from, std::size_t to, const Conference& topic,
                    std::vector<std::int32_t>& ids, std::vector<bool>& fresh) override;
  const TStopWordSet& stopWords() override;
  std::unique_ptr<VOrdCollect> listDictWords(const VString& prefix) override;
  std::unique_ptr<TString> makeQuery(const TString& query) override;
  std::unique_ptr<TSortedIntegerArray> evalQuery(const TString& query) override;
  int recreateMasterDict() override;
  int checkSearchText(const VString& text, long& position, long& length) override;
  void resetDictHandle() override { dictFile_ = 0; }
  // The entry of a word with its topic set, or null.
  std::unique_ptr<CMastDictItem> getDictItem(const VString& word);
  // A word's id in decimal, or for a pattern every matching word as
  // id`WORD`id`WORD...; empty when nothing matches.
  std::unique_ptr<VString> lookupWord(const TString& pattern);
  int clearDictFile();
  std::int32_t dictFile() const { return dictFile_; }

  // --- the manager status -------------------------------------------------------------
  // The stored status, made and stored with its defaults when missing.
  std::unique_ptr<CMgrStatus> getStatus();
  int putStatus(const CMgrStatus& status, bool add);
  int setAllowAnonymous(bool allow) override;
  bool allowAnonymous() override;
  int setAllowUserCreation(bool allow) override;
  bool allowUserCreation() override;
  bool allowTopicCreation() override;
  int setAllowTopicCreation(bool allow) override;
  std::unique_ptr<VOrdCollect> mailSystems() override;
  int setMailSystems(std::unique_ptr<VOrdCollect> systems) override;
  std::unique_ptr<VString> postMasterId() override;
  int setPostMasterId(const VString& id) override;
  int mailCheckMinutes() override;
  int setMailCheckMinutes(int minutes) override;
  int setPostMasterLog(const VString& topic) override;
  std::unique_ptr<VString> postMasterLog() override;
  int setMailRouting(std::unique_ptr<VDictionary> routing) override;
  std::unique_ptr<VDictionary> mailRouting() override;

  // --- the PostMaster's own records --------------------------------------------------
  std::unique_ptr<VString> mailNote(char kind, std::string_view key, std::uint32_t* written = nullptr) override;
  int putMailNote(char kind, std::string_view key, const VString& text) override;
  int deleteMailNote(char kind, std::string_view key) override;
  int pruneMailNotes(char kind, std::uint32_t before) override;

 private:
  // The control key of a PostMaster's note; empty for a key too long.
  std::string mailNoteKey(char kind, std::string_view key) const;
  TDatabase* store() const;
  // addDictWord for a word already cut, with its key.
  std::int32_t enterDictWord(const VString& word, std::string_view key, const Conference& topic, bool* isNew);
  std::string controlKey(const char* record) const;
  void openStores(bool firstRun);
  // A new database's tree with its root topic "HOME", open to everyone.
  void createHomeConf();
  // A first run's change-log start, tree and root topic, each unless there.
  void completeInstallation();
  // Runs `work` under the tree lock, taking it (and letting it go after)
  // unless it is held already; work's code, or -1 when the lock is refused.
  int underTreeLock(const std::function<int()>& work);
  // Changes the status record under the tree lock: read, change, write.
  template <typename Change>
  int changeStatus(Change change);
  int putPart(const VObject* part, const THandle& user, char letter);
  template <typename Part>
  std::unique_ptr<Part> getPart(const THandle& user, char letter);

  // Evaluates one operand of a compiled query over the dictionary.
  std::unique_ptr<TSortedIntegerArray> evaluateTerm(const std::vector<std::string>& call);

  // Writes the number of the topic left to make or remove; the store's code.
  int writePending(std::int32_t topic);
  // Logs and shows that the stored tree of that version cannot be read.
  void reportDamagedTree(std::int32_t version);
  // A topic read from the store made one of this workstation's tree.
  void adoptStored(Conference& topic);
  // Writes the record of the topic's addition, which took the stored tree
  // from version `from` to `to`; the store's code.
  int writeAddition(std::int32_t topic, std::int32_t from, std::int32_t to);

  bool treeLocked_ = false;
  // The tree's version as read when the lock was taken.
  std::int32_t lockedVersion_ = 0;
  // The version of a stored tree found damaged, until one reads.
  std::optional<std::int32_t> damagedVersion_;
  VString name_;
  std::unique_ptr<TStopWordSet> stopWords_;
  TTreeImages images_;
};

// The 13-byte key of a user's record of one kind.
std::string userRecordKey(const THandle& user, char letter);
// The 20-byte key of a user's record of one topic.
std::string confUserKey(const THandle& user, const CHandle& topic);
