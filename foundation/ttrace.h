// TTrace: the diagnostic log with numbered groups and a detail level from
// 0 to 90; on, it records when tracing started and ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ttime.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstream.h"
#include "platform/views/core/vstring.h"

class TTrace : public VObject {
  V_CLASS(TTrace);

  // The log is the base name + ".log"; a drive-letter base lands in the
  // user's state directory.
  explicit TTrace(const std::string& baseName);
  TTrace();
  ~TTrace() override;
  TTrace(const TTrace&) = delete;
  TTrace& operator=(const TTrace&) = delete;

  void addGroup(std::int32_t number, const std::string& name);
  void setLevel(int level);
  int level() const { return level_; }
  void setTraceAll(bool all) { traceAll_ = all; }
  bool traceAll() const { return traceAll_; }
  // Turns tracing on (start line) or off (end line); nothing when already so.
  void enable(bool on);
  bool isOn() const { return on_; }
  // 0 when the name is a defined group (then traced), else -1.
  int addTracedGroup(const std::string& name);
  std::unique_ptr<VOrdCollect> groupNames() const;
  std::unique_ptr<VOrdCollect> tracedGroupNames() const;
  bool isTraced(std::int32_t group) const;

  void enter(const VObject* object, const char* method, std::int32_t group, int level, const char* text);
  void note(const VObject* object, const char* method, std::int32_t group, int level, const char* text);
  void leave(const VObject* object, const char* method, std::int32_t group, int level);
  void leave(const VObject* object, const char* method, std::int32_t group, int level, const char* text);

  // Asks for the level, whether to trace all groups and which groups.
  void settingsDialog();

  // The log file's path.
  std::string fileName() const;

 private:
  void writeLine(const char* marker, const VObject* object, const char* method, std::int32_t group, int level,
                 const char* text);
  void clearTraced();

  bool traceAll_ = false;
  VOrdCollect tracedNames_;    // owned VString
  VOrdCollect tracedNumbers_;  // owned TLong
  VDictionary groups_;         // owned VString → TLong
  int level_ = 50;
  TTime time_;
  VFile file_;
  std::string baseName_;
  bool on_ = false;
};

// The program's trace log.
extern TTrace* gTrace;
