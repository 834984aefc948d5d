// The files a message's pictures and objects pass through: FILE01.ext,
// FILE02.ext, ... in a private directory made on first need, which goes
// with this object.
#pragma once

#include <memory>
#include <string>

#include "platform/mailapi/mime/attachmentfiles.h"

class TBitMap;

class TAttachmentFiles {
 public:
  TAttachmentFiles() = default;
  ~TAttachmentFiles();
  TAttachmentFiles(const TAttachmentFiles&) = delete;
  TAttachmentFiles& operator=(const TAttachmentFiles&) = delete;

  // The path of the next file, with the extension; empty when no private
  // directory can be had.
  std::string make(const std::string& extension);
  void remove(const std::string& path);

 private:
  std::unique_ptr<mailmime::AttachmentFiles> files_;
  int next_ = 0;
};

// A picture item of a message on its way out: its file, or for a linked
// object only its class (a link cannot travel and is never written).
struct TOutgoingPicture {
  bool object = false;
  bool link = false;
  std::string path;
  std::string extension;
  std::string progId;
};
// Writes the picture into the next file; false when it could not be.
bool writeOutgoing(TAttachmentFiles& files, TBitMap& picture, TOutgoingPicture& out);
