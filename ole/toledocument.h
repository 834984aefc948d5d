// TOleDocument: the container document. It owns one storage and gives the
// OLE layer the document's interfaces, in three roles: the run's
// application document (a temporary root file), an editor's document (a
// child storage of the application document, the editor's drop target and
// in-place user-interface window) and a stream document (a root compound
// file on a database stream). Six interfaces share one reference count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ole2/oleobjects.h"

class TDBStream;
class TOleLockBytes;
class TWinEditor;

class TOleDocument {
 public:
  // The application document (both null) or an editor's document.
  TOleDocument(TWinEditor* editor, TOleDocument* parent);
  // A stream document: a new compound file on the stream, or the one it
  // holds, read-only when asked. The stream must outlive the document.
  TOleDocument(TDBStream* stream, bool create, bool readOnly);
  // Normally through Release; directly only when a load failed.
  ~TOleDocument();
  TOleDocument(const TOleDocument&) = delete;
  TOleDocument& operator=(const TOleDocument&) = delete;

  bool InitNewFile(TOleDocument* parent, TDBStream* stream);
  bool openFile(TDBStream* stream, bool readOnly);
  IStorage* getStorage() const { return storage_; }
  HRESULT lastResult() const { return lastResult_; }
  IMoniker* getFullMoniker();
  void revokeDropTarget();
  void docActivated(bool active);
  void docResized(const RECT& rectangle);
  bool translateAccelerator(MSG* message);
  const std::string& name() const { return name_; }
  const std::string& fileName() const { return fileName_; }
  const std::string& activeObjectName() const { return activeName_; }
  IOleInPlaceActiveObject* activeObject() const { return activeObject_; }
  ULONG refCount() const { return refs_; }

  // IUnknown, shared by the six interfaces.
  HRESULT QueryInterface(const IID& iid, void** out);
  ULONG AddRef();
  ULONG Release();

  // IOleWindow and IOleInPlaceUIWindow.
  HRESULT GetWindow(HWND* window);
  HRESULT ContextSensitiveHelp(BOOL enter);
  HRESULT GetBorder(RECT* border);
  HRESULT RequestBorderSpace(const BORDERWIDTHS* widths);
  HRESULT SetBorderSpace(const BORDERWIDTHS* widths);
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name);

  // IDropTarget; what a drop brings is the editor's business.
  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
  HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect);
  HRESULT DragLeave();
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

  // The state of a drag over the editor.
  enum DragFlag : std::uint16_t { kCanEmbed = 0x40, kCanLink = 0x80 };
  enum ScrollZone : int { kNoZone = 0, kTopZone = 1, kBottomZone = 2 };
  // The pointer this near the client area's top or bottom edge scrolls the
  // editor, once it rested there this long.
  static constexpr int kScrollInset = 11;
  static constexpr DWORD kScrollDelay = 50;
  std::uint16_t dragFlags() const { return dragFlags_; }
  int scrollZone() const { return scrollZone_; }
  IDataObject* draggedData() const { return dragged_; }
  // The milliseconds the scroll zones wait on (null: the system's).
  using Clock = std::function<DWORD()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // The interfaces' other methods only log and answer S_OK.
  HRESULT stub(const char* line);

  IPersistFile* persistFile();
  IOleItemContainer* itemContainer();
  IDataObject* dataObject();
  IDropTarget* dropTarget();
  IDropSource* dropSource();
  IOleInPlaceUIWindow* uiWindow();

 private:
  struct Parts;

  void initFields();
  void logResult(const char* text, HRESULT hr);
  // What a drop with these keys would do, without the scroll bit.
  DWORD dropEffect(DWORD keyState) const;
  // Finds the scroll zone of the pointer and scrolls when it rested there;
  // whether the pointer is in a zone.
  bool scrollTest(POINTL point);
  DWORD now() const;

  TOleDocument* parent_ = nullptr;
  TOleLockBytes* lockBytes_ = nullptr;
  std::string name_;
  TWinEditor* editor_ = nullptr;
  std::string fileName_;
  IStorage* storage_ = nullptr;
  ULONG refs_ = 0;
  std::string activeName_;
  IOleInPlaceActiveObject* activeObject_ = nullptr;
  HRESULT lastResult_ = S_OK;
  IDataObject* dragged_ = nullptr;
  std::uint16_t dragFlags_ = 0;
  int scrollZone_ = kNoZone;
  bool scrollArmed_ = false;
  DWORD scrollStart_ = 0;
  Clock clock_;
  std::unique_ptr<Parts> parts_;
};
