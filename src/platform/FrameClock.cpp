#include "platform/FrameClock.h"

#include <algorithm>

namespace tamrin::platform {

FrameClock::FrameClock(int periodMs) : periodMs_(periodMs) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Run(false); });
}

void FrameClock::Request() {
  if (timer_.isActive()) return;
  const qint64 elapsed = sinceLast_.isValid() ? sinceLast_.elapsed() : periodMs_;
  timer_.start(static_cast<int>(std::max<qint64>(0, periodMs_ - elapsed)));
}

void FrameClock::Flush() {
  Run(true);
}

void FrameClock::Run(bool flushing) {
  timer_.stop();
  sinceLast_.start();
  ++frames_;
  flushing_ = flushing;
  if (onFrame_) onFrame_();
  flushing_ = false;
}

}  // namespace tamrin::platform
