// The desktop's mail composer, started as a detached process.
#include "platform/mailapi/mime/desktopcomposer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "platform/mailapi/mime/mailmime.h"

namespace mailmime {

namespace {

// The composer takes line breaks as LF.
std::string unixLines(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays
    // in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

}  // namespace

// Each value is an argument of its own, so blanks and quotes in a subject, body or file name need
// no escaping. Attachments keep their order, one --attach before each file.
std::vector<std::string> composerArguments(const ComposerMessage& message) {
  std::vector<std::string> arguments = {"--utf8", "--subject", headerSafe(message.subject), "--body",
                                        unixLines(message.body)};
  for (const std::string& file : message.attachments) {
    arguments.push_back("--attach");
    arguments.push_back(file);
  }
  return arguments;
}

ComposerResult openComposer(const ComposerMessage& message, std::unique_ptr<AttachmentFiles> files) {
  // The directory is handed over before anything can fail, so it stays until exit even when the
  // result is kMissing or kFailed. The message holds paths as strings, which remain valid after
  // the move.
  AttachmentFiles::keepUntilExit(std::move(files));
  QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) return ComposerResult::kMissing;
  QStringList arguments;
  for (const std::string& argument : composerArguments(message)) arguments << QString::fromStdString(argument);
  // A true result says only that the process started; its exit code is not waited for.
  return QProcess::startDetached(program, arguments) ? ComposerResult::kHanded : ComposerResult::kFailed;
}

}  // namespace mailmime
