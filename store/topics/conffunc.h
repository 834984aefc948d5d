// ConfFunc: the conference operations that need no knowledge of the
// store's files — ranges of comments, expiry, the status times, members
// through groups and access — written on storage primitives that
// ConfFuncCtree provides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "store/topics/conference.h"

class CAppendTexts;
class CDictItem;
class CStatus;
class TDatabase;
class TDirectory;
class TIndexWords;

class ConfFunc : public Conference {
  V_CLASS(ConfFunc);

  // The clock the store stamps with: seconds since 1970.
  using Clock = std::int32_t (*)();
  // Null puts the system clock back; returns the clock it replaces.
  static Clock setClock(Clock clock);
  static std::int32_t now();

  ConfFunc() = default;
  ConfFunc(ConfManager* manager, const CHandle& handle, const VString& name) : Conference(manager, handle, name) {}
  ~ConfFunc() override;

  // --- members and access ---------------------------------------------------
  // A member record for the entry; a user also gets a state record in which
  // every comment there is counts as read.
  int addMember(const TUser& entry) override;
  // The user's own member record, or a member group the user belongs to
  // (nested groups too).
  bool isMember(const TUser& user) override;
  // Root and public topics are open to all; others to their members.
  bool canAccess(const TUser& user) override;
  // The member users who take comments by mail, groups expanded, each once.
  std::unique_ptr<VOrdCollect> getMemberUsers() override;

  // --- status times: 0 without a status record -------------------------------
  std::uint32_t lastChangeTime() override;
  std::uint32_t lastAppendChangeTime() override;
  std::uint32_t lastAppendTime() override;
  std::uint32_t lastInfoChangeTime() override;

  // --- comments ------------------------------------------------------------------
  int deleteExpiredAppends(std::uint32_t time) override;
  int deleteAppends(std::int32_t first, std::int32_t last) override;
  std::unique_ptr<VOrdCollect> getAppends(std::int32_t first, std::int32_t last) override;
  std::unique_ptr<TDBStream> openObjectStream(const TSHandle* stream) override;

  // --- the word index ----------------------------------------------------------------
  // The query's "SD=", "ED=", "K=" and "T=" fields (see search()); the
  // comments that match, or null when none does or the expression fails.
  std::unique_ptr<TSortedIntegerArray> search(const TString& query) override;
  // The lowest matching number, or -1.
  std::int32_t searchFirst(const TString& query) override;
  // Indexes every comment again and puts the result in place of the old
  // index in one commit, however often other workstations add meanwhile;
  // -1 when the index cannot be made or written, and the old one stays (a
  // box says why when the commit kept failing).
  int reindex(ConfProgress progress) override;
  void indexAppend(std::int32_t number, ConfProgress progress) override;
  void indexAppends(const std::vector<std::int32_t>& numbers, ConfProgress progress) override;

  // The comment numbers indexed for the word, or null.
  std::unique_ptr<CDictItem> getIndexEntry(std::int32_t word);
  // Adds the comment to the word's record under the record lock; the code.
  int addIndexEntry(std::int32_t word, std::int32_t comment);
  // The same for several comments at once: one rewrite of the record.
  // `fresh`: the word is new to the dictionary, so no record can be there
  // and it is added without a read first.
  int addIndexEntries(std::int32_t word, std::span<const std::int32_t> comments, bool fresh = false);
  // One term of a compiled expression: "@W" with the typed word and
  // (word number, dictionary word) pairs, or "@P" with the order flag,
  // distance, phrase text and an expression of its words.
  std::unique_ptr<TSortedIntegerArray> evalTerm(const std::vector<std::string>& tokens);
  // Keeps only the comments within the dates whose text holds the word
  // (or the phrase's words within `distance` of each other).
  void verifyTerm(TSortedIntegerArray& numbers, const VString& text, bool phrase, int distance, bool ordered);

  // What the last query asked for.
  std::int32_t searchStart() const { return startDate_; }
  std::int32_t searchEnd() const { return endDate_; }
  bool searchCaseSensitive() const { return caseSensitive_; }

  // A conference takes no messages.
  void receive(TMessage&) override {}

