/*
 * Hands out numbered file paths for a message's pictures and writes outgoing pictures to them. The
 * number only grows, so a removed file's name is not used again. writeOutgoing notes the object's
 * class first, then takes a path and writes the file.
 */
#include "mail/mailbox/tattachments.h"

#include <filesystem>

#include "foundation/pictures/tbitmap.h"
#include "ole/toleobject.h"

TAttachmentFiles::~TAttachmentFiles() = default;

std::string TAttachmentFiles::make(const std::string& extension) {
  if (!files_) files_ = mailmime::AttachmentFiles::make();
  if (!files_) return {};
  return files_->pathOf(++next_, extension);
}

void TAttachmentFiles::remove(const std::string& path) {
  // With an error code the call does not throw; a file that is missing or cannot be removed is
  // passed over.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

bool writeOutgoing(TAttachmentFiles& files, TBitMap& picture, TOutgoingPicture& out) {
  auto* object = dynamic_cast<TOleObject*>(&picture);
  out.object = object != nullptr;
  std::unique_ptr<VString> progId = object ? object->getProgID() : nullptr;
  out.progId = progId ? progId->str() : std::string();
  out.link = object && object->isLink();
  // A link succeeds with an empty path, so callers must look at `link` before using the file.
  if (out.link) return true;
  std::unique_ptr<VString> type = picture.fileType();
  out.extension = type ? type->str() : std::string();
  out.path = files.make(out.extension);
  return !out.path.empty() && picture.writeFile(out.path);
}
