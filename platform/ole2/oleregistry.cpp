// The drop targets registered for windows and the external locks on
// objects: process-wide tables, as the program has one thread.
#include <map>

#include "platform/ole2/oledata.h"
#include "platform/ole2/oleobjects.h"
#include "platform/views/drag/vdropsink.h"
#include "platform/views/kernel/vwindow.h"

namespace {

// Key states and effects cross between the window layer and the target as plain numbers, with no
// translation, so the build stops if the two sets of constants drift apart.
static_assert(MK_LBUTTON == kDropLeftButton && MK_SHIFT == kDropShift && MK_CONTROL == kDropControl);
static_assert(DROPEFFECT_COPY == kDropCopy && DROPEFFECT_MOVE == kDropMove && DROPEFFECT_LINK == kDropLink);

// A window's drops for its target: the data object of a drag lives from
// the entry to the leave or the drop, and knows nothing of the data after.
class TargetSink final : public VDropSink {
 public:
  explicit TargetSink(IDropTarget* target) : target_(target) {}
  ~TargetSink() override { endDrag(); }

  std::uint32_t dragEnter(const QMimeData& data, std::uint32_t keys, int x, int y) override {
    // An entry that follows another without a leave first gives up the earlier data object.
    endDrag();
    dragged_ = oleDataObjectOnMime(&data);
    DWORD effect = kOffered;
    target_->DragEnter(dragged_, keys, POINTL{x, y}, &effect);
    return effect;
  }
  std::uint32_t dragOver(const QMimeData&, std::uint32_t keys, int x, int y) override {
    DWORD effect = kOffered;
    target_->DragOver(keys, POINTL{x, y}, &effect);
    return effect;
  }
  void dragLeave() override {
    // The target hears of the leave while the data object still works; only then is it cut off.
    target_->DragLeave();
    endDrag();
  }
  std::uint32_t drop(const QMimeData& data, std::uint32_t keys, int x, int y) override {
    IDataObject* dropped = oleDataObjectOnMime(&data);
    DWORD effect = kOffered;
    target_->Drop(dropped, keys, POINTL{x, y}, &effect);
    // A target may keep its own reference past the drop, so the object is cut off from the data
    // before this reference goes.
    oleForgetMimeData(dropped);
    dropped->Release();
    endDrag();
    return effect;
  }

 private:
  // The effect goes in as 1 | 2 | 4 = 7 and comes back as the target's answer; one it leaves
  // untouched stays 7.
  static constexpr DWORD kOffered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  void endDrag() {
    if (!dragged_) return;
    oleForgetMimeData(dragged_);
    OleStdRelease(dragged_);
  }
  IDropTarget* target_;
  IDataObject* dragged_ = nullptr;
};

std::map<HWND, IDropTarget*>& dropTargets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

std::map<IUnknown*, int>& externalLocks() {
  static std::map<IUnknown*, int> locks;
  return locks;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!window || !target) return E_INVALIDARG;
  auto& targets = dropTargets();
  // A window has one target: a second registration fails before a reference is taken, and the
  // first stays.
  if (targets.count(window)) return hresult(0x80040101);  // DRAGDROP_E_ALREADYREGISTERED
  target->AddRef();
  targets[window] = target;
  // The sink holds a bare pointer; the reference taken for the table is what keeps the target
  // alive.
  vRegisterDropSink(static_cast<VWindow*>(window), std::make_unique<TargetSink>(target));
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& targets = dropTargets();
  auto it = targets.find(window);
  if (it == targets.end()) return hresult(0x80040100);  // DRAGDROP_E_NOTREGISTERED
  IDropTarget* target = it->second;
  // The entry goes first, then the sink, and the reference last, because the sink still points at
  // the target.
  targets.erase(it);
  vRevokeDropSink(static_cast<VWindow*>(window));
  target->Release();
  return S_OK;
}

IDropTarget* registeredDropTarget(HWND window) {
  auto it = dropTargets().find(window);
  return it == dropTargets().end() ? nullptr : it->second;
}

// Locks are counted per object: after two locks, two unlocks succeed and a third gives
// E_UNEXPECTED. The last argument is ignored.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL) {
  if (!object) return E_INVALIDARG;
  auto& locks = externalLocks();
  if (lock) {
    object->AddRef();
    ++locks[object];
    return S_OK;
  }
  auto it = locks.find(object);
  if (it == locks.end()) return E_UNEXPECTED;
  // The entry goes before the release, which may destroy the object; a later object at the same
  // address must not inherit its count.
  if (--it->second == 0) locks.erase(it);
  object->Release();
  return S_OK;
}
