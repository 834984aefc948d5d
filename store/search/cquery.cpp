// Searches over many topics and the walk through their results.
#include "store/search/cquery.h"

#include "foundation/tree.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winstring.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "store/manager/confmanager.h"

// --- CSearchData ------------------------------------------------------------------

CSearchData::~CSearchData() {
  results_.deleteAll();
  history_.deleteAll();
}

bool CSearchData::inHistory(const VString& text) const {
  for (VObject* o : history_) {
    if (lstrcmpi(static_cast<VString*>(o)->view(), text.view()) == 0) return true;
  }
  return false;
}

V_REGISTER(CSearchData, "CSearchData", vCreate<CSearchData>, &VObject::classRecord());

// --- CQArray ----------------------------------------------------------------------

namespace {

// A pair without hits stands for its whole topic. A pair with 3 hits and then a whole topic of 10
// comments make 13 positions; a pair with neither hits nor topic makes 0.
std::int32_t positionsOf(const VAssoc& pair) {
  if (pair.value) return static_cast<const TSortedIntegerArray*>(pair.value)->count();
  auto* topic = static_cast<Conference*>(pair.key);
  return topic ? topic->lastAppendNumber() : 0;
}

}  // namespace

CQArray::~CQArray() { clear(); }

// Pairs, topics and hits are freed while the old list can still be reached, so the new list must
// not share any of them with it.
void CQArray::setList(std::unique_ptr<VOrdCollect> list) {
  if (list_) {
    for (VObject* o : *list_) {
      auto* pair = static_cast<VAssoc*>(o);
      delete pair->key;
      delete pair->value;
      delete pair;
    }
  }
  list_ = std::move(list);
}

std::int32_t CQArray::count() const {
  std::int32_t total = 0;
  if (list_) {
    for (VObject* o : *list_) total += positionsOf(*static_cast<VAssoc*>(o));
  }
  return total;
}

// Takes each pair's size off the position until the rest falls inside one: with sizes 3 and 5,
// position 4 becomes 1 in the second pair. On a null return `inside` is untouched.
const VAssoc* CQArray::locate(std::int32_t position, std::int32_t& inside) const {
  if (!list_ || position < 0) return nullptr;
  for (VObject* o : *list_) {
    auto* pair = static_cast<const VAssoc*>(o);
    std::int32_t n = positionsOf(*pair);
    if (position < n) {
      inside = position;
      return pair;
    }
    position -= n;
  }
  return nullptr;
}

Conference* CQArray::topicAt(std::int32_t position) const {
  std::int32_t inside = 0;
  const VAssoc* pair = locate(position, inside);
  return pair ? static_cast<Conference*>(pair->key) : nullptr;
}

std::int32_t CQArray::numberAt(std::int32_t position) const {
  std::int32_t inside = 0;
  const VAssoc* pair = locate(position, inside);
  if (!pair) return -1;
  if (pair->value) return static_cast<const TSortedIntegerArray*>(pair->value)->at(inside);
  // Positions start at 0, comment numbers at 1.
  return inside + 1;
}

std::unique_ptr<CAppend> CQArray::commentAt(std::int32_t position) const {
  Conference* topic = topicAt(position);
  std::int32_t number = numberAt(position);
  if (!topic || number < 0) return nullptr;
  std::unique_ptr<VOrdCollect> read = topic->getAppends(number, number);
  if (!read || read->isEmpty()) {
    if (read) read->deleteAll();
    return nullptr;
  }
  // The comment leaves the collection first, as deleteAll() would free it.
  std::unique_ptr<CAppend> comment(static_cast<CAppend*>(read->removeAt(0)));
  read->deleteAll();
  return comment;
}

std::int32_t CQArray::firstPositionOf(const Conference& topic) const {
  std::int32_t before = 0;
  if (list_) {
    for (VObject* o : *list_) {
      auto* pair = static_cast<const VAssoc*>(o);
      if (pair->key && static_cast<const Conference*>(pair->key)->isEqual(&topic)) return before;
      before += positionsOf(*pair);
    }
  }
  return before + 1;  // past the last position: the cursor check fails
}

V_REGISTER(CQArray, "CQArray", vCreate<CQArray>, &VObject::classRecord());

// --- CQuery -----------------------------------------------------------------------

CQuery::CQuery(std::unique_ptr<Conference> topic) {
  state_ = 1;
  // Read before release() empties `topic`. A topic of 12 comments gives last_ 11, a null one -1
  // and so a count() of 0.
  std::int32_t last = topic ? topic->lastAppendNumber() : 0;
  auto list = std::make_unique<VOrdCollect>();
  list->add(new VAssoc(topic.release(), nullptr));
  results_.setList(std::move(list));
  last_ = last - 1;
  status_ = kAtEntry;
}

CQuery::~CQuery() = default;

void CQuery::setCriteria(Progress progress, StatusText statusText) {
  progress_ = std::move(progress);
  statusText_ = std::move(statusText);
}

