// The master dictionary and the compilation and evaluation of queries.
#include <algorithm>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "platform/win/winstring.h"
#include "store/search/cdictitem.h"
#include "store/topics/conference.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/search/tsearchstr.h"
#include "store/search/tsrchablestr.h"

const TStopWordSet& ConfMgrFuncCtree::stopWords() {
  if (!stopWords_) stopWords_ = TStopWordSet::fromStringTable();
  return *stopWords_;
}

int ConfMgrFuncCtree::checkSearchText(const VString& text, long& position, long& length) {
  return setStatus(TSearchStr(text.view()).check(position, length, &stopWords()));
}

std::unique_ptr<CMastDictItem> ConfMgrFuncCtree::getDictItem(const VString& word) {
  TDatabase* db = store();
  if (!db || dictFile_ == 0) return nullptr;
  std::unique_ptr<VString> record = db->getRec(dictFile_, dictionaryKey(word.view()));
  if (!record) return nullptr;
  auto item = std::make_unique<CMastDictItem>(record->view(), true);
  return item->wordText().isEmpty() ? nullptr : std::move(item);
}

std::int32_t ConfMgrFuncCtree::addDictWord(VString& word, const Conference& topic, bool* isNew) {
  word = VString(cutUtf8(word.view(), CMastDictItem::kMaxWord));
  return enterDictWord(word, dictionaryKey(word.view()), topic, isNew);
}

bool ConfMgrFuncCtree::addDictWords(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                                    const Conference& topic, std::vector<std::int32_t>& ids, std::vector<bool>& fresh) {
  TDatabase* db = store();
  if (!db || dictFile_ == 0) return false;
  // In the order of their keys, one read of the keys finds the gap before
  // the next word that the dictionary holds; the words in it are new and
  // are added unread. A word after one that was there is read as such, so
  // a run of known words costs one read each. The keys lie side by side in
  // one buffer, all of one length.
  constexpr std::size_t kKey = CMastDictItem::kMaxWord;
  std::string keys((to - from) * kKey, ' ');
  std::vector<std::size_t> order(to - from);
  for (std::size_t i = from; i < to; ++i) {
    putDictionaryKey(words[i], keys.data() + (i - from) * kKey);
    order[i - from] = i;
  }
  auto keyOf = [&](std::size_t i) { return std::string_view(keys).substr((i - from) * kKey, kKey); };
  auto before = [&](std::size_t a, std::size_t b) {
    int c = keyOf(a).compare(keyOf(b));
    return c < 0 || (c == 0 && a < b);
  };
  // A rebuild hands its words over in their order, nearly always the keys'.
  if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
  const std::int32_t topicNumber = topic.number();
  // The words that the dictionary holds with this topic already, by their
  // ids: a run of words whose keys begin alike is read with one walk of the
  // dictionary, many records to a read, while the walk passes few words of
  // other topics; the rest are read word by word below.
  std::vector<std::int32_t> held(to - from, -1);
  constexpr std::size_t kPrefix = 2;  // the bytes that a walked run shares
  constexpr std::size_t kRunMin = 8;
  // The walk gives up when it has passed more records than this many for
  // each word it found, plus a start: by then reading the run's remaining
  // words alone costs less.
  constexpr std::size_t kPassed = 4, kStart = 32;
  // Once the walks have met mostly words looked for (as a rebuild's do,
  // its topic's words being most of the dictionary), the words of one first
  // byte are walked together: one walk for them all, where short runs would
  // be read word by word. Only from the first of them, since the walk
  // starts at the dictionary's first word of that byte.
  constexpr std::size_t kDense = 64;
  std::size_t passedAll = 0, foundAll = 0;
  auto runEnd = [&](std::size_t a, std::size_t length) {
    std::string_view prefix = keyOf(order[a]).substr(0, length);
    std::size_t b = a + 1;
    while (b < order.size() && keyOf(order[b]).substr(0, length) == prefix) ++b;
    return b;
  };
  char walkedKey[kKey];
  std::string record;  // the record walked to, its room kept from record to record
  for (std::size_t a = 0; a < order.size();) {
    std::size_t b = runEnd(a, kPrefix), length = kPrefix;
    const bool firstOfByte = a == 0 || keyOf(order[a - 1]).front() != keyOf(order[a]).front();
    if (firstOfByte && foundAll >= kDense && passedAll <= 2 * foundAll) {
      if (std::size_t c = runEnd(a, 1); c - a >= kRunMin) {
        b = c;
        length = 1;
      }
    }
    std::string_view prefix = keyOf(order[a]).substr(0, length);
    bool walking = b - a >= kRunMin && db->readFirstInSet(dictFile_, prefix, static_cast<int>(length), record);
    const std::string_view walked(walkedKey, kKey);
    if (walking) putDictionaryKey(CMastDictItem::wordOf(record), walkedKey);
    std::size_t passed = 0, found = 0;
    for (std::size_t j = a; j < b && walking; ++j) {
      std::string_view key = keyOf(order[j]);
      while (walking && walked < key) {
        walking = ++passed <= kStart + kPassed * found && db->readNextInSet(dictFile_, record);
        if (walking) putDictionaryKey(CMastDictItem::wordOf(record), walkedKey);
      }
      if (!walking || walked != key) continue;
      ++found;
      std::int32_t id = -1;
      if (CMastDictItem::holdsTopic(record, topicNumber, id)) held[order[j] - from] = id;
    }
    passedAll += passed;
    foundAll += found;
    a = b;
  }
  // The new words wait and go in with one call, still in key order, before
  // the next word that is read. From one whose add fails on, each is
  // entered alone, read first.
  std::vector<std::string> records;
  std::vector<int> offsets;
  std::vector<std::size_t> waiting;
  std::vector<std::int32_t> serials;
  auto enter = [&](std::size_t i) {
    VString word(cutUtf8(words[i], kKey));
    bool isNew = false;
    ids[i] = enterDictWord(word, keyOf(i), topic, &isNew);
    fresh[i] = isNew;
    return ids[i] >= 0;
  };
  auto addWaiting = [&] {
    std::size_t added = 0;
    if (!waiting.empty()) db->addRecs(dictFile_, records, offsets, &serials, added);
    for (std::size_t j = 0; j < waiting.size(); ++j) {
      if (j < added) {
        ids[waiting[j]] = serials[j];
        fresh[waiting[j]] = true;
      } else if (!enter(waiting[j])) {
        return false;
      }
    }
    records.clear();
    offsets.clear();
    waiting.clear();
    return true;
  };
  std::string next;  // the least stored key at or above the last one asked for
  bool nextKnown = false;
  bool noneAbove = false;     // no stored key lies above the last one asked for
  bool previousKnown = true;  // the word before was in the dictionary already
  std::string_view previous;
  for (std::size_t i : order) {
    std::string_view key = keyOf(i);
    if (held[i - from] >= 0) {
      ids[i] = held[i - from];
      fresh[i] = false;
      previous = key;
      previousKnown = true;
      continue;
    }
    bool absent = false;
    // A key met before went in just now, or is the same word cut short.
    if (!previousKnown && previous != key) {
      if (!noneAbove && (!nextKnown || next.compare(0, key.size(), key) < 0)) {
        next = key;
        int found = db->getKeyAtOrAbove(dictFile_, next);
        nextKnown = found == 0;
        noneAbove = found == dbErrNotFound;
      }
      absent = noneAbove || (nextKnown && next.compare(0, key.size(), key) > 0);
    }
    previous = key;
    if (absent) {
      std::string_view word = cutUtf8(words[i], kKey);
      records.push_back(CMastDictItem::recordOf(word, 0, std::span<const std::int32_t>(&topicNumber, 1)));
      offsets.push_back(static_cast<int>(word.size()) + 1);
      waiting.push_back(i);
      previousKnown = false;
      continue;
    }
    if (!addWaiting() || !enter(i)) return false;
    previousKnown = !fresh[i];
  }
  return addWaiting();
}

