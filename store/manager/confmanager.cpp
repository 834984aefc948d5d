// The conference manager interface.
#include "store/manager/confmanager.h"

#include "foundation/tinteger.h"
#include "platform/views/core/vcollect.h"
#include "store/search/tsrchablestr.h"

ConfManager::~ConfManager() = default;

std::int32_t ConfManager::addDictWord(VString&, const Conference&, bool*) { return -1; }

bool ConfManager::addDictWords(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                               const Conference& topic, std::vector<std::int32_t>& ids, std::vector<bool>& fresh) {
  for (std::size_t i = from; i < to; ++i) {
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

V_REGISTER(ConfManager, "ConfManager", nullptr, &VObject::classRecord(), &TMessageable::classRecord());
