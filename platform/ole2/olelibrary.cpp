// The library's start and end, the message filter and the in-place menu
// descriptor: process-wide state, as the program has one thread.
#include <algorithm>

#include "platform/ole2/oleobjects.h"

namespace {

int gInitializations = 0;
IMessageFilter* gMessageFilter = nullptr;

// The OLE user interface's standard filter. Calls come only from this
// thread, so it never has a busy callee to wait for; it keeps the two
// switches the program sets around long calls.
class StandardFilter final : public OleCounted<IMessageFilter, IID_IMessageFilter> {
 public:
  DWORD HandleInComingCall(DWORD, void*, DWORD, void*) override { return 0; }    // SERVERCALL_ISHANDLED
  DWORD RetryRejectedCall(void*, DWORD, DWORD) override { return 0xFFFFFFFFu; }  // cancel the call
  DWORD MessagePending(void*, DWORD, DWORD) override { return 2; }               // PENDINGMSG_WAITDEFPROCESS

  BOOL busyDialog = TRUE;
  BOOL notRespondingDialog = TRUE;
};

}  // namespace

void OleSharedMenu::insert(int position, void* popup) {
  position = std::clamp(position, 0, count());
  items_.insert(items_.begin() + position, popup);
}

bool OleSharedMenu::removeAt(int position) {
  if (position < 0 || position >= count()) return false;
  items_.erase(items_.begin() + position);
  return true;
}

DWORD OleBuildVersion() { return (23u << 16) | 639u; }

HRESULT OleInitialize(void*) {
  ++gInitializations;
  return S_OK;
}

void OleUninitialize() {
  if (gInitializations > 0) --gInitializations;
}

bool oleInitialized() { return gInitializations > 0; }

HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous) {
  if (filter) filter->AddRef();
  if (previous) *previous = gMessageFilter;
  else if (gMessageFilter) gMessageFilter->Release();
  gMessageFilter = filter;
  return S_OK;
}

IMessageFilter* registeredMessageFilter() { return gMessageFilter; }

IMessageFilter* OleStdMsgFilter_Create(HWND, const char*) { return new StandardFilter; }

BOOL OleStdMsgFilter_EnableBusyDialog(IMessageFilter* filter, BOOL enable) {
  auto* standard = dynamic_cast<StandardFilter*>(filter);
  if (!standard) return FALSE;
  BOOL previous = standard->busyDialog;
  standard->busyDialog = enable;
  return previous;
}

BOOL OleStdMsgFilter_EnableNotRespondingDialog(IMessageFilter* filter, BOOL enable) {
  auto* standard = dynamic_cast<StandardFilter*>(filter);
  if (!standard) return FALSE;
  BOOL previous = standard->notRespondingDialog;
  standard->notRespondingDialog = enable;
  return previous;
}

HRESULT OleSetMenuDescriptor(HOLEMENU, HWND, HWND, IOleInPlaceFrame*, IOleInPlaceActiveObject*) { return S_OK; }
