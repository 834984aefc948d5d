// Timers over QTimer.
#include "platform/views/kernel/vtimer.h"

#include <QTimer>

VTimer::VTimer() : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
}

VTimer::VTimer(VCallback client) : VTimer() { client_ = std::move(client); }

VTimer::~VTimer() = default;

void VTimer::start(int milliseconds) {
  period_ = milliseconds;
  dropped_ = 0;
  timer_->start(milliseconds);
}

void VTimer::stop() { timer_->stop(); }

bool VTimer::isRunning() const { return timer_->isActive() && suspended_ == 0; }

void VTimer::tick() {
  if (suspended_ > 0) {
    ++dropped_;
    return;
  }
  // A copy: the client may rebind or stop the timer.
  VCallback client = client_;
  client();
}
