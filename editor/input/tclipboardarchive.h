// The clipboard archive that every editor of the program shares: the
// selection copied last, kept as archived items in a file only this user
// can open, behind the private clipboard format. The clipboard carries no
// more than the format's name and a token that tells this program's own
// copy from another's; plain text is rendered from the archive when a
// reader asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/model/edititems.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/pictures/vclipdata.h"

class TEditor;

// The private format "Konferra Formatted Data", the same number every
// time.
std::uint16_t FormattedDataFormat();

class TClipboardArchive : public VClipboardRenderer {
 public:
  static TClipboardArchive& instance();
  ~TClipboardArchive() override;
  TClipboardArchive(const TClipboardArchive&) = delete;
  TClipboardArchive& operator=(const TClipboardArchive&) = delete;

  // A file and its archive when none is open; false when none can be made.
  bool create();
  // Renders the text for the clipboard when it still holds this program's
  // copy, then closes the archives and removes their files.
  void release();
  bool isOpen() const { return current_.archive != nullptr; }
  // Whether the archive is one of the clipboard's own (objects read from
  // it belong to this run).
  bool holds(const VArchiver* archive) const {
    return archive && (archive == current_.archive.get() || archive == spare_.archive.get());
  }

  // A copy writes into a second file, so that the copy before stays
  // readable until the new one is on the clipboard. The archive to write
  // into, at its start; null when no file can be had.
  VArchiver* beginCopy();
  // The copy is on the clipboard: its file becomes the archive.
  void commitCopy(std::size_t archiveEnd, long textLength);
  // The copy failed: its file is dropped and the archive stays as it was.
  void abandonCopy();
  // Announces the private format and plain text for the copy being
  // written; false when the clipboard cannot be opened.
  bool offer();

  // Whether the clipboard holds this program's last copy.
  bool holdsOwnCopy() const;
  // The items of the last copy: every one for the private format (live
  // objects as copies), only the text runs for CF_TEXT; null (after error
  // 7525 or 7522) when they cannot be read.
  TEditItems read(std::uint16_t format);

  // Rendering on demand.
  std::optional<std::string> renderFormat(std::uint16_t format) override;
  void clipboardTaken() override;

  bool isOwned() const { return owned_; }
  std::size_t archiveEnd() const { return archiveEnd_; }
  long textLength() const { return textLength_; }
  const std::string& path() const { return current_.path; }
  // The token the private format carries for the last copy.
  std::string token() const;

  // Makes the archive objects that files are opened with; a test hands in
  // one whose writes fail. Null: the plain archive.
  void setArchiveMaker(std::function<std::unique_ptr<VArchiver>()> maker);

 private:
  TClipboardArchive();
  struct File {
    std::unique_ptr<VArchiver> archive;
    std::string path;
  };
  bool open(File& file);
  static void remove(File& file);
  // Back to the start for the next copy; a file grown past 64,000 bytes is
  // replaced by a new one.
  bool reuse(File& file);
  // The text of the copy with CR LF line ends; nothing (after 7522) when
  // it does not match the recorded length.
  std::optional<std::string> text();

  File current_, spare_;
  bool owned_ = false;
  std::size_t archiveEnd_ = 0;
  long textLength_ = 0;
  std::uint64_t serial_ = 0;
  std::string instance_;
  std::function<std::unique_ptr<VArchiver>()> maker_;
};

// The operations the Parts name, over the shared archive.
void createClipboardFile();
void releaseClipboardFile();
TEditItems readFormattedClipboard(TEditor* editor, std::uint16_t format);
