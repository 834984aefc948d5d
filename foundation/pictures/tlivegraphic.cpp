// Live graphics: loading the stream through the provider, the placeholder,
// and removing the stored stream.
#include "foundation/pictures/tlivegraphic.h"

TLiveGraphic::TLiveGraphic() = default;
TLiveGraphic::TLiveGraphic(VObject* owner) : owner_(owner) {}

TLiveGraphic::~TLiveGraphic() {
  if (live_ && !isDetached() && !isCopy()) live_->remove();
  live_.reset();
}

bool TLiveGraphic::copyFrom(const VObject* other) {
  if (other == this) return true;
  if (!TBitMap::copyFrom(other)) return false;
  if (!other->isKindOf(TLiveGraphic::classRecord())) return true;
  const auto& original = *static_cast<const TLiveGraphic*>(other);
  placeholder_ = original.placeholder_;
  context_ = original.context_;
  handle_.copyFrom(&original.handle_);
  provider_ = original.provider_;
  owner_ = original.owner_;
  flags_ = static_cast<std::uint16_t>((original.flags_ & (kDetached | kLiveWanted)) | kCopy);
  live_.reset();
  return true;
}

void TLiveGraphic::getSize(int& width, int& height) const {
  if (flags_ & kLiveWanted) displaySize(nullptr, width, height);
  else VBitMap::getSize(width, height);
}

bool TLiveGraphic::translateAccelerator(const void*) { return false; }
bool TLiveGraphic::activate(bool) { return true; }
void TLiveGraphic::focusChanged(bool) {}
bool TLiveGraphic::ensureLoaded(bool) { return false; }

void TLiveGraphic::setSource(VObject* owner, Provider provider, std::int32_t context) {
  owner_ = owner;
  provider_ = std::move(provider);
  context_ = context;
}

bool TLiveGraphic::loadObject(bool fallBack) {
  if (!(flags_ & kLiveWanted) || live_ || !provider_) return live_ != nullptr;
  // An empty handle (value first, then the three numbers) means no stream
  // has been stored for this graphic yet: the provider makes a new one.
  TSHandle none;
  bool isNew = handle_.value == none.value && handle_.first == none.first && handle_.second == none.second &&
               handle_.third == none.third;
  provider_(context_, isNew ? nullptr : &handle_, live_);
  if (live_ && isNew) {
    handle_.copyFrom(&live_->handle());
    // The stream was made for this graphic, so it is this graphic's own.
    setFlag(kCopy, false);
  }
  if (!live_ && fallBack) loadFallbackBitmap();
  return live_ != nullptr;
}

void TLiveGraphic::loadFallbackBitmap() {
  if (!isLive()) return;
  setFlag(kLiveWanted, false);
  makeEmpty();
  loadResource(placeholder_.gets());
}

bool TLiveGraphic::removeStored() {
  loadObject();
  if (!live_ || isCopy()) return false;
  return live_->remove();
}

V_REGISTER(TLiveGraphic, "TLiveGraphic", vCreate<TLiveGraphic>, &TBitMap::classRecord());
