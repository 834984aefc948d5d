// The files attachments pass through on their way between a message and
// the program: a private directory (mode 0700) of the user's runtime
// directory, never the current or the database directory, with files
// named "FILE%02d.<type>". The directory goes with its holder; one kept
// for another program goes when this program ends, and what a killed run
// left behind goes at the next start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mailmime {

class AttachmentFiles {
 public:
  // A new directory; null when none can be made.
  static std::unique_ptr<AttachmentFiles> make();
  // Removes the directories of runs that are no longer running.
  static void removeLeftovers();
  // Keeps the directory and its files until the program ends, for a
  // program that reads them later (the desktop's mail composer).
  static void keepUntilExit(std::unique_ptr<AttachmentFiles> files);

  ~AttachmentFiles();
  AttachmentFiles(const AttachmentFiles&) = delete;
  AttachmentFiles& operator=(const AttachmentFiles&) = delete;

  const std::string& directory() const { return directory_; }
  // The full name attachment `number` gets: FILE%02d. and the file type.
  std::string pathOf(int number, std::string_view fileType) const;
  // Writes the attachment's bytes (mode 0600, a new file); its full name,
  // or empty when it could not be written.
  std::string write(int number, std::string_view fileType, std::string_view bytes);

 private:
  explicit AttachmentFiles(std::string directory) : directory_(std::move(directory)) {}
  std::string directory_;
};

}  // namespace mailmime
