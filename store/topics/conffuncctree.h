// ConfFuncCtree: a conference over the record store — the topic's comment
// file "B<n>" and word-index file "D<n>", its information, status and
// picture records in the topic-record file and its member records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/topics/conffunc.h"

class TLiveObject;

class ConfFuncCtree : public ConfFunc {
  V_CLASS(ConfFuncCtree);

  // Engine data files and keys of the topic's records.
  static constexpr std::int32_t kTopicFile = 3;  // 'I', 'S' and 'P' records
  static constexpr std::int32_t kMemberFile = 9;
  static constexpr std::int32_t kMemberKey = 10;

  ConfFuncCtree() = default;
  // A conference over the topic; with `create` the topic's information
  // (moderator `moderator`), status, comment file and word index are made
  // first, and creationError() tells how that went.
  ConfFuncCtree(ConfManager* manager, const CHandle& handle, const VString& name, bool create,
                const VString& moderator);
  ~ConfFuncCtree() override;

  // 0 when the topic's records and files were all made (or none was asked).
  int creationError() const { return creationError_; }

  // --- members ------------------------------------------------------------------
  int removeMember(const THandle& member) override;
  int putMember(std::unique_ptr<CMemberData> member) override;
  std::unique_ptr<CMemberData> getMember(const TUser& user) override;
  std::unique_ptr<VOrdCollect> listMembers() override;

  // --- information and picture ----------------------------------------------------
  std::unique_ptr<CInfo> getInfo() override;
  int putInfo(std::unique_ptr<CInfo> info) override;
  // Adds or replaces the information record; neither stamps nor logs.
  int putInfoRecord(const CInfo& info, bool add);
  std::unique_ptr<TBitMap> getPicture() override;
  int putPicture(std::unique_ptr<TBitMap> picture) override;

  // --- comments ----------------------------------------------------------------------
  // The next number, stamped, stored with the status update, the change-log
  // entry and the update event (and what `alongside` writes) in one commit;
  // -1 when that cannot be done.
  std::int32_t addAppend(std::unique_ptr<CAppend> comment) override;
  std::int32_t addAppendWith(std::unique_ptr<CAppend> comment, bool queued,
                             const std::function<int(std::int32_t number)>& alongside) override;
  int replaceAppend(std::unique_ptr<CAppend> comment) override;
  std::int32_t countAppendsSince(std::uint32_t time) override;
  std::int32_t lastAppendNumber() override;
  std::int32_t firstAppendNumber() override;
  int removeStore() override;
  std::unique_ptr<Conference> clone() override;
  int clearIndex() override;

  // --- storage primitives ---------------------------------------------------------------
  int createIndexFile() override;
  std::int32_t openIndexFile(bool shared) override;
  int deleteAppend(std::int32_t number) override;
  std::unique_ptr<CAppend> getAppend(std::int32_t number) override;
  int appendTime(std::int32_t number, std::int32_t& time) override;
  int addMemberRecord(std::unique_ptr<CMemberData> member) override;
  int putStatus(std::unique_ptr<CStatus> status, bool add) override;
  std::unique_ptr<CStatus> getStatus() override;
  std::unique_ptr<CStatus> readStatus() override;
  int nearAppendNumber(std::int32_t& number, bool above) override;
  std::int32_t appendCount() override;
  // In the order of the comment file's key, many records to a read.
  int readAppends(const std::function<bool(std::int32_t, std::unique_ptr<CAppend>)>& visit) override;
  int readAppendTexts(const std::function<bool(std::int32_t, const CAppendTexts*)>& visit) override;

  // 0, or the store's code.
  int createAppendFile();
  // The comment file's logical handle (cached when shared), or 0.
  std::int32_t openAppendFile(bool shared);
  // The stream provider for the pictures of embedded objects in comments.
  void provideStream(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live);

  // Also copies the cached file handles from another ConfFuncCtree.
  bool copyFrom(const VObject* other) override;

 private:
  std::string recordKey(char letter) const;
  std::string memberKey(const THandle& member) const;
  // The greatest (or least) comment number into `number` (0 for an empty
  // file); the store's code.
  int edgeNumber(bool last, std::int32_t& number);
  // The comment number of the key that `read` finds from `key` in the
  // comment file, into `number`; the store's code.
  template <typename Read>
  int keyNumber(Read read, std::string key, std::int32_t& number);
  // Lets the embedded objects of the comment dispose of their streams.
  void releaseStoredObjects(CAppend& comment);
  // Runs `change` under the status lock in one commit with its change-log
  // entry; `change` edits the status, which is written back only when it
  // answers 0. The status lock is held until the commit is done.
  template <typename Change>
  int changeUnderStatus(std::int16_t logType, Change change);
  void create(const VString& moderator);
  // The comment file or the word index ('B' or 'D') into `handle`, opened
  // again when the store had closed it; 0 when it cannot be opened.
  std::int32_t openTopicFile(std::int32_t& handle, char letter, bool shared, int firstLockSlot, std::int32_t changerKey,
                             bool tell);
  // Whether the topic was deleted on another workstation, whose deletion
  // took its files with it; with `tell` that is said once, as the topic
  // gone (2546).
  bool vanished(bool tell);
  // The comment file for a change of comments.
  std::int32_t appendFileToWrite();

  std::int32_t indexFile_ = 0;
  std::int32_t appendFile_ = 0;
  // Found deleted: its files are not looked for again.
  bool gone_ = false;
  bool told_ = false;
  int creationError_ = 0;
};
