// The topic's word index and its search. Each record maps a word number
// from the master dictionary to the ascending comment numbers that hold
// the word; a query's terms are looked up here, and the dates and a
// case-sensitive match are confirmed against the comments themselves.
#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/win/winstring.h"
#include "store/topics/cappend.h"
#include "store/search/cappendtexts.h"
#include "store/search/cdictitem.h"
#include "store/topics/conffunc.h"
#include "store/manager/confmanager.h"
#include "store/search/tsearchstr.h"
#include "store/search/tsrchablestr.h"

namespace {

std::int32_t decimal(const std::string& token) {
  try {
    return static_cast<std::int32_t>(std::stol(token));
  } catch (...) {
    return -1;
  }
}

void report(const ConfProgress& progress, std::int32_t percent, std::int32_t* answer = nullptr) {
  if (!progress) return;
  std::int32_t result = progress(percent);
  if (answer) *answer = result;
}

}  // namespace

std::unique_ptr<CDictItem> ConfFunc::getIndexEntry(std::int32_t word) {
  TDatabase* db = store();
  std::int32_t file = openIndexFile(true);
  if (!db || file == 0) return nullptr;
  std::unique_ptr<VString> record = db->getRec(file, indexKey(word));
  if (!record) return nullptr;
  auto item = std::make_unique<CDictItem>(record->view());
  return item->comments() ? std::move(item) : nullptr;
}

int ConfFunc::addIndexEntry(std::int32_t word, std::int32_t comment) {
  return addIndexEntries(word, std::span<const std::int32_t>(&comment, 1));
}

int ConfFunc::addIndexEntries(std::int32_t word, std::span<const std::int32_t> comments, bool fresh) {
  TDatabase* db = store();
  std::int32_t file = openIndexFile(true);
  if (!db || file == 0 || comments.empty()) return -1;
  auto add = [&] {
    CDictItem item(word, comments.front());
    for (std::size_t i = 1; i < comments.size(); ++i) item.comments()->insert(comments[i]);
    return db->addRec(file, item.toRecord()->view(), nullptr);
  };
  if (fresh) return add();
  std::string key = indexKey(word);
  // A second round merges into the record that another workstation added
  // between our read and our add.
  for (int round = 0;; ++round) {
    if (std::unique_ptr<VString> record = db->getUpdateRec(file, key)) {
      CDictItem item(record->view());
      if (!item.comments()) {
        db->endUpdate();
        return -1;
      }
      bool added = false;
      for (std::int32_t comment : comments) {
        if (item.comments()->indexOf(comment) >= 0) continue;
        item.comments()->insert(comment);
        added = true;
      }
      if (!added) {
        db->endUpdate();  // indexed already: nothing to write
        return 0;
      }
      return db->updateRec(file, item.toRecord()->view());
    }
    int error = db->getError();
    if (error != dbErrNotFound) return error != 0 ? error : -1;
    int added = add();
    if (added != dbErrDuplicateKey || round > 0) return added;
  }
}

namespace {

// One commit's share of an indexing: some comments' words, so that no
// commit holds the store's write locks for long (a tenth of a second at
// most on a dictionary of a few hundred thousand words), while the pages
// that every share rewrites (the topic's records of its common words, the
// dictionary's of words new to the topic) are written once for many
// comments. A share of more words than that (one big comment) has its
// words numbered by the dictionary in steps of this many, each its own
// commit with a report after it, so that the frame's messages run between
// them; its index entries are still written in one commit.
constexpr std::size_t kShareComments = 128;
constexpr std::size_t kShareWords = 16384;

// A share's words in their order, each once, with the comments that hold
// it, ascending and each once, from pairs of a word and a comment.
struct ShareWords {
  explicit ShareWords(std::vector<std::pair<std::string_view, std::int32_t>>& held) {
    std::sort(held.begin(), held.end());
    texts.reserve(held.size());
    comments.reserve(held.size());
    starts.reserve(held.size() + 1);
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (i == 0 || held[i].first != held[i - 1].first) {
        starts.push_back(comments.size());
        texts.emplace_back(held[i].first);
      } else if (held[i].second == held[i - 1].second) {
        continue;
      }
      comments.push_back(held[i].second);
    }
    starts.push_back(comments.size());
  }
  std::span<const std::int32_t> holders(std::size_t word) const {
    return std::span<const std::int32_t>(comments).subspan(starts[word], starts[word + 1] - starts[word]);
  }
  std::vector<std::string> texts;
  std::vector<std::int32_t> comments;
  std::vector<std::size_t> starts;  // where each word's comments begin, and their end
};

