// Handing a message to the desktop's mail composer through xdg-email: the
// user finishes and sends it there. The composer cannot say whether the
// user sent it or not; what is known is whether it was handed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mailapi/mime/attachmentfiles.h"

namespace mailmime {

enum class ComposerResult {
  kHanded,   // xdg-email started with the message
  kMissing,  // no xdg-email on the path
  kFailed,   // it could not be started
};

struct ComposerMessage {
  std::string subject;
  std::string body;
  // The attachment files, in the order they are to be attached.
  std::vector<std::string> attachments;
};

// The arguments xdg-email gets for the message (the program not counted).
std::vector<std::string> composerArguments(const ComposerMessage& message);

// Starts xdg-email with the message, no shell between. The directory of
// the attachment files is kept until the program ends, since the composer
// may read them only when the user sends.
ComposerResult openComposer(const ComposerMessage& message, std::unique_ptr<AttachmentFiles> files);

}  // namespace mailmime
