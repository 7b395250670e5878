#include "platform/FrameClock.h"

#include <algorithm>

namespace tamrin::platform {

FrameClock::FrameClock(int periodMs) : periodMs_(periodMs) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
}

void FrameClock::Request() {
  if (timer_.isActive()) return;
  const qint64 elapsed = sinceLast_.isValid() ? sinceLast_.elapsed() : periodMs_;
  timer_.start(static_cast<int>(std::max<qint64>(0, periodMs_ - elapsed)));
}

void FrameClock::Flush() {
  timer_.stop();
  sinceLast_.start();
  ++frames_;
  if (onFrame_) onFrame_();
}

}  // namespace tamrin::platform