// The positions of word numbers in the order of their index keys. The keys
// are little-endian, so ascending numbers land all over the index's B-tree;
// written in key order, each insert finds its page where the last one was.
std::vector<std::size_t> inKeyOrder(const std::vector<std::int32_t>& ids) {
  // The key's bytes, first byte most significant: they compare as the keys
  // do. The key is the number little-endian, so this is its bytes reversed.
  auto keyOrder = [](std::int32_t id) {
    const auto n = static_cast<std::uint32_t>(id);
    return (n & 0xFFu) << 24 | (n & 0xFF00u) << 8 | (n >> 8 & 0xFF00u) | n >> 24;
  };
  std::vector<std::pair<std::uint32_t, std::size_t>> keyed;
  keyed.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) keyed.emplace_back(keyOrder(ids[i]), i);
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order;
  order.reserve(keyed.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  return order;
}

}  // namespace

bool ConfFunc::numberWords(const std::vector<std::string>& words, std::vector<std::int32_t>& ids,
                           std::vector<bool>& fresh, std::size_t share,
                           const std::function<void(std::size_t)>& between) {
  TDatabase* db = store();
  ConfManager* mgr = manager();
  if (!db || !mgr) return false;
  ids.assign(words.size(), -1);
  fresh.assign(words.size(), false);
  auto enter = [&](std::size_t from, std::size_t to) { return mgr->addDictWords(words, from, to, *this, ids, fresh); };
  // A share that fails in its commit is entered again call by call.
  for (std::size_t from = 0; from < words.size();) {
    std::size_t to = std::min(words.size(), from + share);
    bool entered = false;
    {
      TDbBatch batch(*db);
      entered = batch.began() == 0 && enter(from, to) && batch.commit() == 0;
    }
    if (!entered && !enter(from, to)) return false;
    from = to;
    if (between) between(from);
  }
  return true;
}

