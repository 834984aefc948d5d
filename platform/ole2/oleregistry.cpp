// The drop targets registered for windows and the external locks on
// objects: process-wide tables, as the program has one thread.
#include <map>

#include "platform/ole2/oleobjects.h"

namespace {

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
  if (targets.count(window)) return hresult(0x80040101);  // DRAGDROP_E_ALREADYREGISTERED
  target->AddRef();
  targets[window] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& targets = dropTargets();
  auto it = targets.find(window);
  if (it == targets.end()) return hresult(0x80040100);  // DRAGDROP_E_NOTREGISTERED
  IDropTarget* target = it->second;
  targets.erase(it);
  target->Release();
  return S_OK;
}

IDropTarget* registeredDropTarget(HWND window) {
  auto it = dropTargets().find(window);
  return it == dropTargets().end() ? nullptr : it->second;
}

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
  if (--it->second == 0) locks.erase(it);
  object->Release();
  return S_OK;
}
