// The interfaces of container documents: data objects, drag and drop,
// item containers, persistent files and in-place user interface, with the
// records they pass and the library calls that register drop targets and
// lock objects. A window is the program's window object (a VWindow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole2/olebase.h"
#include "platform/ole2/olestorage.h"

using HWND = void*;

struct RECT {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};
using BORDERWIDTHS = RECT;
struct POINTL {
  std::int32_t x = 0, y = 0;
};
// A keyboard message offered to an object active in place.
struct MSG {
  HWND window = nullptr;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = 1;
  std::int32_t lindex = -1;
  DWORD tymed = 0;
};
struct STGMEDIUM {
  DWORD tymed = 0;
  void* data = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IPersistFile{0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IParseDisplayName{0x0000011A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleContainer{0x0000011B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleItemContainer{0x0000011C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleInPlaceUIWindow{0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleInPlaceFrame{0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IOleInPlaceActiveObject{0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IMoniker{0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Interfaces named in signatures; the object interfaces (oleclient.h)
// define the first three, nothing calls the others' methods.
class IMoniker;
class IEnumSTATDATA;
class IAdviseSink;
class IBindCtx : public IUnknown {
 protected:
  ~IBindCtx() = default;
};
class IEnumUnknown : public IUnknown {
 protected:
  ~IEnumUnknown() = default;
};
class IEnumFORMATETC : public IUnknown {
 protected:
  ~IEnumFORMATETC() = default;
};

class IPersist : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

class IPersistFile : public IPersist {
 public:
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(const char* fileName, DWORD mode) = 0;
  virtual HRESULT Save(const char* fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(const char* fileName) = 0;
  virtual HRESULT GetCurFile(char** fileName) = 0;

 protected:
  ~IPersistFile() = default;
};

class IParseDisplayName : public IUnknown {
 public:
  virtual HRESULT ParseDisplayName(IBindCtx* context, const char* name, ULONG* eaten, IMoniker** out) = 0;

 protected:
  ~IParseDisplayName() = default;
};

class IOleContainer : public IParseDisplayName {
 public:
  virtual HRESULT EnumObjects(DWORD flags, IEnumUnknown** out) = 0;
  virtual HRESULT LockContainer(BOOL lock) = 0;

 protected:
  ~IOleContainer() = default;
};

class IOleItemContainer : public IOleContainer {
 public:
  virtual HRESULT GetObject(const char* item, DWORD speed, IBindCtx* context, const IID& iid, void** out) = 0;
  virtual HRESULT GetObjectStorage(const char* item, IBindCtx* context, const IID& iid, void** out) = 0;
  virtual HRESULT IsRunning(const char* item) = 0;

 protected:
  ~IOleItemContainer() = default;
};

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;

 protected:
  ~IDataObject() = default;
};

class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

class IDropSource : public IUnknown {
 public:
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};

class IOleWindow : public IUnknown {
 public:
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  ~IOleWindow() = default;
};

class IOleInPlaceActiveObject;

class IOleInPlaceUIWindow : public IOleWindow {
 public:
  virtual HRESULT GetBorder(RECT* border) = 0;
  virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT SetBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};

class IOleInPlaceActiveObject : public IOleWindow {
 public:
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL active) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL active) = 0;
  virtual HRESULT ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

using HMENU = void*;
using HOLEMENU = void*;

// The widths of a shared menu's six groups: File, Edit, Container, Object,
// Window, Help; the container fills entries 0, 2 and 4.
struct OLEMENUGROUPWIDTHS {
  std::int32_t width[6] = {};
};

class IOleInPlaceFrame : public IOleInPlaceUIWindow {
 public:
  virtual HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
  virtual HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND objectWindow) = 0;
  virtual HRESULT RemoveMenus(HMENU shared) = 0;
  virtual HRESULT SetStatusText(const char* text) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message, std::uint16_t commandId) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};

// The shared menu an object builds with its container: an ordered list of
// pop-up menus, which belong to whoever lent them.
class OleSharedMenu {
 public:
  void append(void* popup) { items_.push_back(popup); }
  // Puts the pop-up at the position (clamped to the end): an object's own
  // group goes between the container's groups.
  void insert(int position, void* popup);
  int count() const { return static_cast<int>(items_.size()); }
  void* at(int position) const { return items_[static_cast<std::size_t>(position)]; }
  bool removeAt(int position);

 private:
  std::vector<void*> items_;
};

class IMessageFilter : public IUnknown {
 public:
  virtual DWORD HandleInComingCall(DWORD callType, void* task, DWORD tickCount, void* interfaceInfo) = 0;
  virtual DWORD RetryRejectedCall(void* calleeTask, DWORD tickCount, DWORD rejectType) = 0;
  virtual DWORD MessagePending(void* calleeTask, DWORD tickCount, DWORD pendingType) = 0;

 protected:
  ~IMessageFilter() = default;
};
constexpr IID IID_IMessageFilter{0x00000016, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The library's build, major in the high word: the component layer stands
// for 23.639, the build the program was made for.
DWORD OleBuildVersion();
HRESULT OleInitialize(void* allocator);
void OleUninitialize();
// Whether OleInitialize calls outnumber OleUninitialize calls.
bool oleInitialized();
// The process's message filter; one reference held while registered.
HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous);
IMessageFilter* registeredMessageFilter();
// The standard message filter of the OLE user interface: it keeps whether
// its busy and not-responding dialogs may show (nothing here shows them).
IMessageFilter* OleStdMsgFilter_Create(HWND window, const char* appName);
// Each sets its dialog on or off and answers the previous state; false for
// a filter that is not a standard one.
BOOL OleStdMsgFilter_EnableBusyDialog(IMessageFilter* filter, BOOL enable);
BOOL OleStdMsgFilter_EnableNotRespondingDialog(IMessageFilter* filter, BOOL enable);
// Tells the layer which menu descriptor, windows and objects an in-place
// session uses; a null descriptor ends the session. Keys for the object's
// menus reach it through its own TranslateAccelerator here.
HRESULT OleSetMenuDescriptor(HOLEMENU descriptor, HWND frame, HWND objectWindow, IOleInPlaceFrame* frameInterface,
                             IOleInPlaceActiveObject* active);

// The media the paste list names (the formats are the clipboard layer's).
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_GDI = 16;
constexpr DWORD TYMED_MFPICT = 32;
constexpr DWORD DVASPECT_CONTENT = 1;

// One format of the OLE user interface's paste list.
struct OLEUIPASTEENTRY {
  FORMATETC fmtetc;
  std::string formatName;
  std::string resultText;
  DWORD flags = 0;
  DWORD scratch = 0;
};
constexpr DWORD OLEUIPASTE_PASTEONLY = 0;
constexpr DWORD OLEUIPASTE_LINKTYPE1 = 1;
constexpr DWORD OLEUIPASTE_PASTE = 0x200;
constexpr DWORD OLEUIPASTE_ENABLEICON = 0x800;

// What a drop does, and the keys held while dragging.
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000;
constexpr DWORD MK_LBUTTON = 1;
constexpr DWORD MK_RBUTTON = 2;
constexpr DWORD MK_SHIFT = 4;
constexpr DWORD MK_CONTROL = 8;
constexpr DWORD MK_MBUTTON = 16;

// The drop target of a window, one reference held while registered. The
// window takes drops from other programs: each drag reaches the target's
// four methods with a data object over the dragged data (valid until
// DragLeave or Drop returns), the key state and the pointer in screen
// coordinates; the effect it answers is what the source is told, except
// that a move is told as a copy.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);
// The target registered for a window, or null (no reference added).
IDropTarget* registeredDropTarget(HWND window);
// A lock from outside keeps the object alive: each lock holds one reference
// and each unlock gives one back. Unlocking an object never locked fails.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);