void ConfFunc::indexAppends(const std::vector<std::int32_t>& numbers, ConfProgress progress) {
  ConfManager* mgr = manager();
  TDatabase* db = store();
  if (!mgr || !db) return;
  std::int32_t file = openIndexFile(true);
  if (file == 0) {
    for (std::int32_t number : numbers) logUnindexed(number, -1);
    return;
  }
  struct Comment {
    std::int32_t number;
    TIndexWords* words;
  };
  // One collection per comment of a share, kept from share to share.
  std::vector<std::unique_ptr<TIndexWords>> collected;
  auto percentOf = [&](double done) {
    return static_cast<std::int32_t>(done / static_cast<double>(numbers.size()) * 100.0);
  };
  std::size_t done = 0;
  for (std::size_t next = 0; next < numbers.size();) {
    // The share's comments, and each word with the comments that hold it.
    std::vector<Comment> share;
    std::vector<std::pair<std::string_view, std::int32_t>> held;  // a word and a comment holding it
    for (; next < numbers.size() && share.size() < kShareComments && held.size() < kShareWords; ++next) {
      std::unique_ptr<CAppend> comment = getAppend(numbers[next]);
      if (!comment) continue;
      if (collected.size() == share.size()) collected.push_back(std::make_unique<TIndexWords>(&mgr->stopWords()));
      TIndexWords& words = *collected[share.size()];
      words.clear();
      collectWords(*comment, words);
      for (std::string_view word : words.words()) held.emplace_back(word, numbers[next]);
      share.push_back({numbers[next], &words});
    }
    ShareWords words(held);
    // A big share's words get their numbers first, in steps; the numbers
    // are the dictionary's, and a word numbered without an index entry
    // yet makes no comment found.
    std::vector<std::int32_t> ids;
    std::vector<bool> fresh;
    bool numbered = true;
    if (words.texts.size() > kShareWords) {
      const std::vector<std::string>& texts = words.texts;
      const double shareComments = static_cast<double>(next - done);
      numbered = numberWords(texts, ids, fresh, kShareWords, [&](std::size_t numberedWords) {
        if (numberedWords == texts.size()) return;  // the commit that follows reports
        double part = static_cast<double>(numberedWords) / static_cast<double>(texts.size());
        report(progress, percentOf(static_cast<double>(done) + shareComments * part));
      });
    }
    // The share's index entries are one commit. A batch never waits for a
    // record that another workstation holds, so a share it could not index
    // is tried again comment by comment and call by call, where each locked
    // read waits as everywhere else; a comment that fails even then is
    // logged for a rebuild to mend.
    // A word new to the dictionary has no record yet: within one commit
    // with its numbering nobody else can have added one. The records of
    // such words go in together, between the words that are read first.
    auto write = [&](bool trustNew) {
      TDbBatch batch(*db);
      bool written = batch.began() == 0;
      // A share not numbered before has its words numbered in this commit,
      // in the dictionary's order and its new words many to a call.
      std::vector<std::int32_t> numberedHere;
      std::vector<bool> freshHere;
      const bool here = ids.empty();
      if (written && here) {
        numberedHere.assign(words.texts.size(), -1);
        freshHere.assign(words.texts.size(), false);
        written = mgr->addDictWords(words.texts, 0, words.texts.size(), *this, numberedHere, freshHere);
      }
      const std::vector<std::int32_t>& shareIds = here ? numberedHere : ids;
      const std::vector<bool>& shareFresh = here ? freshHere : fresh;
      std::vector<std::string> records;
      auto addRecords = [&] {
        std::size_t added = 0;
        bool ok = records.empty() || db->addRecs(file, records, {}, nullptr, added) == 0;
        records.clear();
        return ok;
      };
      for (std::size_t i : inKeyOrder(shareIds)) {
        if (!written) break;
        std::int32_t id = shareIds[i];
        if (id >= 0 && trustNew && shareFresh[i]) records.push_back(CDictItem::recordOf(id, words.holders(i)));
        else written = id >= 0 && addRecords() && addIndexEntries(id, words.holders(i)) == 0;
      }
      return written && addRecords() && batch.commit() == 0;
    };
    bool indexed = false;
    if (numbered && ids.empty()) {
      indexed = write(true);
    } else if (numbered) {
      // Numbered in commits of their own, new words may have been indexed
      // here by another workstation since: the first try, which trusts that
      // they were not, fails quietly if one was, and the second reads first.
      db->setShowErrors(false);
      indexed = write(true);
      db->setShowErrors(true);
      indexed = indexed || write(false);
    }
    for (Comment& c : share) {
      if (!indexed && !indexWordList(*c.words, c.number)) logUnindexed(c.number, file);
    }
    // Outside any commit: whoever reports may wait for the user here.
    done = next;
    report(progress, percentOf(static_cast<double>(done)));
  }
}

void ConfFunc::logUnindexed(std::int32_t comment, std::int32_t file) {
  std::string action = "index/topic " + std::to_string(number()) + "/comment " + std::to_string(comment);
  if (TDatabase* db = store()) db->logFault(action.c_str(), file);
}

void ConfFunc::collectWords(const CAppend& comment, TIndexWords& words) {
  CAppendTexts texts;
  texts.take(comment);
  collectWords(texts, words);
}

void ConfFunc::collectWords(const CAppendTexts& comment, TIndexWords& words) {
  if (!comment.author().empty()) words.addWhole(comment.author(), true);
  for (std::string_view text : comment.content()) {
    if (!text.empty()) words.addText(text);
  }
  if (!comment.extra().empty()) words.addWhole(comment.extra(), false);
  if (!comment.origin().empty()) words.addWhole(comment.origin(), false);
}

