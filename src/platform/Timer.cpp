#include "platform/Timer.h"

namespace tamrin::platform {

Timer::Timer(HandlerBoundary& boundary, int intervalMs) : boundary_(boundary) {
  // The test signal's rate depends on the tick, so no coarse rounding of the interval.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (onTimer_) boundary_.Run(onTimer_);
  });
  timer_.start();
}

}  // namespace tamrin::platform
