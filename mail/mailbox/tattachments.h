// The files a message's pictures and objects are written to on their way
// out: in a private directory of the user's, each named FILE01.ext, ...,
// and all removed with the object.
#pragma once

#include <string>
#include <vector>

class TAttachmentFiles {
 public:
  TAttachmentFiles() = default;
  ~TAttachmentFiles();
  TAttachmentFiles(const TAttachmentFiles&) = delete;
  TAttachmentFiles& operator=(const TAttachmentFiles&) = delete;

  // The path of a new file with the extension (cut to at most eight
  // letters and digits); empty when no private directory can be had.
  std::string make(const std::string& extension);
  void remove(const std::string& path);
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::vector<std::string> made_;
  int next_ = 0;
};