int ConfFunc::readAppendTexts(const std::function<bool(std::int32_t, const CAppendTexts*)>& visit) {
  CAppendTexts texts;
  return readAppends([&](std::int32_t number, std::unique_ptr<CAppend> comment) {
    if (comment) texts.take(*comment);
    return visit(number, comment ? &texts : nullptr);
  });
}

bool ConfFunc::indexWordList(const TIndexWords& words, std::int32_t number) {
  ConfManager* mgr = manager();
  for (std::string_view text : words.words()) {
    VString word(text);
    std::int32_t id = mgr->addDictWord(word, *this);
    if (id < 0 || addIndexEntry(id, number) != 0) return false;
  }
  return true;
}

void ConfFunc::indexAppend(std::int32_t number, ConfProgress progress) { indexAppends({number}, std::move(progress)); }

namespace {

// Comment numbers, ascending and each once.
using Holders = std::vector<std::int32_t>;

// A slot of a rebuild's table of words: a word's hash and its place among
// the words read, plus 1 (0 is empty). Small, so that the table stays in
// the caches and its memory is little to fault in.
struct WordSlot {
  std::uint32_t hash = 0;
  std::uint32_t word = 0;
};

// A word read: its bytes (kept by the table) and the last comment entered
// for it.
struct WordRead {
  const char* text;
  std::uint32_t size;
  std::int32_t last;
  std::string_view view() const { return std::string_view(text, size); }
};

// The first eight bytes of a word, most significant first: words whose
// prefixes differ compare as their prefixes do.
std::uint64_t prefixOf(std::string_view word) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0u);
  return value;
}

// The order of the words by their text: by prefix first, which sorts
// integers, then the runs of one prefix by their whole text.
std::vector<std::uint32_t> textOrder(const std::vector<std::string_view>& words) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) keyed.emplace_back(prefixOf(words[i]), static_cast<std::uint32_t>(i));
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t a = 0; a < keyed.size();) {
    std::size_t b = a + 1;
    while (b < keyed.size() && keyed[b].first == keyed[a].first) ++b;
    if (b - a > 1) {
      std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(a), keyed.begin() + static_cast<std::ptrdiff_t>(b),
                [&](const auto& x, const auto& y) { return words[x.second] < words[y.second]; });
    }
    a = b;
  }
  std::vector<std::uint32_t> order;
  order.reserve(keyed.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  return order;
}

}  // namespace

// The index a rebuild makes, in memory until it is written in one commit.
struct ConfFunc::Rebuild {
  explicit Rebuild(const TStopWordSet& stopWords) : read(&stopWords) {}

