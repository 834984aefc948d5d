// Dictionary entries and their record images.
#include "store/search/cdictitem.h"

#include <cstring>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/views/core/vowned.h"
#include "platform/win/winstring.h"

namespace {

// Reads without a bounds check, so each caller first makes sure that `at + 4` lies within the
// image.
std::int32_t int32At(std::string_view image, std::size_t at) {
  return static_cast<std::int32_t>(vGet32(image.data() + at));
}

// Whether the set image at `at` (a count, then that many numbers) lies
// within the record; a damaged record yields no set at all.
bool setFits(std::string_view image, std::size_t at) {
  // Tested first because the subtraction below would wrap on a shorter image.
  if (image.size() < at + 4) return false;
  std::int32_t count = int32At(image, at);
  // The room is divided instead of the count multiplied, so a huge damaged count cannot overflow.
  // In a 20-byte image with `at` 8, 8 bytes follow the count, so a count up to 2 fits.
  return count >= 0 && static_cast<std::size_t>(count) <= (image.size() - at - 4) / 4;
}

// Archived in binary mode whatever the archive's mode.
class BinaryMode {
 public:
  // The old mode is saved before the body changes it, and the destructor puts it back however the
  // scope is left.
  explicit BinaryMode(VArchiver& archive) : archive_(archive), was_(archive.isText()) { archive.setText(false); }
  ~BinaryMode() { archive_.setText(was_); }

 private:
  VArchiver& archive_;
  bool was_;
};

}  // namespace

// Word 258 gives the bytes 2, 1, 0, 0, so keys do not sort as their numbers do.
std::string indexKey(std::int32_t word) { return vLittleEndian(static_cast<std::uint32_t>(word)); }

std::string dictionaryKey(std::string_view word) {
  std::string key(CMastDictItem::kMaxWord, ' ');
  putDictionaryKey(word, key.data());
  return key;
}

// Writes exactly `kMaxWord` bytes and no NUL: a 5-byte word is followed by 27 blanks. Case is left
// as given, and words that agree up to the cut share one key.
void putDictionaryKey(std::string_view word, char* out) {
  std::string_view cut = cutUtf8(word, CMastDictItem::kMaxWord);
  std::memcpy(out, cut.data(), cut.size());
  std::memset(out + cut.size(), ' ', CMastDictItem::kMaxWord - cut.size());
}

CMastDictItem::CMastDictItem(const VString& word, std::int32_t id, std::int32_t firstTopic)
    : word_(cutUtf8(word.view(), kMaxWord)), id_(id), topics_(std::make_unique<TSortedIntegerArray>()) {
  topics_->insert(firstTopic);
}

// The layout is word, NUL, four-byte id, then the set: for "CAT" the id is at 4 and the set at 8.
// A failed check returns with the word empty, the id 0 and no topics.
CMastDictItem::CMastDictItem(std::string_view image, bool withSet) {
  auto nul = image.find('\0');
  if (nul == std::string_view::npos || nul > kMaxWord || image.size() < nul + 5) return;
  word_ = VString(image.substr(0, nul));
  id_ = int32At(image, nul + 1);
  // A set that does not fit leaves `topics_` null while the word and id stay, so callers must test
  // `topics()`.
  if (withSet && setFits(image, nul + 5)) topics_ = std::make_unique<TSortedIntegerArray>(image.substr(nul + 5));
}

CMastDictItem::~CMastDictItem() = default;

// A missing set is written as a count of zero, so the record no longer tells it from an empty one.
std::unique_ptr<VString> CMastDictItem::toRecord() const {
  std::span<const std::int32_t> topics;
  if (topics_) topics = {topics_->data(), static_cast<std::size_t>(topics_->count())};
  return std::make_unique<VString>(recordOf(word_.view(), id_, topics));
}

