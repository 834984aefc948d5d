// The conference manager interface.
#include "store/manager/confmanager.h"

#include <cstdlib>
#include <string>

#include "foundation/tinteger.h"
#include "platform/views/core/vcollect.h"
#include "store/search/tsrchablestr.h"

// Gives the answers of a manager without a dictionary or note records, and builds two services on
// those virtual methods. addDictWords runs addDictWord over a range of words, and the PostMaster's
// set-up moment is an ordinary note that goes through mailNote and putMailNote. A derived manager
// that overrides these gets both services on its own storage.
ConfManager::~ConfManager() = default;

std::int32_t ConfManager::addDictWord(VString&, const Conference&, bool*) { return -1; }

// `ids` and `fresh` must already reach up to `to`. With from 2, to 5 and a failure at 3, positions
// 2 and 3 are written and 4 keeps its old value.
bool ConfManager::addDictWords(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                               const Conference& topic, std::vector<std::int32_t>& ids, std::vector<bool>& fresh) {
  for (std::size_t i = from; i < to; ++i) {
    // A copy, because addDictWord takes the word by reference and may cut it.
    VString word(words[i]);
    bool isNew = false;
    ids[i] = addDictWord(word, topic, &isNew);
    fresh[i] = isNew;
    if (ids[i] < 0) return false;
  }
  return true;
}

const TStopWordSet& ConfManager::stopWords() {
  static const TStopWordSet none;
  return none;
}

std::unique_ptr<VOrdCollect> ConfManager::listDictWords(const VString&) { return std::make_unique<VOrdCollect>(); }
std::unique_ptr<TString> ConfManager::makeQuery(const TString&) { return nullptr; }
std::unique_ptr<TSortedIntegerArray> ConfManager::evalQuery(const TString&) { return nullptr; }
int ConfManager::checkSearchText(const VString&, long&, long&) { return -1; }

std::unique_ptr<VString> ConfManager::mailNote(char, std::string_view, std::uint32_t*) { return nullptr; }
int ConfManager::putMailNote(char, std::string_view, const VString&) { return -1; }
int ConfManager::deleteMailNote(char, std::string_view) { return -1; }
int ConfManager::pruneMailNotes(char, std::uint32_t) { return -1; }

namespace {

constexpr char kSinceNote = 'S';
constexpr std::string_view kSinceKey = "SET UP";

}  // namespace

std::uint32_t ConfManager::postMasterSince() {
  std::uint32_t written = 0;
  std::unique_ptr<VString> moment = mailNote(kSinceNote, kSinceKey, &written);
  return moment ? static_cast<std::uint32_t>(std::strtoul(moment->str().c_str(), nullptr, 10)) : 0;
}

// The first moment stays: once 1000 is stored, a call with 2000 writes nothing and returns 0.
int ConfManager::notePostMasterSince(std::uint32_t moment) {
  if (postMasterSince() != 0) return 0;
  return putMailNote(kSinceNote, kSinceKey, VString(std::to_string(moment)));
}

V_REGISTER(ConfManager, "ConfManager", nullptr, &VObject::classRecord(), &TMessageable::classRecord());
