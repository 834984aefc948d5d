// TOleObject: an embedded or linked object as one item of a comment. While
// the comment is written its storage is a child of a document in the run's
// temporary file; once the comment is stored it lives in a compound file of
// its own database stream, and the archived item holds only the stream's
// handle, the storage's name and the aspect. It loads on first need,
// draws through its client site, runs verbs, is active in place, and shows
// the "missingole" picture when it cannot be had.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/model/edititems.h"
#include "foundation/pictures/tlivegraphic.h"
#include "ole/toleapp.h"
#include "platform/ole2/oleclient.h"
#include "platform/views/kernel/vnotifier.h"

class TOleContainer;
class TOleDocument;
class TWinEditor;

class TOleObject : public TLiveGraphic, public TOleLiveObject, public VKeyTaker {
  V_CLASS(TOleObject);

  // The name of an object's storage inside every stored compound file, and
  // the start of every object's name in the run's temporary file.
  static constexpr const char* kObjectName = "Konferra OLE Object";

  // An empty item, filled by getFrom.
  TOleObject();
  // A new object of the editor, whose storage the document holds under
  // this item's name; one reference to the document is kept.
  TOleObject(TWinEditor* owner, TOleDocument* document);
  // Making objects. Each constructor leaves the item with a client site
  // when an object was made, else with static items (pictures or text made
  // from data that held no object) or nothing.
  // Insert Object (kind 0), Paste Special (1) or plain paste (2) for the
  // editor; the document holds the new object's storage.
  enum MakeKind : int { kInsertObject = 0, kPasteSpecial = 1, kPaste = 2 };
  TOleObject(TWinEditor* owner, int kind, TOleDocument* document);
  // From the data of a drop, linked or embedded.
  TOleObject(TWinEditor* owner, IDataObject* data, bool link, TOleDocument* document);
  // From a file a message brought: an OLE 1 stream when `ole1`, else (or
  // when that fails) an object of the file's contents.
  TOleObject(const char* path, bool ole1);
  ~TOleObject() override;

  // The creation kinds of createObject and createFromData.
  enum CreateKind : std::int32_t { kCreateNew = 2, kCreateFromFile = 4, kCreateLinkToFile = 8 };
  enum DataKind : int { kDataLink = 1, kDataEmbed = 2 };
  bool insertObjectCommand();
  bool pasteSpecialCommand();
  bool pasteCommand();
  bool createObject(std::int32_t kind, const CLSID& classId, const char* file, bool showAsIcon, const char* iconName);
  bool createFromDataObject(IDataObject* data, bool link);
  bool pasteFromData(CLIPFORMAT format, IDataObject* data, bool link, bool showAsIcon, const char* iconName);
  bool createFromData(IDataObject* data, int kind, bool showAsIcon, const char* iconName);
  // A picture item or a collection of text strings made from the medium
  // of a format that holds no object, or null; `reported` tells whether
  // the user was told why already (the memory was short).
  std::unique_ptr<VObject> makeStaticItem(CLIPFORMAT format, const STGMEDIUM& medium, bool* reported = nullptr);
  // Whether a block of that many bytes could be had now; the static items
  // ask before they copy data. Tests put in one that fails (null: the real
  // one again).
  using MemoryProbe = std::function<bool(std::size_t bytes)>;
  static void setMemoryProbe(MemoryProbe probe);
  // What data make for the editor, in order: one object per file offered,
  // else the object or the static items the data give; empty when nothing
  // could be made. The document holds the objects' storages.
  static TEditItems itemsFromData(TWinEditor* owner, IDataObject* data, bool link, TOleDocument* document);
  // The Convert dialog and its outcome; false when the object could not be
  // converted.
  bool convert();
  // Writes the object as an OLE 1 stream into the file.
  bool saveToFile(const char* path);
  // The object's program identifier, or null.
  std::unique_ptr<VString> getProgID();

  // A copy with a storage of its own in the application document, made
  // from the other object's.
  bool copyFrom(const VObject* other) override;
  // The item's record, always in text mode: version, stream handle, name,
  // aspect.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;
  // Draws the object, or its placeholder when it cannot be had.
  bool drawDIB(VPort* port, int x, int y) override;
  // The loaded object's size on the port's device, else the picture's.
  void displaySize(VPort* port, int& width, int& height) const override;
  std::unique_ptr<VString> fileType() const override;
  // A picture's file is the object as an OLE 1 stream (saveToFile).
  bool writeFile(const std::string& path) override;

  bool closeObject() override;
  bool translateAccelerator(const void* message) override;
  bool isInPlaceActive() const override;
  bool deactivate() override;
  bool activate(bool show) override;
  // Makes this the message loop's active object while it is active in
  // place, else lets go.
  void focusChanged(bool active) override;
  bool isLink() const override;
  // The primary verb.
  bool open() override { return activate(false); }
  // Stores the object in a new database stream that the provider makes;
  // true at once when it is stored already.
  bool save() override;
  void hide() override;
  bool setFocus() override;
  // Loads the object (read-only when detached); whether the item is live.
  bool ensureLoaded(bool detached) override;

  // VKeyTaker: a key message for the object active in place.
  bool translateKey(const VEvent& event) override;

  // TOleLiveObject.
  TLiveGraphic& liveGraphic() override { return *this; }
  bool hasContainer() const override { return container_ != nullptr; }
  void closeIfClass(const CLSID& classId) override;

  // Bound items belong to an editor: their storage is found by name in
  // the run's temporary file; detached ones are a stored comment's.
  void bind(bool detached);
  bool isNewObject() const { return newObject_; }
  // No reference added.
  IOleObject* getOleObject() const;
  std::int32_t getAspect() const { return aspect_; }
  void setAspect(std::int32_t aspect) { aspect_ = aspect; }
  // Items made from pasted data that is no object, for the editor to take.
  std::unique_ptr<VObject> takeStaticItems() { return std::move(staticItems_); }
  bool runVerb(LONG verb);
  // Lets go of the client site and the document.
  void releasePointers();
  // The server closed the object.
  void objectClosed(bool changed);

  const VString& objectName() const { return name_; }
  bool isLoaded() const { return loaded_; }
  TOleContainer* container() const { return container_; }
  TOleDocument* document() const { return document_; }

 private:
  void init();
  TWinEditor* ownerEditor() const;
  void loadFailed(bool stored);
  // Lets go of the client site, also of references others failed to give
  // back.
  void dropContainer();
  void forgetStream(bool remove);
  // Deletes static items no one took, with the items of a collection.
  void clearStaticItems();
  // Whether the data carry this run's own copy of the private format,
  // which only the clipboard archive can read.
  bool offersOwnCopy(IDataObject* data) const;

  std::int32_t aspect_ = -1;
  std::unique_ptr<VObject> staticItems_;
  VString name_;
  bool releaseOnLoad_ = false;
  bool loaded_ = false;
  TOleDocument* document_ = nullptr;
  TOleContainer* container_ = nullptr;
  bool showOnDraw_ = false;
  bool newObject_ = false;
};
