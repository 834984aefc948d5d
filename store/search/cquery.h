// Searches and their results: CSearchData keeps what the user chose for a
// search, CQuery runs one query over the marked topics of a tree and walks
// its result, and CQArray is that result — per matching topic its matching
// comment numbers, seen as one flat sequence of positions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/views/core/vcollect.h"

class CAppend;
class ConfManager;
class Conference;
class Tree;

class CSearchData : public VObject {
  V_CLASS(CSearchData);

  enum : std::uint16_t {
    kJoinedOnly = 0x0001,
    kHierarchical = 0x0002,
    kAllTopics = 0x0004,
    kCaseSensitive = 0x0008,
    kSearching = 0x0010
  };

  CSearchData() = default;
  ~CSearchData() override;
  CSearchData(const CSearchData&) = delete;
  CSearchData& operator=(const CSearchData&) = delete;

  void setJoinedOnly(bool on) { set(kJoinedOnly, on); }
  std::uint16_t joinedOnly() const { return flags_ & kJoinedOnly; }
  void setHierarchical(bool on) { set(kHierarchical, on); }
  std::uint16_t hierarchical() const { return flags_ & kHierarchical; }
  // The topic lists' Type option, the same bit seen the other way.
  void setAlphabetical(bool on) { set(kHierarchical, !on); }
  bool alphabetical() const { return !hierarchical(); }
  void setAllTopics(bool on) { set(kAllTopics, on); }
  std::uint16_t allTopics() const { return flags_ & kAllTopics; }
  void setCaseSensitive(bool on) { set(kCaseSensitive, on); }
  std::uint16_t caseSensitive() const { return flags_ & kCaseSensitive; }
  void setSearching(bool on) { set(kSearching, on); }
  std::uint16_t searching() const { return flags_ & kSearching; }
  void setStartDate(std::uint32_t time) { startDate_ = time; }
  std::uint32_t startDate() const { return startDate_; }
  void setEndDate(std::uint32_t time) { endDate_ = time; }
  std::uint32_t endDate() const { return endDate_; }
  // Not owned.
  void setSelectedTopics(VOrdCollect* topics) { selectedTopics_ = topics; }
  VOrdCollect* selectedTopics() const { return selectedTopics_; }
  void setTopicFilter(void* filter) { topicFilter_ = filter; }
  void* topicFilter() const { return topicFilter_; }
  void setDialog(void* dialog) { dialog_ = dialog; }
  void* dialog() const { return dialog_; }
  // Owned, with their elements.
  VOrdCollect& results() { return results_; }
  // The topics in scope at the last count; the topic tree (not owned).
  void setTopicCount(std::int32_t count) { topicCount_ = count; }
  std::int32_t topicCount() const { return topicCount_; }
  void setTree(Tree* tree) { tree_ = tree; }
  Tree* tree() const { return tree_; }
  // The earlier search texts (VString objects, owned), oldest first.
  VOrdCollect& history() { return history_; }
  // Whether the history holds the text, letter case ignored.
  bool inHistory(const VString& text) const;

 private:
  void set(std::uint16_t bit, bool on) { flags_ = static_cast<std::uint16_t>(on ? flags_ | bit : flags_ & ~bit); }

  std::uint32_t endDate_ = 0;
  std::uint32_t startDate_ = 0;
  std::uint16_t flags_ = kAllTopics;
  VOrdCollect* selectedTopics_ = nullptr;
  void* topicFilter_ = nullptr;
  VOrdCollect results_;
  void* dialog_ = nullptr;
  std::int32_t topicCount_ = 0;
  Tree* tree_ = nullptr;
  VOrdCollect history_;
};

class CQArray : public VObject {
  V_CLASS(CQArray);

  CQArray() = default;
  // Takes the pairs over (VAssoc: a Conference, its hits or null).
  explicit CQArray(std::unique_ptr<VOrdCollect> list) { setList(std::move(list)); }
  ~CQArray() override;
  CQArray(const CQArray&) = delete;
  CQArray& operator=(const CQArray&) = delete;

  // Frees the old pairs, their topics and their hits, and takes the new.
  void setList(std::unique_ptr<VOrdCollect> list);
  void clear() { setList(nullptr); }
  std::int32_t count() const;
  Conference* topicAt(std::int32_t position) const;
  // The comment number at the position, -1 when none.
  std::int32_t numberAt(std::int32_t position) const;
  std::unique_ptr<CAppend> commentAt(std::int32_t position) const;
  // The topic's first position; outside the positions when it has no pair.
  std::int32_t firstPositionOf(const Conference& topic) const;
  const VOrdCollect* list() const { return list_.get(); }

 private:
  // The pair holding the position, and the position inside it.
  const VAssoc* locate(std::int32_t position, std::int32_t& inside) const;

  std::unique_ptr<VOrdCollect> list_;
};

class CQuery : public VObject {
  V_CLASS(CQuery);

  enum Status : int { kAtEntry = 0, kNoResult = 1, kBeforeFirst = 2, kAfterLast = 3, kNoEntry = 4 };

  // (examined, matched, total) and the "Searching: %s" text.
  using Progress = std::function<void(std::int32_t examined, std::int32_t matched, std::int32_t total)>;
  using StatusText = std::function<void(const VString& text)>;

  CQuery() = default;
  explicit CQuery(const VString& text) : text_(text) {}
  // A browser over every comment of one topic (its copy is taken over).
  explicit CQuery(std::unique_ptr<Conference> topic);
  ~CQuery() override;
  CQuery(const CQuery&) = delete;
  CQuery& operator=(const CQuery&) = delete;

  void setText(const VString& text) { text_ = text; }
  const VString& text() const { return text_; }
  void setCriteria(Progress progress, StatusText statusText);
  // Searches the marked topics of the tree.
  void run(Tree& tree);
  void markStale() { stop_ = true; }

  std::int32_t count() const { return last_ + 1; }
  std::int32_t position() const { return cursor_; }
  int status() const { return status_; }
  std::int32_t matched() const { return matched_; }
  bool seek(std::int32_t position);
  std::unique_ptr<CAppend> next();
  std::unique_ptr<CAppend> previous();
  std::unique_ptr<CAppend> first();
  std::unique_ptr<CAppend> lastOne();
  // The topic and comment number at the cursor, without moving it.
  int next(Conference*& topic, std::int32_t& number);
  // The comment (not the topic) at the position of the result.
  std::unique_ptr<CAppend> topicAt(std::int32_t position) const { return results_.commentAt(position); }
  bool seekTopic(const Conference& topic);
  bool isRun() const { return state_ & 1; }
  const CQArray& results() const { return results_; }

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  bool check();
  std::unique_ptr<CAppend> atCursor();

  std::unique_ptr<TString> compiled_;
  std::unique_ptr<TSortedIntegerArray> candidates_;
  ConfManager* manager_ = nullptr;
  std::int32_t examined_ = 0;
  std::int32_t total_ = 0;
  std::int32_t matched_ = 0;
  bool stop_ = false;
  std::uint16_t state_ = 0;
  std::int32_t last_ = 0;
  int status_ = kNoResult;
  CQArray results_;
  VString text_;
  std::int32_t cursor_ = 0;
  Progress progress_;
  StatusText statusText_;
};
