// What kind of file a path holds, by its content: pictures the Picture kind
// draws.
#include <QMimeDatabase>
#include <QString>

#include "platform/ole2/detail/olebuiltin.h"

bool isPictureFile(const std::string& path) {
  QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchContent);
  for (const char* picture : {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/svg+xml"})
    if (type.inherits(QString::fromLatin1(picture))) return true;
  return false;
}
