#include "mail/mailbox/tattachments.h"

#include <filesystem>

TAttachmentFiles::~TAttachmentFiles() = default;

std::string TAttachmentFiles::make(const std::string& extension) {
  if (!files_) files_ = mailmime::AttachmentFiles::make();
  if (!files_) return {};
  return files_->pathOf(++next_, extension);
}

void TAttachmentFiles::remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