  // Enters one comment holding the word, whose indexWordHash is `fullHash`.
  void enter(std::string_view text, std::uint64_t fullHash, std::int32_t comment) {
    if (2 * (words.size() + 1) > slots.size()) grow();
    const auto hash = static_cast<std::uint32_t>(fullHash);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      WordSlot& slot = slots[at];
      if (slot.word == 0) {
        slot = {hash, static_cast<std::uint32_t>(words.size() + 1)};
        words.push_back({keep(text), static_cast<std::uint32_t>(text.size()), comment});
        hold(slot.word - 1, comment);
        return;
      }
      if (slot.hash != hash) continue;
      WordRead& word = words[slot.word - 1];
      if (word.view() != text) continue;
      if (word.last == comment) return;
      // Comments come in ascending order; one that does not is sorted in
      // with the word's others when they are numbered.
      if (comment < word.last) ascending = false;
      else word.last = comment;
      hold(slot.word - 1, comment);
      return;
    }
  }

  // The words read since the last numbering, in the order of their texts,
  // with their ids, move to the numbered ones; the table starts again.
  void numbered(const std::vector<std::uint32_t>& order, const std::vector<std::int32_t>& numbers) {
    std::vector<std::uint32_t> count(words.size(), 0);
    forHeld([&](std::uint32_t word, std::int32_t) { ++count[word]; });
    // Where each word's next comment goes; after they are placed, where its run ends.
    std::vector<std::size_t> fill(words.size(), 0);
    const std::size_t first = comments.size();
    std::size_t next = first;
    for (std::uint32_t word : order) {
      fill[word] = next;
      next += count[word];
    }
    comments.resize(next);
    forHeld([&](std::uint32_t word, std::int32_t comment) { comments[fill[word]++] = comment; });
    // Each word's comments in one run, ascending and each once.
    std::size_t kept = first;
    starts.reserve(starts.size() + order.size());
    ids.reserve(ids.size() + order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t word = order[i];
      auto to = comments.begin() + static_cast<std::ptrdiff_t>(fill[word]);
      auto from = to - static_cast<std::ptrdiff_t>(count[word]);
      if (!ascending) {
        std::sort(from, to);
        to = std::unique(from, to);
      }
      starts.push_back(kept);
      ids.push_back(numbers[i]);
      kept = static_cast<std::size_t>(std::copy(from, to, comments.begin() + static_cast<std::ptrdiff_t>(kept)) -
                                      comments.begin());
    }
    comments.resize(kept);
    slots.assign(slots.size(), WordSlot());
    words.clear();
    held.clear();
    heldInLast = kHeldChunk;
    blocks.clear();
    left = 0;
    ascending = true;
  }

  std::span<const std::int32_t> holders(std::size_t group) const {
    const std::size_t end = group + 1 < starts.size() ? starts[group + 1] : comments.size();
    return std::span<const std::int32_t>(comments).subspan(starts[group], end - starts[group]);
  }

  TIndexWords read;  // the words of the comment being read
  // The words read, not yet numbered by the dictionary: hashed, since a
  // topic's thousands of words are looked up for every comment, and the
  // dictionary puts them in its own order when it numbers them.
  std::vector<WordSlot> slots;  // a power of two of them, at most half used
  std::vector<WordRead> words;  // in the order first read
  bool ascending = true;
  // The index's records: word numbers, each with its run of comments.
  // Words alike in their first 32 characters are one word to the
  // dictionary, and a catching up numbers its words again: a number may
  // come more than once, its comments united when the index is written.
  std::vector<std::int32_t> ids;
  std::vector<std::size_t> starts;
  std::vector<std::int32_t> comments;
  std::int32_t reached = 0;  // the last comment number read

 private:
  void grow() {
    std::vector<WordSlot> old(std::max<std::size_t>(1024, 2 * slots.size()));
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const WordSlot& slot : old) {
      if (slot.word == 0) continue;
      std::size_t at = slot.hash & mask;
      while (slots[at].word != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
  }
  // Each word with a comment holding it, in the order read, in chunks
  // that are filled and never moved: a vector doubling would copy them
  // and fault in twice the memory.
  static constexpr std::size_t kHeldChunk = 16384;
  // Without initializers, so that a fresh chunk is not zeroed before it is filled.
  struct Held {
    std::uint32_t word;
    std::int32_t comment;
  };
  void hold(std::uint32_t word, std::int32_t comment) {
    if (heldInLast == kHeldChunk) {
      held.push_back(std::make_unique_for_overwrite<Held[]>(kHeldChunk));
      heldInLast = 0;
    }
    held.back()[heldInLast++] = {word, comment};
  }
  template <typename Visit>
  void forHeld(Visit visit) const {
    for (std::size_t chunk = 0; chunk < held.size(); ++chunk) {
      const std::size_t count = chunk + 1 < held.size() ? kHeldChunk : heldInLast;
      for (std::size_t i = 0; i < count; ++i) visit(held[chunk][i].word, held[chunk][i].comment);
    }
  }
  std::vector<std::unique_ptr<Held[]>> held;
  std::size_t heldInLast = kHeldChunk;
  // A copy of the word's bytes that stays where it is until the table
  // starts again.
  const char* keep(std::string_view text) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (text.size() > left) {
      const std::size_t size = std::max(kBlock, text.size());
      blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
      free = blocks.back().get();
      left = size;
    }
    char* copy = free;
    std::memcpy(copy, text.data(), text.size());
    free += text.size();
    left -= text.size();
    return copy;
  }
  std::vector<std::unique_ptr<char[]>> blocks;
  char* free = nullptr;
  std::size_t left = 0;
};

