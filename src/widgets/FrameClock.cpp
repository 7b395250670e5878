#include "widgets/FrameClock.h"

#include <algorithm>

namespace tamrin::widgets {

FrameClock::FrameClock(int periodMs) : periodMs_(periodMs) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void FrameClock::Request() {
  requested_ = true;
  if (timer_.isActive()) return;
  const qint64 elapsed = sinceLast_.isValid() ? sinceLast_.elapsed() : periodMs_;
  timer_.start(static_cast<int>(std::max<qint64>(0, periodMs_ - elapsed)));
}

void FrameClock::Tick() {
  if (requested_) Run(false);
  // A stream asks again in every frame: the timer then ticks on at the period instead of
  // being set anew each time. The first frame that asks for none stops it.
  if (!requested_) {
    timer_.stop();
  } else if (timer_.interval() != periodMs_) {
    timer_.start(periodMs_);
  }
}

void FrameClock::Flush() {
  Run(true);
  // The next frame a whole period after this one.
  if (timer_.isActive()) timer_.start(periodMs_);
}

void FrameClock::Run(bool flushing) {
  requested_ = false;
  sinceLast_.start();
  ++frames_;
  flushing_ = flushing;
  if (onFrame_) onFrame_();
  flushing_ = false;
}

}  // namespace tamrin::widgets
