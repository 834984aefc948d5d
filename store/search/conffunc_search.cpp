// The topic's word index and its search. Each record maps a word number
// from the master dictionary to the ascending comment numbers that hold
// the word; a query's terms are looked up here, and the dates and a
// case-sensitive match are confirmed against the comments themselves.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "store/topics/cappend.h"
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

// A part that is text and not empty, or null.
const VString* textOf(const VObject* part) {
  if (!part || !part->isKindOf(VString::classRecord())) return nullptr;
  const auto* text = static_cast<const VString*>(part);
  return text->isEmpty() ? nullptr : text;
}

void report(VObject* target, ConfProgress progress, std::int32_t percent, std::int32_t* answer = nullptr) {
  if (!target || !progress) return;
  std::int32_t result = (target->*progress)(percent);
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
  TDatabase* db = store();
  std::int32_t file = openIndexFile(true);
  if (!db || file == 0) return -1;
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
      if (item.comments()->indexOf(comment) >= 0) {
        db->endUpdate();  // indexed already: nothing to write
        return 0;
      }
      item.comments()->insert(comment);
      return db->updateRec(file, item.toRecord()->view());
    }
    int error = db->getError();
    if (error != dbErrNotFound) return error != 0 ? error : -1;
    CDictItem fresh(word, comment);
    int added = db->addRec(file, fresh.toRecord()->view(), nullptr);
    if (added != dbErrDuplicateKey || round > 0) return added;
  }
}

void ConfFunc::indexWords(const CAppend& comment, VObject* progressTarget, ConfProgress progress) {
  ConfManager* mgr = manager();
  TDatabase* db = store();
  if (!mgr || !db) return;
  std::int32_t file = openIndexFile(true);
  if (file == 0) {
    logUnindexed(comment.number(), -1);
    return;
  }
  VOrdCollect words;
  collectWords(comment, words);
  // The whole comment is one commit. A batch never waits for a record that
  // another workstation holds, so a comment it could not index is tried
  // again call by call, where each locked read waits as everywhere else;
  // one that fails even then is logged for a rebuild to mend.
  bool indexed = false;
  {
    TDbBatch batch(*db);
    indexed = indexWordList(words, comment.number(), progressTarget, progress) && batch.commit() == 0;
  }
  if (!indexed) indexed = indexWordList(words, comment.number(), progressTarget, progress);
  if (!indexed) logUnindexed(comment.number(), file);
  words.deleteAll();
}

void ConfFunc::logUnindexed(std::int32_t comment, std::int32_t file) {
  std::string action = "index/topic " + std::to_string(number()) + "/comment " + std::to_string(comment);
  if (TDatabase* db = store()) db->logFault(action.c_str(), file);
}

void ConfFunc::collectWords(const CAppend& comment, VOrdCollect& words) {
  const TStopWordSet& stopWords = manager()->stopWords();
  if (const VString* author = textOf(comment.part(CAppend::kAuthor))) words.add(new VString(*author));
  const VObject* content = comment.part(CAppend::kContent);
  if (content && content->isKindOf(VOrdCollect::classRecord())) {
    const auto& items = *static_cast<const VOrdCollect*>(content);
    for (std::size_t i = 0; i < items.count(); ++i) {
      const VString* text = textOf(items.at(i));
      if (!text) continue;
      TSrchableStr searchable(text->view());
      searchable.addWords(&words, true, true, &stopWords);
    }
  }
  if (const VString* extra = textOf(comment.part(CAppend::kExtra))) words.add(new VString(*extra));
  if (const VString* origin = textOf(comment.part(CAppend::kOrigin))) words.add(new VString(*origin));
}

bool ConfFunc::indexWordList(const VOrdCollect& words, std::int32_t number, VObject* progressTarget,
                             ConfProgress progress) {
  ConfManager* mgr = manager();
  const std::size_t total = words.count();
  for (std::size_t i = 0; i < total; ++i) {
    VString word(TSrchableStr::indexedWord(static_cast<const VString*>(words.at(i))->str()));
    std::int32_t id = mgr->addDictWord(word, *this);
    if (id < 0 || addIndexEntry(id, number) != 0) return false;
    report(progressTarget, progress, static_cast<std::int32_t>(static_cast<double>(i + 1) / total * 100.0));
  }
  return true;
}

void ConfFunc::indexAppend(std::int32_t number, VObject* progressTarget, ConfProgress progress) {
  if (std::unique_ptr<CAppend> comment = getAppend(number)) indexWords(*comment, progressTarget, progress);
}

int ConfFunc::reindex(VObject* progressTarget, ConfProgress progress) {
  // While another workstation has the index open it can be neither deleted
  // nor rebuilt: leave it as it is rather than empty it.
  TDatabase* db = store();
  if (!db) return -1;
  db->setShowErrors(false);
  std::int32_t exclusive = openIndexFile(false);
  db->setShowErrors(true);
  if (exclusive == 0) {
    openIndexFile(true);
    return -1;
  }
  if (clearIndex() != 0 || createIndexFile() != 0) return -1;
  openIndexFile(false);
  // Progress counts the comments, not their numbers, which may lie far apart.
  const std::int64_t total = appendCount();
  std::int64_t done = 0;
  walkAppends(1, std::numeric_limits<std::int32_t>::max(), [&](std::int32_t number) {
    if (std::unique_ptr<CAppend> comment = getAppend(number)) indexWords(*comment, nullptr, nullptr);
    std::int32_t answer = 1;
    if (total > 0) {
      done += 100;
      report(progressTarget, progress, static_cast<std::int32_t>(std::min<std::int64_t>(done / total, 100)), &answer);
    }
    return answer != 0;
  });
  return 0;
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
  if (!caseSensitive_) keepDated(*numbers, [](const CAppend&) { return true; });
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

void ConfFunc::verifyTerm(TSortedIntegerArray& numbers, const VString& text, bool phrase, int distance,
                          bool ordered) {
  VOrdCollect words;
  if (phrase) TString(text.view()).splitWords(words, false, false, nullptr);
  keepDated(numbers, [&](const CAppend& comment) {
    std::int32_t item = 0, offset = 0;
    return (phrase ? comment.findPhrase(words, distance, ordered, caseSensitive_, true, item, offset)
                   : comment.findText(text, caseSensitive_, true, item, offset)) == 0;
  });
  words.deleteAll();
}