void ConfFunc::collectRebuilt(std::int32_t number, Rebuild& rebuild) {
  std::unique_ptr<CAppend> comment = getAppend(number);
  CAppendTexts texts;
  if (comment) texts.take(*comment);
  collectRebuilt(number, comment ? &texts : nullptr, rebuild);
}

void ConfFunc::collectRebuilt(std::int32_t number, const CAppendTexts* comment, Rebuild& rebuild) {
  rebuild.reached = number;
  if (!comment) return;
  rebuild.read.clear();
  collectWords(*comment, rebuild.read);
  std::span<const std::string_view> words = rebuild.read.words();
  std::span<const std::uint64_t> hashes = rebuild.read.hashes();
  for (std::size_t i = 0; i < words.size(); ++i) rebuild.enter(words[i], hashes[i], number);
}

bool ConfFunc::numberRebuiltWords(Rebuild& rebuild) {
  // In their order, so that each share of them lies together in the
  // dictionary and is read there with few walks.
  std::vector<std::string_view> read;
  read.reserve(rebuild.words.size());
  for (const WordRead& word : rebuild.words) read.push_back(word.view());
  const std::vector<std::uint32_t> order = textOrder(read);
  std::vector<std::string> texts;
  texts.reserve(order.size());
  for (std::uint32_t word : order) texts.emplace_back(read[word]);
  std::vector<std::int32_t> ids;
  std::vector<bool> fresh;
  if (!numberWords(texts, ids, fresh, kShareWords, nullptr)) return false;
  rebuild.numbered(order, ids);
  return true;
}

int ConfFunc::writeRebuilt(Rebuild& rebuild, bool complete) {
  TDatabase* db = store();
  std::int32_t file = openIndexFile(true);
  if (!db || file == 0) return -1;
  // Comments added while the rebuild read are read too, most of them
  // outside the commit; inside it no other workstation can add one, so the
  // few added meanwhile are read there, and workstations that keep adding
  // cannot keep the rebuild from its end.
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  auto catchUp = [&] {
    if (rebuild.reached == kHighest) return true;
    int walked = walkAppends(rebuild.reached + 1, kHighest, [&](std::int32_t n) {
      collectRebuilt(n, rebuild);
      return true;
    });
    return walked == 0 && numberRebuiltWords(rebuild);
  };
  if (complete && !catchUp()) return -1;
  TDbBatch batch(*db);
  if (int code = batch.began()) return code;
  if (complete && lastAppendNumber() > rebuild.reached && !catchUp()) return -1;
  int code = db->deleteSet(file, "", 0);
  if (code != dbErrNotFound) return code != 0 ? code : -1;
  // Written in the order of the index's keys, many to a call, each call's
  // records made in the room of the call's before.
  const std::vector<std::int32_t>& ids = rebuild.ids;
  const std::vector<std::size_t> order = inKeyOrder(ids);
  constexpr std::size_t kRecordsAtOnce = 4096;
  std::vector<std::string> records(std::min(kRecordsAtOnce, order.size()));
  std::size_t filled = 0;
  auto addFilled = [&] {
    std::size_t added = 0;
    records.resize(filled);
    filled = 0;
    return records.empty() ? 0 : db->addRecs(file, records, {}, nullptr, added);
  };
  for (std::size_t k = 0; k < order.size();) {
    const std::int32_t id = ids[order[k]];
    std::span<const std::int32_t> comments = rebuild.holders(order[k]);
    Holders united;
    for (++k; k < order.size() && ids[order[k]] == id; ++k) {
      std::span<const std::int32_t> more = rebuild.holders(order[k]);
      Holders both;
      both.reserve(comments.size() + more.size());
      std::set_union(comments.begin(), comments.end(), more.begin(), more.end(), std::back_inserter(both));
      united.swap(both);
      comments = united;
    }
    CDictItem::recordInto(records[filled++], id, comments);
    if (filled == records.size() && (code = addFilled()) != 0) return code;
  }
  if ((code = addFilled()) != 0) return code;
  return batch.commit();
}

