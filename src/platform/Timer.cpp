#include "platform/Timer.h"

#include <algorithm>

namespace tamrin::platform {

Timer::Timer(HandlerBoundary& boundary, int intervalMs)
    : boundary_(boundary), interval_(intervalMs), due_(Clock::now() + interval_) {
  // The test signal's rate depends on the tick, so no coarse rounding of the interval.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  Arm();
}

void Timer::Tick() {
  const Clock::time_point now = Clock::now();
  due_ += interval_;
  if (due_ <= now) due_ = now + interval_;
  Arm();
  if (onTimer_) boundary_.Run(onTimer_);
}

void Timer::Arm() {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now());
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace tamrin::platform
