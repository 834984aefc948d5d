// The OLE application object: one per run, reached through gOleApp. It
// starts the component layer and makes the run's application document,
// registers the OLE clipboard formats and the paste list, keeps the
// message filter's switches and the live objects, is the in-place frame
// for objects active inside a comment (passing each request on to the
// frame through TApp), and keeps the OLE event log.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ole/toleeventlog.h"
#include "platform/ole2/oleobjects.h"

class TLiveGraphic;
class TOleDocument;

// What the application object needs of an object item in a comment.
class TOleLiveObject {
 public:
  virtual ~TOleLiveObject();
  // The picture that stands for the object.
  virtual TLiveGraphic& liveGraphic() = 0;
  // Whether the item holds a client site (a loaded or bound object).
  virtual bool hasContainer() const = 0;
  // Closes the object when its stored class is `classId`.
  virtual void closeIfClass(const CLSID& classId) = 0;
};

class TOleApp {
 public:
  // The start's answers; main shows a message for each but kStarted.
  enum StartCode : int {
    kStarted = 0,
    kNoLibraries = 1,
    kNoTemporaryFile = 2,
    kShareRequired = 3,
    kLibrariesTooOld = 4,
    kLibrariesTooNew = 5,
  };
  // The message of a start code, or 0.
  static int startMessage(int code);

  // The library calls the start makes; the defaults are the component
  // layer's, tests put their own in.
  struct Library {
    std::function<DWORD()> buildVersion;
    std::function<HRESULT()> initialize;
    std::function<void()> uninitialize;
    // The application document (neither editor nor parent).
    std::function<TOleDocument*()> makeDocument;
    // The document's last result, which tells a storage that needs file
    // sharing.
    std::function<HRESULT(const TOleDocument&)> documentResult;
    std::function<IMessageFilter*()> makeFilter;
  };

  enum : int { kPasteEntries = 7, kLinkTypes = 1 };
  // The six OLE clipboard formats, in the order they are registered.
  enum Format : int { kEmbedSource, kEmbeddedObject, kLinkSource, kObjectDescriptor, kLinkSourceDescriptor, kFileName };

  TOleApp();
  ~TOleApp();
  TOleApp(const TOleApp&) = delete;
  TOleApp& operator=(const TOleApp&) = delete;

  void setLibrary(Library library) { library_ = std::move(library); }

  // The start: a StartCode. Called once, right after the constructor.
  int createRootStorage();
  TOleDocument* appDocument() const { return appDocument_; }

  // --- the event log ------------------------------------------------------
  bool openLog(std::string_view path) { return log_.open(path); }
  bool closeLog() { return log_.close(); }
  bool isLogOpen() const { return log_.isOpen(); }
  void logEvent(std::string_view text, bool openLevel) { log_.event(text, openLevel); }
  TOleEventLog& log() { return log_; }

  // --- clipboard formats and the paste list --------------------------------
  std::uint16_t clipboardFormat(Format format) const { return formats_[static_cast<std::size_t>(format)]; }
  const std::vector<OLEUIPASTEENTRY>& pasteEntries() const { return pasteEntries_; }
  const std::vector<CLIPFORMAT>& linkTypes() const { return linkTypes_; }

  // --- the message filter ---------------------------------------------------
  bool registerMessageFilter();
  void revokeMessageFilter();
  IMessageFilter* messageFilter() const { return filter_; }
  // Switch the filter's busy and not-responding dialogs off around a call
  // that must not show them, and back; without a filter both do nothing.
  void suspendBusyDialogs(BOOL& busy, BOOL& notResponding);
  void restoreBusyDialogs(BOOL busy, BOOL notResponding);

  // --- live objects -----------------------------------------------------------
  void addLiveObject(TOleLiveObject* object);
  void removeLiveObject(TOleLiveObject* object);
  const std::vector<TOleLiveObject*>& liveObjects() const { return liveObjects_; }
  // The file server is gone: every object shows its placeholder picture;
  // no OLE call is made.
  void freezeLiveObjects();
  void closeObjectsOfClass(const CLSID& classId);

  // --- the frame's messages ----------------------------------------------------
  void appResized(int left, int top, int right, int bottom);
  void frameActivated(bool active);
  // An object became UI-active or stopped being it: the frame hides or
  // shows its toolbar and status bar.
  void setObjectUIActive(bool active);
  // Whether the frame shows its own menu bar (not an object's shared one).
  bool frameMenuShown() const { return frameMenuShown_; }

  // --- the in-place frame (IOleInPlaceFrame) ----------------------------------
  IOleInPlaceFrame* frame();
  HRESULT QueryInterface(const IID& iid, void** out);
  ULONG AddRef();
  ULONG Release();
  ULONG refCount() const { return refs_; }
  HRESULT GetWindow(HWND* window);
  HRESULT ContextSensitiveHelp(BOOL enter);
  HRESULT GetBorder(RECT* border);
  HRESULT RequestBorderSpace(const BORDERWIDTHS* widths);
  HRESULT SetBorderSpace(const BORDERWIDTHS* widths);
  // The previous active object released, the new one kept; the status bar
  // announces it.
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name);
  HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths);
  HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND objectWindow);
  HRESULT RemoveMenus(HMENU shared);
  HRESULT SetStatusText(const char* text);
  HRESULT EnableModeless(BOOL enable);
  HRESULT TranslateAccelerator(MSG* message, std::uint16_t commandId);
  IOleInPlaceActiveObject* activeObject() const { return activeObject_; }

 private:
  struct FramePart;

  void buildPasteList();

  Library library_;
  std::vector<TOleLiveObject*> liveObjects_;
  TOleEventLog log_;
  TOleDocument* appDocument_ = nullptr;
  IMessageFilter* filter_ = nullptr;
  std::array<std::uint16_t, 6> formats_{};
  std::vector<OLEUIPASTEENTRY> pasteEntries_;
  std::vector<CLIPFORMAT> linkTypes_;
  IOleInPlaceActiveObject* activeObject_ = nullptr;
  HRESULT initResult_ = E_FAIL;
  bool initCalled_ = false;
  void* frameMenuBar_ = nullptr;
  bool frameMenuShown_ = true;
  ULONG refs_ = 0;
  std::unique_ptr<FramePart> framePart_;
};

extern TOleApp* gOleApp;

// The OLE parts' way into the event log; silent without an application
// object.
void oleLog(std::string_view text, bool openLevel = false);
void oleLogCloseLevel();
void oleLogResult(std::string_view text, HRESULT hr);

// A step that calls out: its line opens a level of the event log, closed
// when the call is back.
class TOleLogStep {
 public:
  explicit TOleLogStep(std::string_view line) { oleLog(line, true); }
  ~TOleLogStep() { oleLogCloseLevel(); }
  TOleLogStep(const TOleLogStep&) = delete;
  TOleLogStep& operator=(const TOleLogStep&) = delete;
};