int ConfFunc::reindex(ConfProgress progress) {
  TDatabase* db = store();
  ConfManager* mgr = manager();
  if (!db || !mgr) return -1;
  if (openIndexFile(true) == 0 && createIndexFile() != 0) return -1;
  // The index is read from the comments into memory and written in one
  // commit: other workstations keep the index open and indexing, no write
  // of theirs lands inside the rebuild, and they read the rebuilt index
  // from the moment it is committed.
  Rebuild rebuild(mgr->stopWords());
  // Progress counts the comments, not their numbers, which may lie far
  // apart; counting them is a walk of its own, for a progress only.
  const std::int64_t total = progress ? appendCount() : 0;
  std::int64_t done = 0;
  bool stopped = false;
  readAppendTexts([&](std::int32_t number, const CAppendTexts* comment) {
    collectRebuilt(number, comment, rebuild);
    std::int32_t answer = 1;
    if (total > 0) {
      done += 100;
      report(progress, static_cast<std::int32_t>(std::min<std::int64_t>(done / total, 100)), &answer);
    }
    stopped = answer == 0;
    return !stopped;
  });
  if (!numberRebuiltWords(rebuild)) return -1;
  // A stopped rebuild writes what it reached. A commit that others kept
  // from beginning, or that failed, is tried again a while later; the old
  // index stays until one succeeds, and a rebuild that gives up says why,
  // once: the store's log keeps each try's fault.
  constexpr int kTries = 5;
  int code = -1;
  db->setShowErrors(false);
  for (int round = 0; round < kTries && code != 0; ++round) {
    if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 << round));
    code = writeRebuilt(rebuild, !stopped);
  }
  db->setShowErrors(true);
  if (code == 0) return 0;
  std::int32_t file = openIndexFile(true);
  const long topicNumber = static_cast<long>(number());
  db->logFault(wsprintf(64, "index/topic %ld/rebuild", topicNumber).c_str(), file);
  db->showError(code, VString(wsprintf(257, resString(7513), wsprintf(16, "D%ld", topicNumber), static_cast<int>(file),
                                       "rebuild", code)));
  return -1;
}

std::unique_ptr<TSortedIntegerArray> ConfFunc::evaluate(const std::string& expression) {
  TExprString parsed(expression);
  parsed.setSeparator(kTermSeparator);
  parsed.setEvaluator(this, &ConfFunc::evalTerm);
  return parsed.evaluate(true);
}

std::unique_ptr<TSortedIntegerArray> ConfFunc::search(const TString& query) {
  VString expression;
  // The other keys are read with the expression taken out, so that a typed
  // word such as "SPEED=FAST" cannot set the dates or the case option.
  TString fields(query.view());
  long at = query.getStringValue(VString("T="), expression);
  if (at >= 0) {
    long end = std::min<long>(at + 4 + static_cast<long>(expression.length()), static_cast<long>(fields.length()));
    fields.replace(at, end - at, VString());
  }
  startDate_ = 0;
  endDate_ = now();
  long value = 0;
  if (fields.getLongValue(VString("SD="), value) >= 0) startDate_ = static_cast<std::int32_t>(value);
  if (fields.getLongValue(VString("ED="), value) >= 0) endDate_ = static_cast<std::int32_t>(value);
  char kind = 'I';
  if (fields.getCharValue(VString("K="), kind) < 0) kind = 'I';
  caseSensitive_ = kind == 'R';

  std::unique_ptr<TSortedIntegerArray> numbers = evaluate(expression.str());
  if (!numbers) return nullptr;
  // A case-sensitive search has checked the dates with each term.
  if (!caseSensitive_) keepWithinDates(*numbers);
  if (numbers->count() == 0) return nullptr;
  return numbers;
}

void ConfFunc::keepDated(TSortedIntegerArray& numbers, const std::function<bool(const CAppend&)>& holds) {
  // Comment times rise with their numbers, so the first comment older than
  // the range ends the walk.
  for (std::int32_t i = numbers.count() - 1; i >= 0; --i) {
    std::unique_ptr<CAppend> comment = getAppend(numbers.at(i));
    if (comment && comment->time() < startDate_) {
      for (std::int32_t j = i; j >= 0; --j) numbers.removeAt(j);
      break;
    }
    if (!comment || comment->time() > endDate_ || !holds(*comment)) numbers.removeAt(i);
  }
}

