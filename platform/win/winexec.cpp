// WinExec over a detached process.
#include "platform/win/winexec.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Splits the command line into words and starts the first detached with the rest as arguments; an
// empty or blank line returns before takeFirst needs a word.
unsigned WinExec(std::string_view commandLine, int) {
  QStringList words =
      QProcess::splitCommand(QString::fromUtf8(commandLine.data(), static_cast<qsizetype>(commandLine.size())));
  if (words.isEmpty()) return kWinExecFileNotFound;
  QString program = words.takeFirst();
  return QProcess::startDetached(program, words) ? kWinExecStarted : kWinExecFileNotFound;
}
