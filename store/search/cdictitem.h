// Dictionary entries: CMastDictItem is a word of the master dictionary with
// its id and the topics that contain it; CDictItem is an entry of a topic's
// word index, a word id and the comments that contain it. Both are stored as
// raw record images.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/tinteger.h"
#include "platform/views/core/vstring.h"

class CMastDictItem : public VObject {
  V_CLASS(CMastDictItem);

  static constexpr std::size_t kMaxWord = 32;

  CMastDictItem() = default;
  CMastDictItem(const VString& word, std::int32_t id, std::int32_t firstTopic);
  // Rebuilt from a record image: the word up to its NUL, the id and, with
  // `withSet`, the topic set. A short or damaged image gives an empty item.
  CMastDictItem(std::string_view image, bool withSet);
  ~CMastDictItem() override;

  std::unique_ptr<VString> toRecord() const;
  // The record image of a word (cut already) with its id and topics,
  // ascending and each once, as toRecord makes it, without the item.
  static std::string recordOf(std::string_view word, std::int32_t id, std::span<const std::int32_t> topics);
  // From a record image without building the item: the word (empty for a
  // damaged image), and whether its topics hold `topic`, with the id.
  static std::string_view wordOf(std::string_view image);
  static bool holdsTopic(std::string_view image, std::int32_t topic, std::int32_t& id);
  std::unique_ptr<VString> word() const { return std::make_unique<VString>(word_); }
  const VString& wordText() const { return word_; }
  std::int32_t id() const { return id_; }
  void setId(std::int32_t id) { id_ = id; }
  TSortedIntegerArray* topics() const { return topics_.get(); }
  void setTopics(std::unique_ptr<TSortedIntegerArray> topics) { topics_ = std::move(topics); }

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  VString word_;
  std::int32_t id_ = 0;
  std::unique_ptr<TSortedIntegerArray> topics_;
};

class CDictItem : public VObject {
  V_CLASS(CDictItem);

  CDictItem() = default;
  CDictItem(std::int32_t id, std::int32_t firstComment);
  explicit CDictItem(std::string_view image);
  ~CDictItem() override;

  std::unique_ptr<VString> toRecord() const;
  // The record image of a word number with its comments, ascending and
  // each once, as toRecord makes it, without building the item.
  static std::string recordOf(std::int32_t id, std::span<const std::int32_t> comments);
  // The same into `image`, whose room is kept.
  static void recordInto(std::string& image, std::int32_t id, std::span<const std::int32_t> comments);
  std::int32_t id() const { return id_; }
  void setId(std::int32_t id) { id_ = id; }
  TSortedIntegerArray* comments() const { return comments_.get(); }
  void setComments(std::unique_ptr<TSortedIntegerArray> comments) { comments_ = std::move(comments); }

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  std::int32_t id_ = -1;
  std::unique_ptr<TSortedIntegerArray> comments_;
};

// The master dictionary's key of a word: upper case as indexed, cut to 32
// characters and padded with blanks.
std::string dictionaryKey(std::string_view word);
// The same key written at `out`, which has room for its 32 bytes.
void putDictionaryKey(std::string_view word, char* out);
// A topic word index's key of a word: its number's four bytes, little-endian.
std::string indexKey(std::int32_t word);
