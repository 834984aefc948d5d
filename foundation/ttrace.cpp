// The trace log.
#include "foundation/ttrace.h"

#include <cstdlib>

#include "foundation/tinteger.h"
#include "platform/views/kernel/vstddialogs.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

// Appends time-stamped lines to a log file, filtered by detail level and numbered group. addGroup
// ties a name to a number, addTracedGroup picks among the defined names, and enter, note and leave
// all pass through writeLine, which drops an entry unless tracing is on, its level is within the
// limit and its group is traced. Groups must therefore be defined before they are picked. enable
// opens and closes the file, and settingsDialog changes the choices while tracing is off.
TTrace::TTrace(const std::string& baseName) : baseName_(baseName) {}

std::string TTrace::fileName() const { return userFilePath(baseName_ + ".log"); }

TTrace::TTrace() : TTrace("tracedef") {}

TTrace::~TTrace() {
  // Comes first because the end line needs the file still open.
  enable(false);
  file_.close();
  clearTraced();
  groups_.clear(true);
}

void TTrace::clearTraced() {
  tracedNames_.deleteAll();
  tracedNumbers_.deleteAll();
}

void TTrace::addGroup(std::int32_t number, const std::string& name) {
  // A group named again keeps its key object and takes the new number.
  VString key(name);
  if (VAssoc* pair = groups_.findPair(&key)) {
    delete pair->value;
    pair->value = new TLong(number);
    return;
  }
  groups_.atKeyPut(new VString(name), new TLong(number));
}

// A higher level lets more entries through; 120 is stored as 90 and -5 as 0.
void TTrace::setLevel(int level) { level_ = level < 0 ? 0 : level > 90 ? 90 : level; }

void TTrace::enable(bool on) {
  if (on == on_) return;
  if (on) {
    // Append to an existing log; make it when missing, never truncate.
    if (!file_.isOpen() && !file_.open(fileName(), VFile::ReadWrite)) {
      // When every attempt fails, on_ stays false, so a later enable(true) tries again.
      if (!file_.open(fileName(), VFile::CreateNew) && !file_.open(fileName(), VFile::ReadWrite)) return;
    }
    // Puts the start line after whatever earlier sessions wrote.
    file_.seek(file_.size());
    time_.setNow();
    std::string line =
        time_.format("%H:%M:%S")->str() + " Trace started on " + time_.format("%m/%d/%y")->str() + "\r\n";
    file_.write(line.data(), line.size());
    on_ = true;
  } else {
    time_.setNow();
    std::string line = time_.format("%H:%M:%S")->str() + " Trace ended on " + time_.format("%m/%d/%y")->str() + "\r\n";
    file_.write(line.data(), line.size());
    on_ = false;
    file_.close();
  }
}

int TTrace::addTracedGroup(const std::string& name) {
  VString key(name);
  auto* number = static_cast<TLong*>(groups_.getValueAtKey(&key));
  if (!number) return -1;
  // The number is copied, so giving the group a new number later leaves this entry as it was.
  // Picking a name twice stores it twice.
  tracedNumbers_.add(new TLong(number->value));
  tracedNames_.add(new VString(name));
  return 0;
}

// The names are fresh copies, so the caller can keep or change them without touching the log's own
// table.
std::unique_ptr<VOrdCollect> TTrace::groupNames() const {
  auto names = std::make_unique<VOrdCollect>();
  for (std::size_t i = 0; i < groups_.count(); ++i)
    names->add(new VString(*static_cast<VString*>(groups_.pairAt(i)->key)));
  return names;
}

std::unique_ptr<VOrdCollect> TTrace::tracedGroupNames() const {
  auto names = std::make_unique<VOrdCollect>();
  for (VObject* name : tracedNames_) names->add(new VString(*static_cast<VString*>(name)));
  return names;
}

bool TTrace::isTraced(std::int32_t group) const {
  if (traceAll_) return true;
  // A temporary key serves for the search, which matches by number and not by object.
  TLong key(group);
  return tracedNumbers_.find(&key) != nullptr;
}

void TTrace::writeLine(const char* marker, const VObject* object, const char* method, std::int32_t group, int level,
                       const char* text) {
  // Tested before any text is built, so a dropped entry costs little.
  if (!on_ || level > level_ || !isTraced(group)) return;
  time_.setNow();
  // A null object shows as "?". Method open in group 3 at level 10 with text x gives "12:00:00 ->
  // ?::open, 3 , 10 , 'x'".
  std::string line = time_.format("%H:%M:%S")->str() + marker + (object ? object->isA()->name() : std::string("?")) +
                     "::" + method + ", " + wsprintf(32, "%d ", static_cast<int>(group)) + ", " +
                     wsprintf(32, "%d ", level);
  if (text) line += std::string(", '") + text + "'";
  line += "\r\n";
  file_.write(line.data(), line.size());
}

// Null text is turned into an empty one, so the line still ends in a pair of quotes.
void TTrace::enter(const VObject* object, const char* method, std::int32_t group, int level, const char* text) {
  writeLine(" -> ", object, method, group, level, text ? text : "");
}

void TTrace::note(const VObject* object, const char* method, std::int32_t group, int level, const char* text) {
  writeLine("   +", object, method, group, level, text ? text : "");
}

// Passes null on, which leaves the quoted part out altogether.
void TTrace::leave(const VObject* object, const char* method, std::int32_t group, int level) {
  writeLine("  <-", object, method, group, level, nullptr);
}

void TTrace::leave(const VObject* object, const char* method, std::int32_t group, int level, const char* text) {
  writeLine("  <-", object, method, group, level, text ? text : "");
}

void TTrace::settingsDialog() {
  // Ends the running session first, so new settings take effect under a start line of their own.
  enable(false);
  std::string answer = wsprintf(16, "%d", level_);
  // Cancelling keeps the old level and goes on to the next question. An answer that is no number
  // reads as 0, which leaves tracing off.
  if (vInputBox("Trace Level", "Enter detail trace level, from 0 to 90", answer))
    setLevel(static_cast<int>(std::atol(answer.c_str())));
  if (level_ > 0) {
    // The default button mirrors the present choice. Cancel changes nothing about the groups, yet
    // tracing is still turned on below.
    int reply =
        MessageBox(nullptr, "Trace All groups?", "Trace", MB_YESNOCANCEL | (traceAll_ ? MB_DEFBUTTON1 : MB_DEFBUTTON2));
    if (reply == IDYES) traceAll_ = true;
    if (reply == IDNO) {
      traceAll_ = false;
      std::vector<std::string> all, traced;
      for (std::size_t i = 0; i < groups_.count(); ++i)
        all.push_back(static_cast<VString*>(groups_.pairAt(i)->key)->str());
      for (VObject* name : tracedNames_) traced.push_back(static_cast<VString*>(name)->str());
      if (vSelectLists("Select groups to trace", "All groups", all, "Traced groups", traced)) {
        // addTracedGroup only appends, so the old picks must go first or deselected groups would
        // stay traced. The names in traced are plain string copies and outlive the deleted
        // objects.
        clearTraced();
        for (const auto& name : traced) addTracedGroup(name);
      }
    }
    enable(true);
  }
}

V_REGISTER(TTrace, "TTrace", vCreate<TTrace>, &VObject::classRecord());

namespace {
// Construction only stores the base name; no file is touched until enable(true).
TTrace gTheTrace("c:\\kftrace");
}
TTrace* gTrace = &gTheTrace;
