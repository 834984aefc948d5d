/*
 * Keeps a nested text log of OLE steps, with each session framed by a START and an END line. Only
 * open() and close() flip open_, and event() drops its text unless it is set. result() formats a
 * failure code and hands it to event(), so it is indented and gated alike.
 */
#include "ole/toleeventlog.h"

#include "foundation/ttime.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

namespace {

std::string stamped(const char* picture) {
  TTime now;
  return now.format(picture)->str();
}

}  // namespace

TOleEventLog::~TOleEventLog() { close(); }

bool TOleEventLog::open(std::string_view path) {
  if (open_) return true;
  std::string name = userFilePath(path);
  if (file_.open(name, VFile::ReadWrite)) {
    file_.seek(file_.size());
    write("\r\n\r\n");
  } else if (!file_.open(name, VFile::CreateNew)) {
    return false;
  }
  write(stamped("START OLE LOG AT %I:%M %p, %m/%d/%y") + "\r\n");
  // Set only after the START line; write() itself does not look at the flag.
  open_ = true;
  return true;
}

bool TOleEventLog::close() {
  if (!open_) return true;
  write(stamped("END OLE LOG AT %I:%M %p, %m/%d/%y") + "\r\n\r\n");
  file_.close();
  open_ = false;
  return true;
}

void TOleEventLog::event(std::string_view text, bool openLevel) {
  if (!open_) return;
  write(std::string(static_cast<std::size_t>(level_) * 3, ' ') + std::string(text) + "\r\n");
  // Raised after writing, so the opening line stays at the outer level.
  if (openLevel) ++level_;
}

void TOleEventLog::closeLevel() {
  if (level_ > 0) --level_;
}

std::string TOleEventLog::resultLine(std::string_view text, HRESULT hr) {
  // Bits 20 to 30 are cleared: 0xC0000005 is logged as 8000:0005.
  auto code = static_cast<std::uint32_t>(hr) & 0x800FFFFFu;
  return wsprintf(1024, "%s; HR = %04X:%04X", std::string(text).c_str(), code >> 16, code & 0xFFFF);
}

void TOleEventLog::result(std::string_view text, HRESULT hr) { event(resultLine(text, hr)); }

void TOleEventLog::write(const std::string& line) { file_.write(line.data(), line.size()); }
