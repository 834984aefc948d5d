// The OLE event log: a text file in which every OLE step of the program
// writes one line while the log is open, indented three blanks for each
// level of nesting. The OLE application object keeps it.
#pragma once

#include <string>
#include <string_view>

#include "platform/ole2/olebase.h"
#include "platform/views/core/vstream.h"

class TOleEventLog {
 public:
  TOleEventLog() = default;
  ~TOleEventLog();
  TOleEventLog(const TOleEventLog&) = delete;
  TOleEventLog& operator=(const TOleEventLog&) = delete;

  // Opens the file (a drive-letter path names the user's state directory),
  // appending after two line ends when it exists; true when the log is open.
  bool open(std::string_view path);
  // Writes the END line and closes the file; true.
  bool close();
  bool isOpen() const { return open_; }

  // One line at the current level; with `openLevel` the next lines go one
  // level deeper. Nothing happens while the log is closed.
  void event(std::string_view text, bool openLevel = false);
  // Back one level, never below 0.
  void closeLevel();
  // A failed call: "text; HR = hhhh:llll".
  void result(std::string_view text, HRESULT hr);
  int level() const { return level_; }

  // The HR line's text.
  static std::string resultLine(std::string_view text, HRESULT hr);

 private:
  void write(const std::string& line);

  VFile file_;
  bool open_ = false;
  int level_ = 0;
};
