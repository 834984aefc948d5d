// The kinds that hold a whole file in their storage (Package, Picture):
// its bytes, name and MIME type, and the verb that opens a private copy
// with the desktop. While the object's storage can be written (the object
// belongs to a comment being written) the copy is watched, and what the
// user saves into it becomes the object's content.
#pragma once

#include <memory>
#include <string>

#include "platform/ole2/kinds/oleobjectbase.h"

class QFileSystemWatcher;

class OleFileObject : public OleObjectBase {
 public:
  explicit OleFileObject(const CLSID& clsid);
  ~OleFileObject() override;

  HRESULT InitFromFile(const char* path) override;

  const std::string& bytes() const { return bytes_; }
  const std::string& fileName() const { return fileName_; }
  const std::string& mimeType() const { return mimeType_; }
  // The private copy last opened, or empty.
  const std::string& copyPath() const { return copyPath_; }

 protected:
  HRESULT loadContents(IStorage* storage) override;
  HRESULT saveContents(IStorage* storage) override;
  HRESULT runVerb(LONG verb, HWND parent, const RECT* position) override;
  void closing() override;
  // Whether new bytes may become the content (a picture must still be one).
  virtual bool acceptsBytes(const std::string& bytes) const;
  // Told when the bytes were replaced (a kind drops what it made of them);
  // `accepted` when they are the bytes acceptsBytes was just given.
  virtual void bytesChanged(bool accepted) { (void)accepted; }

 private:
  void watchCopy();
  void takeCopyBack();
  bool storageWritable() const;

  std::string bytes_, fileName_, mimeType_;
  std::string copyPath_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
};
