// The pen name and update positions of a user's record.
#include "store/records/cuserquick.h"

#include <algorithm>

#include "foundation/tinteger.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tuser.h"

namespace {

// Writes and reads the positions in the dictionary's stored form. The
// class library's dictionary would match the keys ignoring case and merge
// keys that differ only in case; server ID texts are compared exactly.
class PositionsImage : public VObject {
 public:
  // Writes these positions.
  explicit PositionsImage(const CUserQuick::Positions& positions) : positions_(positions) {}
  // Reads into these positions.
  explicit PositionsImage(CUserQuick::Positions* into) : positions_(*into), into_(into) {}

  const VClass* isA() const override { return &VDictionary::classRecord(); }

  void putTo(VArchiver& archive) const override {
    archive.putLong(static_cast<std::int32_t>(positions_.size()));
    for (const auto& [server, sequence] : positions_) {
      // Temporaries, so never shared: another object may later take their
      // addresses.
      VString key(server);
      TLong value(sequence);
      archive.putObject(&key, true);
      archive.putObject(&value, true);
    }
  }

  void getFrom(VArchiver& archive) override {
    if (!into_) return;
    into_->clear();
    std::int32_t count = archive.getLong();
    // Each pair takes at least its two null objects.
    if (!archive.checkCount(count, 2)) return;
    for (std::int32_t i = 0; i < count; ++i) {
      std::unique_ptr<VString> key = takeObjectOf<VString>(archive);
      std::unique_ptr<TLong> value = takeObjectOf<TLong>(archive);
      if (!key || !value) continue;
      set(*into_, key->str(), value->value);
    }
  }

  static void set(CUserQuick::Positions& positions, std::string_view server, std::int32_t sequence) {
    auto found = std::find_if(positions.begin(), positions.end(), [&](const auto& p) { return p.first == server; });
    if (found != positions.end()) positions.erase(found);
    positions.emplace_back(std::string(server), sequence);
  }

 private:
  const CUserQuick::Positions& positions_;
  CUserQuick::Positions* into_ = nullptr;
};

}  // namespace

CUserQuick::CUserQuick(const TUser& user) : CUserPart(user), penName_(user.name()) {}

CUserQuick::~CUserQuick() = default;

void CUserQuick::setLastRead(std::string_view server, std::int32_t sequence) {
  PositionsImage::set(positions_, server, sequence);
}

std::int32_t CUserQuick::getLastRead(std::string_view server) const {
  for (const auto& [key, sequence] : positions_) {
    if (key == server) return sequence;
  }
  return 0;
}

void CUserQuick::putPositions(VArchiver& archive) const {
  PositionsImage image(positions_);
  archive.putObject(&image, true);
}

void CUserQuick::getPositions(VArchiver& archive) {
  PositionsImage image(&positions_);
  if (!archive.getObject(&image)) positions_.clear();
}

void CUserQuick::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  putHead(archive);
  archive.putObject(&penName_, true);
  putPositions(archive);
}

void CUserQuick::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  getHead(archive);
  if (!archive.getObject(&penName_)) penName_.reset();
  getPositions(archive);
}

V_REGISTER(CUserQuick, "CUserQuick", vCreate<CUserQuick>, &VObject::classRecord());