void CQuery::run(Tree& tree) {
  auto found = std::make_unique<VOrdCollect>();
  stop_ = false;
  matched_ = examined_ = 0;
  total_ = 0;
  // Clears the match mark on topics outside the search too, so none lingers from an earlier run.
  tree.forEach([&](VObject*& item) {
    auto* topic = static_cast<Conference*>(item);
    topic->status &= static_cast<std::uint16_t>(~kConfMatched);
    if (topic->status & kConfInSearch) ++total_;
    return 1;
  });
  if (total_ == 0) return;
  if (progress_) progress_(0, 0, total_);
  // Forgetting the earlier run's manager makes the first topic with a manager compile and evaluate
  // the text anew.
  manager_ = nullptr;
  tree.forEach([&](VObject*& item) {
    auto* topic = static_cast<Conference*>(item);
    if (stop_) return 0;
    if (!(topic->status & kConfInSearch)) return 1;
    if (statusText_) statusText_(VString(wsprintf(257, "Searching: %s", topic->name().str())));
    bool fresh = true;
    // The query is compiled and evaluated once for a stretch of neighbouring topics with one
    // manager. candidates_ is non-null only along with compiled_, which the search below
    // dereferences.
    if (topic->manager() != manager_) {
      manager_ = topic->manager();
      compiled_ = manager_ ? manager_->makeQuery(TString(text_)) : nullptr;
      candidates_ = compiled_ ? manager_->evalQuery(*compiled_) : nullptr;
      fresh = candidates_ != nullptr;
    }
    if (fresh && candidates_ && candidates_->indexOf(topic->number()) >= 0) {
      if (std::unique_ptr<TSortedIntegerArray> hits = topic->search(*compiled_)) {
        topic->status |= kConfMatched;
        ++matched_;
        // CQArray deletes its topics, so it gets a copy; the tree keeps its own object.
        std::unique_ptr<Conference> copy = topic->clone();
        found->add(new VAssoc(copy.release(), hits.release()));
      }
    }
    ++examined_;
    if (progress_) progress_(examined_, matched_, total_);
    return fresh ? 1 : 0;
  });
  // A run stopped early still publishes its matches. Without a match the earlier results_, last_
  // and cursor_ stay.
  if (matched_ > 0) {
    results_.setList(std::move(found));
    cursor_ = 0;
    last_ = results_.count() - 1;
    status_ = kAtEntry;
  } else {
    status_ = kNoResult;
    CQArray discard(std::move(found));
  }
}

// Pulls a stray cursor back to one step outside the result, so that a single opposite step returns
// to an entry. With last_ 4, a cursor of 9 becomes 5, and previous() then reads position 4.
bool CQuery::check() {
  if (cursor_ < 0) {
    cursor_ = -1;
    status_ = kBeforeFirst;
    return false;
  }
  if (cursor_ > last_) {
    cursor_ = last_ + 1;
    status_ = kAfterLast;
    return false;
  }
  return true;
}

bool CQuery::seek(std::int32_t position) {
  cursor_ = position;
  return check();
}

std::unique_ptr<CAppend> CQuery::atCursor() {
  if (!check()) return nullptr;
  std::unique_ptr<CAppend> comment = results_.commentAt(cursor_);
  // A position in range whose comment can't be read gives kNoEntry; the cursor stays there, so the
  // walk can go on past it.
  status_ = comment ? kAtEntry : kNoEntry;
  return comment;
}

std::unique_ptr<CAppend> CQuery::next() {
  ++cursor_;
  return atCursor();
}

std::unique_ptr<CAppend> CQuery::previous() {
  --cursor_;
  return atCursor();
}

std::unique_ptr<CAppend> CQuery::first() {
  cursor_ = 0;
  return atCursor();
}

std::unique_ptr<CAppend> CQuery::lastOne() {
  // In an empty result last_ is -1, so this ends as kBeforeFirst, while first() ends as
  // kAfterLast.
  cursor_ = last_;
  return atCursor();
}

int CQuery::next(Conference*& topic, std::int32_t& number) {
  if (!check()) {
    topic = nullptr;
    number = 0;
    return status_;
  }
  // The topic stays owned by results_; setting a new list frees it.
  topic = results_.topicAt(cursor_);
  number = results_.numberAt(cursor_);
  return status_;
}

bool CQuery::seekTopic(const Conference& topic) {
  // For a topic missing from a result of 8 positions this is 9, which check() pulls back to 8, one
  // past last_.
  cursor_ = results_.firstPositionOf(topic);
  return check();
}

void CQuery::putTo(VArchiver& archive) const {
  // Only the text is stored, not the result. The leading long has to stay, since getFrom() reads
  // one before the text.
  archive.putLong(0);
  archive.putObject(&text_, true);
}

void CQuery::getFrom(VArchiver& archive) {
  archive.getLong();
  if (!archive.getObject(&text_)) text_.reset();
}

V_REGISTER(CQuery, "CQuery", vCreate<CQuery>, &VObject::classRecord());
