// TOleContainer: the client site of one embedded or linked object in a
// comment. It holds the object's storage (a child storage of a container
// document), loads, runs, saves and closes the object, hears its
// notifications, names it with monikers, runs its verbs, sizes and draws it
// on any port, and is the site of an object active in place. The three
// interfaces share one reference count.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ole2/oleclient.h"

class TOleDocument;
class TOleObject;
class TWinEditor;
class VPort;

// What an editor that keeps a container document of its own tells the
// sites of its objects (the OLE editor): the document whose in-place
// window the object is given.
class TOleDocumentOwner {
 public:
  virtual TOleDocument* oleDocument() const = 0;

 protected:
  ~TOleDocumentOwner() = default;
};

class TOleContainer final : public IOleClientSite, public IAdviseSink, public IOleInPlaceSite {
 public:
  enum Flag : std::uint16_t {
    kLink = 0x0001,
    kOpen = 0x0002,
    kMonikerAssigned = 0x0004,
    kExtentStale = 0x0008,
    kInPlaceActive = 0x0040,
    kConnected = 0x0400,
    kReadOnly = 0x0800,
    kBound = 0x1000,
    kChanged = 0x2000,
  };
  // The size an object that reports none gets, in HIMETRIC.
  static constexpr LONG kDefaultExtent = 2500;

  // A new object: its storage is made as a child of the document's, and
  // the object is handed over with setObject.
  TOleContainer(TWinEditor* window, TOleDocument* document, TOleObject* item, DWORD aspect, const std::string& name);
  // An existing object in the document's child storage of that name,
  // loaded on first use.
  TOleContainer(TWinEditor* window, TOleDocument* document, TOleObject* item, const std::string& name, bool readOnly);
  TOleContainer(const TOleContainer&) = delete;
  TOleContainer& operator=(const TOleContainer&) = delete;

  // Takes the object's reference; a present object that refuses to close
  // is kept and the new one is not taken.
  void setObject(IOleObject* object, const char* iconName, bool showAsIcon);
  bool LoadOleObject();
  HRESULT RunOleObject();
  HRESULT SaveOleObject(IStorage* destination, bool sameAsLoad, bool remember, bool update);
  // True when the object closed or nothing was open.
  bool closeObject();
  bool setupAdvises();
  void releasePointers();
  // Lets go of the object and its interfaces but keeps its storage, so
  // that LoadOleObject can load it again.
  void releaseObject();
  // Null: one was not wanted or could not be made.
  IMoniker* getRelMoniker(DWORD assign);
  IMoniker* getFullMoniker(DWORD assign);
  // Lets go of the object when its stored class is the one given (any with
  // null), so that it loads afresh on next use.
  void closeIfClass(const CLSID* classId);
  // Loads the object when needed; the interface with a reference, or null.
  void* queryObjectInterface(const IID& iid);

  // Activation and display.
  bool doVerb(LONG verb);
  // True when the extent changed.
  bool updateExtent(const SIZEL* extent = nullptr);
  void pixelSize(VPort* port, int& width, int& height);
  // False only when the object's view cannot be had.
  bool prtToDisplay(VPort* port, int x, int y);
  void getPosRect(int& x, int& y, int& width, int& height) const;
  void setPosRect(int x, int y, int width, int height);
  bool isInPlaceActive() const { return flags_ & kInPlaceActive; }
  HRESULT inPlaceDeactivate();
  HRESULT uiDeactivate();
  bool setFocus();

  IOleObject* getOleObject() const { return object_; }
  IStorage* getStorage() const { return storage_; }
  DWORD getAspect() const { return aspect_; }
  void setAspect(DWORD aspect) { aspect_ = aspect; }
  bool isLink() const { return flags_ & kLink; }
  void setLink(bool link) { setFlag(kLink, link); }
  bool isReadOnly() const { return flags_ & kReadOnly; }
  void setBound(bool bound) { setFlag(kBound, bound); }
  bool isOpen() const { return flags_ & kOpen; }
  std::uint16_t flags() const { return flags_; }
  SIZEL extent() const { return extent_; }
  const std::string& name() const { return name_; }
  ULONG refCount() const { return refs_; }
  const char* userType() const { return userType_; }

  // IUnknown, shared by the three interfaces.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IOleClientSite.
  HRESULT SaveObject() override;
  HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) override;
  HRESULT GetContainer(IOleContainer** out) override;
  HRESULT ShowObject() override;
  HRESULT OnShowWindow(BOOL show) override;
  HRESULT RequestNewObjectLayout() override;

  // IAdviseSink.
  void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override;
  void OnViewChange(DWORD aspect, LONG index) override;
  void OnRename(IMoniker* moniker) override;
  void OnSave() override;
  void OnClose() override;

  // IOleWindow and IOleInPlaceSite.
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  HRESULT CanInPlaceActivate() override;
  HRESULT OnInPlaceActivate() override;
  HRESULT OnUIActivate() override;
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                           OLEINPLACEFRAMEINFO* frameInfo) override;
  HRESULT Scroll(SIZEL extent) override;
  HRESULT OnUIDeactivate(BOOL undoable) override;
  HRESULT OnInPlaceDeactivate() override;
  HRESULT DiscardUndoState() override;
  HRESULT DeactivateAndUndo() override;
  HRESULT OnPosRectChange(const RECT* position) override;

 private:
  // Only through Release.
  ~TOleContainer();
  void setFlag(std::uint16_t flag, bool on) {
    flags_ = static_cast<std::uint16_t>(on ? flags_ | flag : flags_ & ~flag);
  }
  IOleClientSite* clientSite() { return this; }
  IAdviseSink* adviseSink() { return this; }
  HWND windowHandle() const;
  RECT clientRect() const;
  // The editor's whole area drawn again.
  void invalidateWindow();
  void showVerbFailure(HRESULT hr);

  TOleObject* item_ = nullptr;
  IOleLink* link_ = nullptr;
  char* userType_ = nullptr;
  DWORD connection_ = 0;
  std::string name_;
  TOleDocument* document_ = nullptr;
  TWinEditor* window_ = nullptr;
  int posX_ = -50, posY_ = -50, posWidth_ = 50, posHeight_ = 50;
  IOleInPlaceObject* inPlaceObject_ = nullptr;
  IPersistStorage* persistStorage_ = nullptr;
  IViewObject* viewObject_ = nullptr;
  IOleObject* object_ = nullptr;
  SIZEL extent_{-1, -1};
  DWORD aspect_ = DVASPECT_CONTENT;
  std::uint16_t flags_ = kExtentStale;
  IStorage* storage_ = nullptr;
  ULONG refs_ = 0;
  RECT clip_{};
  // What the in-place object was last told, so that a repaint that moves
  // nothing tells it nothing.
  RECT toldPosition_{};
  RECT toldClip_{};
};
