// CBkTask: a background job that does its work in one step, started by a
// message it posts to itself, handing control back to the message loop at
// each progress report; CBkOneShot runs one action once;
// CBkIndexApp adds the words of new comments of one topic to its word index;
// CBkSetConfTemp recomputes the new-items state of a list of topics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/views/core/vobject.h"
#include "foundation/thandle.h"
#include "platform/views/kernel/vnotifier.h"

class CTopView;
class Conference;

class CBkTask : public VObject, public VMessageTarget {
  V_CLASS(CBkTask);

  // What the client hears of the job's progress: the job and its percent
  // (a member of the client's bound with std::bind_front); may be empty.
  using Progress = std::function<void(CBkTask* job, std::int32_t percent)>;

  enum Flag : std::uint16_t { kYielding = 1, kDone = 2, kPosted = 4 };
  // The mode in which a report yields once, however busy the user is.
  enum : int { kYieldOnce = 2 };
  static constexpr unsigned kStartMessage = 0x0400;

  // The owner is the frame whose idle test the yielding reports ask.
  CBkTask(CTopView* owner, Progress progress, bool yielding, int mode);
  ~CBkTask() override;

  // Posts the start message once in the job's life.
  void post();
  // Tells the client the percent; a yielding job then lets the message
  // loop run: once in mode 2, else until the user is idle.
  virtual void reportProgress();
  // The job's work.
  virtual void step() {}
  // 1 when the job stopped, 0 when it cannot stop.
  virtual int stop() { return 0; }

  int percent() const { return percent_; }
  // Values of 100 and above are kept as 99: the client hears 100 once,
  // after the step.
  void setPercent(long value);
  std::int32_t reportPercent(std::int32_t value);
  void setMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }
  std::uint16_t flags() const { return flags_; }

  // The start message: the step, the final report, then the job deletes
  // itself.
  void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

 protected:
  CBkTask();
  CTopView* owner_ = nullptr;
  std::uint16_t flags_ = 0;
  int mode_ = 0;
  Progress progress_;
  int percent_ = 50;
};

class CBkIndexApp : public CBkTask {
  V_CLASS(CBkIndexApp);

  // Keeps its own copy of the topic.
  CBkIndexApp(Conference& topic, std::int32_t comment, CTopView* owner, Progress progress, bool yielding, int mode);
  ~CBkIndexApp() override;

  // Takes one more comment of its topic while it has not been posted: the
  // comments of one job are indexed several to a commit. False when the
  // topic is another or the job is under way.
  bool join(const Conference& topic, std::int32_t comment);
  void step() override;
  const std::vector<std::int32_t>& comments() const { return comments_; }

 private:
  std::unique_ptr<Conference> topic_;
  std::vector<std::int32_t> comments_;
};

class CBkOneShot : public CBkTask {
  V_CLASS(CBkOneShot);

  using Action = std::function<void()>;

  CBkOneShot(Action action, CTopView* owner, Progress progress, bool yielding, int mode);
  ~CBkOneShot() override;

  // Reports first, then calls the action unless the job was stopped.
  void step() override;
  int stop() override;

 private:
  Action action_;
};

class CBkSetConfTemp : public CBkTask {
  V_CLASS(CBkSetConfTemp);

  // The topics are remembered by handle: a poll inside one of the job's
  // reports may take a topic away, and the job finds it again or skips it.
  CBkSetConfTemp(const std::vector<Conference*>& topics, CTopView* owner, Progress progress, bool yielding, int mode);
  ~CBkSetConfTemp() override;

  void step() override;
  int stop() override;

 private:
  std::vector<CHandle> topics_;
};
