// TLiveGraphic: a picture that stands for an object kept in the database as
// a stream. An owner binds a provider that opens the stream on demand; when
// none comes, the graphic shows a placeholder bitmap. The embedded objects
// of comments derive from it and fill in the live-object operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "foundation/database/tliveobject.h"
#include "foundation/thandle.h"
#include "platform/views/core/vstring.h"

class TLiveGraphic : public TBitMap {
  V_CLASS(TLiveGraphic);

  // What opens the graphic's stream (a member of the provider's bound with
  // std::bind_front): (context, the graphic's stream handle or null for a
  // new stream, where to put the stream opened or null). May be empty.
  using Provider =
      std::function<void(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live)>;

  enum Flag : std::uint16_t {
    kDetached = 0x01,    // the stored stream outlives the graphic
    kLiveWanted = 0x02,  // show the object; cleared on falling back
    kDrawn = 0x04,       // drawn in the editor's current paint pass
    kReleasing = 0x08,   // the live object is being released
    kCopy = 0x10,        // the stream belongs to the picture this was copied from
  };

  TLiveGraphic();
  explicit TLiveGraphic(VObject* owner);
  ~TLiveGraphic() override;

  // A deep copy of another picture: its bitmap, and of a live graphic also
  // its stream's identity, placeholder, provider and flags; the live
  // object itself stays with the original, and the copy never removes the
  // stream it names.
  bool copyFrom(const VObject* other) override;

  // The display size on the screen while live display is wanted, else the
  // bitmap's pixels.
  void getSize(int& width, int& height) const override;

  // Live-object operations: defaults for a graphic with no active object.
  virtual bool closeObject() { return true; }
  // The queued message; true when handled.
  virtual bool translateAccelerator(const void* message);
  virtual bool isInPlaceActive() const { return false; }
  virtual bool deactivate() { return true; }
  virtual bool activate(bool flag);
  virtual void focusChanged(bool flag);
  virtual bool isLink() const { return false; }
  virtual bool open() { return true; }
  // Loads the live object and removes its stored data; false when there is
  // none, or when this graphic does not own it.
  virtual bool removeStored();
  virtual bool save() { return true; }
  virtual void hide() {}
  virtual bool setFocus() { return true; }
  virtual void reservedOperation() {}
  virtual bool ensureLoaded(bool detached);

  // The names the editor and the embedded objects use for three of them.
  bool loadAndRun() { return removeStored(); }
  void setFrameActive(bool active) { focusChanged(active); }
  bool doPrimaryVerb() { return open(); }

  void setSource(VObject* owner, Provider provider, std::int32_t context);
  // Asks the provider for the stream when live display is wanted and none
  // is held; true when a live object is held afterwards. Without one the
  // placeholder shows, unless `fallBack` is false.
  bool loadObject(bool fallBack = true);
  // Deletes the live object held (closing its stream), its stored data
  // left as they are.
  void releaseObject() { live_.reset(); }
  // Shows the placeholder bitmap instead of the object, once.
  void loadFallbackBitmap();
  bool isLive() const { return (flags_ & kLiveWanted) && !(flags_ & kReleasing); }
  void setDetached(bool detached) { setFlag(kDetached, detached); }
  bool isDetached() const { return flags_ & kDetached; }
  bool hasObject() const { return live_ != nullptr; }
  void setDrawn(bool drawn) { setFlag(kDrawn, drawn); }
  bool isDrawn() const { return flags_ & kDrawn; }
  void beginRelease() { setFlag(kReleasing, true); }
  void endRelease() { setFlag(kReleasing, false); }
  // A graphic that arrived as a copy (pasted, say) shows the stream it
  // names but never removes it: only the picture that owns a stream may.
  void markAsCopy() { setFlag(kCopy, true); }
  bool isCopy() const { return flags_ & kCopy; }
  std::uint16_t flags() const { return flags_; }

  TSHandle* streamHandle() { return &handle_; }
  const TSHandle* streamHandle() const { return &handle_; }
  TLiveObject* liveObject() const { return live_.get(); }
  VString& placeholderName() { return placeholder_; }
  VObject* owner() const { return owner_; }
  std::int32_t context() const { return context_; }

 private:
  void setFlag(std::uint16_t flag, bool on) {
    flags_ = static_cast<std::uint16_t>(on ? flags_ | flag : flags_ & ~flag);
  }

  VString placeholder_;
  std::int32_t context_ = 0;
  TSHandle handle_;
  Provider provider_;
  std::unique_ptr<TLiveObject> live_;
  VObject* owner_ = nullptr;
  std::uint16_t flags_ = kDetached | kLiveWanted;
};
