// The class library's text, UTF-8 bytes in a VString or a std::string, as
// Qt's text and back. Only the class library's own sources include this.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/views/core/vstring.h"

inline QString vQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString vQString(const VString& text) { return vQString(text.view()); }
inline QString vQString(const char* utf8) { return vQString(std::string_view(utf8)); }

inline std::string vUtf8(const QString& text) { return text.toStdString(); }
