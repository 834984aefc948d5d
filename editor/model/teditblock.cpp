// Blocks and their weight.
#include "editor/model/teditblock.h"

#include <atomic>

#include "foundation/pictures/tlivegraphic.h"

namespace {

// The counter is raised before it is returned, so the first number is 1, and the atomic step keeps
// two threads from getting the same one.
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TEditBlock::TEditBlock() : serial_(nextSerial()) {}

// The gap takes a serial too. n is narrowed to 32 bits without a check, so it has to fit.
TEditBlock::TEditBlock(long n) : flags(kGap), count(static_cast<std::int32_t>(n)), serial_(nextSerial()) {}

TEditBlock::~TEditBlock() { deleteAll(); }

// A text run of length 80 beside a loaded picture 160 wide weighs 80 + 160 / 8 = 100. Format items
// and null entries add nothing.
float TEditBlock::weight() const {
  if (isGap()) return 0;
  float sum = 0;
  for (VObject* item : *this) {
    if (!item) continue;
    if (item->isKindOf(VString::classRecord())) {
      sum += static_cast<float>(static_cast<const VString*>(item)->length());
    } else if (item->isKindOf(TLiveGraphic::classRecord()) &&
               (static_cast<const TLiveGraphic*>(item)->flags() & TLiveGraphic::kLiveWanted) &&
               !static_cast<const TLiveGraphic*>(item)->hasObject()) {
      // Its size is not known before the object comes.
      sum += 25.0f;
    } else if (item->isKindOf(TBitMap::classRecord())) {
      // The division is in whole numbers, so a picture less than 8 wide adds 0.
      int w, h;
      static_cast<const TBitMap*>(item)->VBitMap::getSize(w, h);
      sum += static_cast<float>(w / 8);
    }
  }
  return sum;
}

V_REGISTER(TEditBlock, "TEditBlock", vCreate<TEditBlock>, &VOrdCollect::classRecord());