  // --- storage primitives ----------------------------------------------------------
  // 0, or -1 when the file cannot be made.
  virtual int createIndexFile() = 0;
  // The word index's logical handle, or 0.
  virtual std::int32_t openIndexFile(bool shared) = 0;
  // One comment; its stored objects go with it.
  virtual int deleteAppend(std::int32_t number) = 0;
  // The stored comment, or null (the code in the store).
  virtual std::unique_ptr<CAppend> getAppend(std::int32_t number) = 0;
  // The time of a stored comment, read without the rest of it: 0, 903 when
  // there is no such comment, or the store's code.
  virtual int appendTime(std::int32_t number, std::int32_t& time) = 0;
  virtual int addMemberRecord(std::unique_ptr<CMemberData> member) = 0;
  // With `add` a new record; without, rewrites the record read by
  // readStatus and ends its lock.
  virtual int putStatus(std::unique_ptr<CStatus> status, bool add) = 0;
  virtual std::unique_ptr<CStatus> getStatus() = 0;
  // Read for update: locked until putStatus or the store's endUpdate.
  virtual std::unique_ptr<CStatus> readStatus() = 0;
  // The nearest stored comment number at or above (at or below) `number`,
  // into `number`: 0, 903 when there is none, or the store's code.
  virtual int nearAppendNumber(std::int32_t& number, bool above) = 0;
  // How many comments are stored; 0 when that cannot be told.
  virtual std::int32_t appendCount() = 0;
  // Calls `visit` with each stored comment, in number order, until it
  // answers false; a comment that cannot be read comes as null. 0, or the
  // store's code when the walk could not go on.
  virtual int readAppends(const std::function<bool(std::int32_t, std::unique_ptr<CAppend>)>& visit);
  // The same with the texts that the word index takes of each comment, read
  // without the comment's objects where the store can; the texts are the
  // walk's and last until `visit` returns.
  virtual int readAppendTexts(const std::function<bool(std::int32_t, const CAppendTexts*)>& visit);

 protected:
  // Status fields that an operation stamps with the current time besides
  // the last activity, which every stamp sets.
  enum Stamp : unsigned { kStampActivity = 0, kStampAppendChange = 1, kStampInfoChange = 2 };
  // Stamps the fields under the status lock; -1 without a status record.
  int stampStatus(unsigned fields);
  static void stampFields(CStatus& status, unsigned fields, std::int32_t time);
  // A change-log entry for this topic.
  int logChange(std::int16_t type);
  // Calls `visit` with each stored comment number from `from` to `to`, in
  // order, until it answers false: the numbers that exist, however far
  // apart. 0, or the store's code when the walk could not go on.
  int walkAppends(std::int32_t from, std::int32_t to, const std::function<bool(std::int32_t)>& visit);
  TDatabase* store() const;
  TDirectory* directory() const;

 private:
  // Collects the mail users of an entry, following groups once each.
  void collectMailUsers(const THandle& id, VOrdCollect& users, VOrdCollect& visited);
  std::unique_ptr<TSortedIntegerArray> evaluate(const std::string& expression);
  // Walking down from the highest number, keeps the comments within the
  // search dates for which `holds` answers true.
  void keepDated(TSortedIntegerArray& numbers, const std::function<bool(const CAppend&)>& holds);
  // Keeps the numbers of stored comments within the search dates, reading
  // only the times that tell where the dates cut the topic.
  void keepWithinDates(TSortedIntegerArray& numbers);
  // The words of the comment that the index takes, in order, each once.
  void collectWords(const CAppend& comment, TIndexWords& words);
  void collectWords(const CAppendTexts& comment, TIndexWords& words);
  // Writes a comment that could not be indexed to the store's error log.
  void logUnindexed(std::int32_t comment, std::int32_t file);
  // The rebuild of the index: the comment's words into the index in
  // memory; the words numbered by the dictionary (false when one cannot
  // be); the index written in one commit (the store's code).
  struct Rebuild;
  void collectRebuilt(std::int32_t number, Rebuild& rebuild);
  void collectRebuilt(std::int32_t number, const CAppendTexts* comment, Rebuild& rebuild);
  bool numberRebuiltWords(Rebuild& rebuild);
  int writeRebuilt(Rebuild& rebuild, bool complete);
  // Numbers the words through the dictionary into `ids` (and into `fresh`
  // whether the word was new to the dictionary), `share` words to a
  // commit, calling `between` with the count done after each commit;
  // false when a word cannot be numbered.
  bool numberWords(const std::vector<std::string>& words, std::vector<std::int32_t>& ids, std::vector<bool>& fresh,
                   std::size_t share, const std::function<void(std::size_t)>& between);
  // Enters the words for comment `number`; false at the first failure.
  bool indexWordList(const TIndexWords& words, std::int32_t number);

  std::int32_t startDate_ = 0;
  std::int32_t endDate_ = 0;
  bool caseSensitive_ = false;
};