void ConfFunc::keepWithinDates(TSortedIntegerArray& numbers) {
  // The numbers of stored comments: outside the stored ones there are none;
  // inside them only a topic whose count falls short of its span has gaps.
  std::vector<std::int32_t> kept;
  std::int32_t first = firstAppendNumber(), last = lastAppendNumber();
  bool gaps = std::int64_t{appendCount()} != std::int64_t{last} - first + 1;
  for (std::int32_t i = 0; i < numbers.count(); ++i) {
    std::int32_t n = numbers.at(i), stored = n;
    if (n < first || n > last || (gaps && (nearAppendNumber(stored, true) != 0 || stored != n))) continue;
    kept.push_back(n);
  }
  // Comment times rise with their numbers: the dates keep one run of the
  // numbers. The topic's first and last comments tell whether the dates
  // cut it at all; where they do, a binary search finds the cut, and a
  // comment gone meanwhile goes from the numbers. The cut is a position,
  // not an iterator: dropping a gone comment moves the vector's end.
  std::int32_t time = 0;
  auto timeOf = [&](std::int32_t number) { return appendTime(number, time) == 0; };
  auto cut = [&](auto past) -> std::ptrdiff_t {
    std::size_t low = 0, high = kept.size();
    while (low < high) {
      std::size_t middle = low + (high - low) / 2;
      if (!timeOf(kept[middle])) {
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(middle));
        --high;
      } else if (past(time)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return static_cast<std::ptrdiff_t>(low);
  };
  if (!kept.empty() && !(timeOf(first) && time >= startDate_)) {
    std::ptrdiff_t from = cut([&](std::int32_t t) { return t >= startDate_; });
    kept.erase(kept.begin(), kept.begin() + from);
  }
  if (!kept.empty() && !(timeOf(last) && time <= endDate_)) {
    std::ptrdiff_t past = cut([&](std::int32_t t) { return t > endDate_; });
    kept.erase(kept.begin() + past, kept.end());
  }
  if (static_cast<std::size_t>(numbers.count()) == kept.size()) return;
  numbers.clear();
  for (std::int32_t n : kept) numbers.append(n);
}

std::int32_t ConfFunc::searchFirst(const TString& query) {
  std::unique_ptr<TSortedIntegerArray> numbers = search(query);
  return numbers ? numbers->at(0) : -1;
}

std::unique_ptr<TSortedIntegerArray> ConfFunc::evalTerm(const std::vector<std::string>& tokens) {
  if (tokens.empty()) return nullptr;
  if (tokens[0] == "@W") {
    auto numbers = std::make_unique<TSortedIntegerArray>();
    for (std::size_t i = 2; i < tokens.size(); i += 2) {
      std::int32_t word = decimal(tokens[i]);
      if (word < 0) continue;
      if (std::unique_ptr<CDictItem> entry = getIndexEntry(word)) numbers->unite(*entry->comments());
    }
    if (caseSensitive_ && tokens.size() > 1) verifyTerm(*numbers, VString(tokens[1]), false, 0, false);
    return numbers;
  }
  if (tokens[0] == "@P" && tokens.size() > 4) {
    std::unique_ptr<TSortedIntegerArray> numbers = evaluate(tokens[4]);
    if (!numbers) return nullptr;
    verifyTerm(*numbers, VString(tokens[3]), true, static_cast<int>(decimal(tokens[2])), tokens[1] != "N");
    return numbers;
  }
  return nullptr;
}

void ConfFunc::verifyTerm(TSortedIntegerArray& numbers, const VString& text, bool phrase, int distance, bool ordered) {
  VOrdCollect words;
  if (phrase) TString(text.view()).splitWords(words, false, false, nullptr);
  keepDated(numbers, [&](const CAppend& comment) {
    std::int32_t item = 0, offset = 0;
    return (phrase ? comment.findPhrase(words, distance, ordered, caseSensitive_, true, item, offset)
                   : comment.findText(text, caseSensitive_, true, item, offset)) == 0;
  });
  words.deleteAll();
}
