#include "widgets/Timer.h"

#include <algorithm>

namespace tamrin::widgets {

Timer::Timer(HandlerBoundary& boundary, int intervalMs)
    : boundary_(boundary), interval_(intervalMs), origin_(Clock::now()), due_(origin_ + interval_) {
  // The test signal's rate depends on the tick, so no coarse rounding of the interval.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == timer_.isActive()) return;
  if (!enabled) {
    timer_.stop();
    return;
  }
  due_ = NextGridPoint(Clock::now());
  Arm();
}

Timer::Clock::time_point Timer::NextGridPoint(Clock::time_point now) const {
  const auto passed = (now - origin_) / interval_;
  return origin_ + (passed + 1) * interval_;
}

void Timer::Tick() {
  const Clock::time_point now = Clock::now();
  // A system timer may wake a little before its time (Windows' do, by a fraction of a
  // millisecond): the tick waits for the rest rather than come early.
  if (now < due_) {
    Arm();
    return;
  }
  due_ += interval_;
  // After a stall the missed ticks are dropped: the next is the grid's first point at least
  // half an interval on, so that no two ticks bunch.
  if (due_ <= now) due_ = NextGridPoint(now + interval_ / 2);
  Arm();
  if (onTimer_) boundary_.Run(onTimer_);
}

void Timer::Arm() {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now());
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace tamrin::widgets