std::int32_t ConfMgrFuncCtree::enterDictWord(const VString& word, std::string_view key, const Conference& topic,
                                             bool* isNew) {
  if (isNew) *isNew = false;
  TDatabase* db = store();
  if (!db || dictFile_ == 0) return -1;
  // A second round merges into the word that another workstation added
  // between our read and our add.
  for (int round = 0;; ++round) {
    std::unique_ptr<VString> record = db->getRec(dictFile_, key);
    if (record) {
      CMastDictItem item(record->view(), true);
      if (item.wordText().isEmpty() || !item.topics()) return -1;
      std::int32_t id = item.id();
      if (item.topics()->indexOf(topic.number()) >= 0) return id;
      std::unique_ptr<VString> locked = db->getUpdateRec(dictFile_, key);
      if (!locked) return -1;
      CMastDictItem current(locked->view(), true);
      if (!current.topics()) {
        db->endUpdate();
        return -1;
      }
      current.topics()->insert(topic.number());
      return db->updateRec(dictFile_, current.toRecord()->view()) == 0 ? current.id() : -1;
    }
    if (db->getError() != dbErrNotFound) return -1;
    CMastDictItem fresh(word, 0, topic.number());
    std::string image = fresh.toRecord()->str();
    std::int32_t serial = 0;
    int added = db->addSerialRec(dictFile_, image, &serial, static_cast<int>(word.length()) + 1);
    if (added == 0) {
      if (isNew) *isNew = true;
      return serial;
    }
    if (added != dbErrDuplicateKey || round > 0) return -1;
  }
}

std::unique_ptr<VOrdCollect> ConfMgrFuncCtree::listDictWords(const VString& prefix) {
  auto words = std::make_unique<VOrdCollect>();
  TDatabase* db = store();
  if (!db || dictFile_ == 0) return words;
  int significant = static_cast<int>(std::min<std::size_t>(prefix.length(), CMastDictItem::kMaxWord));
  for (std::unique_ptr<VString> record = db->firstInSetRec(dictFile_, dictionaryKey(prefix.view()), significant);
       record; record = db->nextInSetRec(dictFile_)) {
    CMastDictItem item(record->view(), false);
    if (!item.wordText().isEmpty()) words->add(item.word().release());
  }
  return words;
}

