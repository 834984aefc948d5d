// The comment record: its parts, its text searches and its stored form.
#include "store/topics/cappend.h"

#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"
#include "store/search/tsrchablestr.h"

// Keeps a comment's parts in an owned array by slot, searches the text items of its content, and
// stores and reads the record. Both searches run through findInText, which walks the items and
// leaves the test to the matcher passed in. putTo and getFrom must keep the same field order, and
// timeOfImage also relies on the time coming right after the version.
CAppend::CAppend() : parts_(new VObjArray(10)) {}

CAppend::~CAppend() = default;

std::unique_ptr<VObject> CAppend::insertPart(std::int16_t index, std::unique_ptr<VObject> part) {
  if (index < 0) return part;
  // Ownership swaps here: the array takes the new part and the caller gets the old one.
  return std::unique_ptr<VObject>(parts_->atPut(static_cast<std::size_t>(index), part.release()));
}

VObject* CAppend::part(std::int16_t index) const {
  return index < 0 ? nullptr : parts_->at(static_cast<std::size_t>(index));
}

const VString* CAppend::textPart(std::int16_t index) const {
  VObject* p = part(index);
  return p && p->isKindOf(VString::classRecord()) ? static_cast<const VString*>(p) : nullptr;
}

std::unique_ptr<VObject> CAppend::detachPart(std::int16_t index) {
  // The upper bound matters because atPut would grow the array for a slot beyond its end.
  if (index < 0 || static_cast<std::size_t>(index) >= parts_->size()) return nullptr;
  return std::unique_ptr<VObject>(parts_->atPut(static_cast<std::size_t>(index), nullptr));
}

template <typename Match>
int CAppend::findInText(std::int32_t& item, std::int32_t& offset, Match match) const {
  VObject* content = part(kContent);
  if (!content || !content->isKindOf(VOrdCollect::classRecord())) return -1;
  const auto& items = *static_cast<const VOrdCollect*>(content);
  // A negative `item` starts at 0. `offset` is set but never read, so the starting item is
  // searched from its beginning: to go past a hit in item 4, pass 5.
  for (std::size_t i = item < 0 ? 0 : static_cast<std::size_t>(item); i < items.count(); ++i) {
    VObject* element = items.at(i);
    // Items that are not text are skipped but still counted, so `item` is an index into the
    // content itself.
    if (!element || !element->isKindOf(VString::classRecord())) continue;
    long found = match(*static_cast<const VString*>(element));
    if (found >= 0) {
      item = static_cast<std::int32_t>(i);
      offset = static_cast<std::int32_t>(found);
      return 0;
    }
  }
  return -1;
}

int CAppend::findText(const VString& text, bool caseSensitive, bool wholeWord, std::int32_t& item,
                      std::int32_t& offset) const {
  return findInText(item, offset,
                    [&](const VString& run) { return TString(run).matchWildcard(text, 0, caseSensitive, wholeWord); });
}

int CAppend::findPhrase(const VOrdCollect& words, int distance, bool ordered, bool caseSensitive, bool wholeWord,
                        std::int32_t& item, std::int32_t& offset) const {
  return findInText(item, offset, [&](const VString& run) {
    return TSrchableStr::phraseOffset(run, words, distance, ordered, caseSensitive, wholeWord);
  });
}

void CAppend::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putLong(time_);
  archive.putLong(number_);
  archive.putObject(parts_.get(), true);
}

void CAppend::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // any version reads the same
  time_ = archive.getLong();
  number_ = archive.getLong();
  // Read as a new array, never into ours: another class in that place
  // reads as no parts.
  std::unique_ptr<VObjArray> read = takeObjectOf<VObjArray>(archive);
  // The old parts are freed with their contents, and an empty array stands in so that parts_ is
  // never null.
  parts_.reset(read ? read.release() : new VObjArray(10));
}

namespace {

// Takes a comment's image as far as its time and no further.
class CAppendTime : public VObject {
 public:
  void getFrom(VArchiver& archive) override {
    VTextMode text(archive);
    archive.getLong();
    time = archive.getLong();
  }
  std::int32_t time = 0;
};

}  // namespace

bool CAppend::timeOfImage(std::string_view image, std::int32_t& time) {
  VArchiver archive;
  archive.assign(image.data(), image.size());
  CAppendTime read;
  // An image that ends before its time leaves the archive bad, and the caller's `time` stays
  // unchanged.
  if (archive.getObject(&read) != &read || archive.isBad()) return false;
  time = read.time;
  return true;
}

V_REGISTER(CAppend, "CAppend", vCreate<CAppend>, &VObject::classRecord());
