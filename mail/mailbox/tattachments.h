// The files a message's pictures and objects pass through: FILE01.ext,
// FILE02.ext, ... in a private directory made on first need, which goes
// with this object.
#pragma once

#include <memory>
#include <string>

#include "platform/mailapi/mime/attachmentfiles.h"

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
