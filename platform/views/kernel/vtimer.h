// VTimer: a repeating timer that calls its client back. Suspended, it
// keeps running but drops its ticks; suspensions nest.
#pragma once

#include <memory>

#include "platform/views/kernel/vcallback.h"

class QTimer;

class VTimer {
 public:
  VTimer();
  explicit VTimer(VCallback client);
  ~VTimer();
  VTimer(const VTimer&) = delete;
  VTimer& operator=(const VTimer&) = delete;

  void setClient(VCallback client) { client_ = std::move(client); }
  // Starts (or restarts) with the period; stop ends it.
  void start(int milliseconds);
  void stop();
  int period() const { return period_; }
  // Ticks that come while suspended are lost, not made up.
  void suspend() { ++suspended_; }
  // A resume without a suspend changes nothing.
  void resume() {
    if (suspended_ > 0) --suspended_;
  }
  bool isSuspended() const { return suspended_ > 0; }
  // Started and not suspended.
  bool isRunning() const;
  // Ticks dropped since the start.
  int droppedTicks() const { return dropped_; }

 private:
  void tick();
  std::unique_ptr<QTimer> timer_;
  VCallback client_;
  int period_ = 0;
  int suspended_ = 0;
  int dropped_ = 0;
};