// The 9 bytes are the NUL, the id and the count: "CAT" with two topics takes 3 + 9 + 8 = 20. The
// zero fill supplies the NUL.
std::string CMastDictItem::recordOf(std::string_view word, std::int32_t id, std::span<const std::int32_t> topics) {
  std::string image(word.size() + 9 + 4 * topics.size(), '\0');
  std::memcpy(image.data(), word.data(), word.size());
  char* at = image.data() + word.size() + 1;
  vPut32(at, static_cast<std::uint32_t>(id));
  vPut32(at + 4, static_cast<std::uint32_t>(topics.size()));
  for (std::size_t i = 0; i < topics.size(); ++i) vPut32(at + 8 + 4 * i, static_cast<std::uint32_t>(topics[i]));
  return image;
}

// The result is a view into `image` and lives no longer than its bytes.
std::string_view CMastDictItem::wordOf(std::string_view image) {
  auto nul = image.find('\0');
  if (nul == std::string_view::npos || nul > kMaxWord || image.size() < nul + 5) return {};
  return image.substr(0, nul);
}

// `id` is written only when the topic is found; otherwise the caller's value stays.
bool CMastDictItem::holdsTopic(std::string_view image, std::int32_t topic, std::int32_t& id) {
  std::string_view word = wordOf(image);
  const std::size_t set = word.size() + 5;
  if (word.empty() || !setFits(image, set)) return false;
  const std::int32_t count = int32At(image, set);
  for (std::int32_t i = 0; i < count; ++i) {
    if (int32At(image, set + 4 + 4 * static_cast<std::size_t>(i)) != topic) continue;
    id = int32At(image, word.size() + 1);
    return true;
  }
  return false;
}

// The word is not archived, so `getFrom` leaves `word_` as it was. Both must keep the order of id,
// then set.
void CMastDictItem::putTo(VArchiver& archive) const {
  BinaryMode mode(archive);
  archive.putLong(id_);
  archive.putObject(topics_.get(), true);
}

void CMastDictItem::getFrom(VArchiver& archive) {
  BinaryMode mode(archive);
  id_ = archive.getLong();
  topics_ = takeObjectOf<TSortedIntegerArray>(archive);
}

V_REGISTER(CMastDictItem, "CMastDictItem", vCreate<CMastDictItem>, &VObject::classRecord());

CDictItem::CDictItem(std::int32_t id, std::int32_t firstComment)
    : id_(id), comments_(std::make_unique<TSortedIntegerArray>()) {
  comments_->insert(firstComment);
}

// Below 8 bytes the id stays -1. A bad count keeps the id read but leaves `comments_` null, which
// `getIndexEntry` takes as no entry.
CDictItem::CDictItem(std::string_view image) {
  if (image.size() < 8) return;
  id_ = int32At(image, 0);
  if (setFits(image, 4)) comments_ = std::make_unique<TSortedIntegerArray>(image.substr(4));
}

CDictItem::~CDictItem() = default;

std::unique_ptr<VString> CDictItem::toRecord() const {
  std::span<const std::int32_t> comments;
  if (comments_) comments = {comments_->data(), static_cast<std::size_t>(comments_->count())};
  return std::make_unique<VString>(recordOf(id_, comments));
}

std::string CDictItem::recordOf(std::int32_t id, std::span<const std::int32_t> comments) {
  std::string image;
  recordInto(image, id, comments);
  return image;
}

// Every byte of the resized image is overwritten, so what a reused buffer held before does not
// matter. Three comments take 8 + 12 = 20 bytes.
void CDictItem::recordInto(std::string& image, std::int32_t id, std::span<const std::int32_t> comments) {
  image.resize(8 + 4 * comments.size());
  vPut32(image.data(), static_cast<std::uint32_t>(id));
  vPut32(image.data() + 4, static_cast<std::uint32_t>(comments.size()));
  for (std::size_t i = 0; i < comments.size(); ++i)
    vPut32(image.data() + 8 + 4 * i, static_cast<std::uint32_t>(comments[i]));
}

// Only the set is archived; the id is not, and `getFrom` leaves `id_` unchanged.
void CDictItem::putTo(VArchiver& archive) const {
  BinaryMode mode(archive);
  archive.putObject(comments_.get(), true);
}

void CDictItem::getFrom(VArchiver& archive) {
  BinaryMode mode(archive);
  comments_ = takeObjectOf<TSortedIntegerArray>(archive);
}

V_REGISTER(CDictItem, "CDictItem", vCreate<CDictItem>, &VObject::classRecord());