std::unique_ptr<VString> ConfMgrFuncCtree::lookupWord(const TString& pattern) {
  auto result = std::make_unique<VString>();
  auto wildcard = pattern.view().find_first_of("*?");
  if (wildcard == std::string_view::npos) {
    if (auto item = getDictItem(pattern)) *result = VString(wsprintf(32, "%ld", static_cast<long>(item->id())));
    return result;
  }
  TDatabase* db = store();
  if (!db || dictFile_ == 0) return result;
  std::string prefix(pattern.view().substr(0, wildcard));
  std::string text;
  for (std::unique_ptr<VString> record =
           db->firstInSetRec(dictFile_, dictionaryKey(prefix), static_cast<int>(prefix.size()));
       record; record = db->nextInSetRec(dictFile_)) {
    CMastDictItem item(record->view(), false);
    TString word(item.wordText());
    if (word.isEmpty() || word.matchWildcard(pattern, 0, false, false) != 0) continue;
    text += wsprintf(64, "%ld%c%s%c", static_cast<long>(item.id()), kTermSeparator, word.str(), kTermSeparator);
  }
  if (text.size() > 1) text.pop_back();
  *result = VString(text);
  return result;
}

std::unique_ptr<TString> ConfMgrFuncCtree::makeQuery(const TString& query) {
  auto result = std::make_unique<TString>(query);
  VString typed;
  query.getStringValue(VString("T="), typed);
  TSearchStr tokens(typed.view());
  std::string expression, phrase, terms;
  int runLength = 0;
  auto endRun = [&] {
    if (runLength == 1) expression += terms;
    if (runLength > 1) {
      expression +=
          wsprintf(32, "@P(N%c%d%c", kTermSeparator, 2, kTermSeparator) + phrase + kTermSeparator + terms + ")";
    }
    runLength = 0;
    phrase.clear();
    terms.clear();
  };
  long position = 0, length = 0;
  for (;;) {
    int token = tokens.nextToken(position, length);
    if (token == TSearchStr::kWord) {
      std::string word(
          cutUtf8(tokens.view().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)),
                  CMastDictItem::kMaxWord));
      phrase += word + " ";
      std::string upper = word;
      vUpperInPlace(upper);
      std::unique_ptr<VString> ids = lookupWord(TString(upper));
      if (runLength > 0) terms += "&";
      terms += "@W(" + word + kTermSeparator + ids->str() + ")";
      ++runLength;
    } else {
      endRun();
      if (token == TSearchStr::kEnd) break;
      static const char* const kOperators[] = {"", "", "(", ")", "&", "|", "^"};
      expression += kOperators[token];
    }
    position += length;
  }
  result->setStringValue(VString("T="), VString(expression));
  return result;
}

std::unique_ptr<TSortedIntegerArray> ConfMgrFuncCtree::evaluateTerm(const std::vector<std::string>& call) {
  auto set = std::make_unique<TSortedIntegerArray>();
  if (call.empty()) return set;
  if (call[0] == "@W" && call.size() > 1) {
    std::vector<std::string> words;
    if (call.size() > 3) {
      for (std::size_t i = 3; i < call.size(); i += 2) words.push_back(call[i]);
    } else {
      words.push_back(call[1]);
    }
    for (std::string& word : words) {
      vUpperInPlace(word);
      if (auto item = getDictItem(VString(word))) {
        if (item->topics()) set->unite(*item->topics());
      }
    }
  } else if (call[0] == "@P" && call.size() > 4) {
    TExprString terms(call[4]);
    terms.setSeparator(kTermSeparator);
    terms.setEvaluator(this, &ConfMgrFuncCtree::evaluateTerm);
    if (auto all = terms.evaluate(true)) set = std::move(all);
  }
  return set;
}

std::unique_ptr<TSortedIntegerArray> ConfMgrFuncCtree::evalQuery(const TString& query) {
  VString compiled;
  query.getStringValue(VString("T="), compiled);
  TExprString expression(compiled.view());
  expression.setSeparator(kTermSeparator);
  expression.setEvaluator(this, &ConfMgrFuncCtree::evaluateTerm);
  // NOT is left to the topics: a topic that holds the excluded word in one
  // comment can still hold a match in another.
  std::unique_ptr<TSortedIntegerArray> topics = expression.evaluate(false);
  if (!topics || topics->count() == 0) return nullptr;
  return topics;
}

int ConfMgrFuncCtree::clearDictFile() {
  TDatabase* db = store();
  if (db && dictFile_ != 0) db->deleteSet(dictFile_, "", 0);
  return setStatus(0);
}

int ConfMgrFuncCtree::recreateMasterDict() {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  // Every workstation and every start uses engine file 12, so it is emptied
  // where it is, in one commit. Its serial numbers go on: a word entered
  // afterwards never takes the number of one that a topic's index not yet
  // rebuilt still holds.
  dictFile_ = kDictFile;
  TDbBatch batch(*db);
  if (int code = batch.began()) return setStatus(code);
  int code = db->deleteSet(dictFile_, "", 0);
  if (code == dbErrNotFound) code = batch.commit();
  return setStatus(code);
}
