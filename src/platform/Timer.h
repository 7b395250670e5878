#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/HandlerBoundary.h"

namespace tamrin::platform {

// A timer that runs from its creation to its destruction; its ticks arrive on the event
// thread once the event loop runs, on average exactly once per interval. Ticks keep to the
// schedule set at creation, so lateness never adds up; after a stall longer than an
// interval the missed ticks are dropped, not bunched.
class Timer final {
 public:
  Timer(HandlerBoundary& boundary, int intervalMs);

  void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
  int Interval() const { return static_cast<int>(interval_.count()); }
  bool Running() const { return timer_.isActive(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Tick();
  // Wakes the thread when the next tick is due.
  void Arm();

  HandlerBoundary& boundary_;
  const std::chrono::milliseconds interval_;
  Clock::time_point due_;
  QTimer timer_;
  std::function<void()> onTimer_;
};

}  // namespace tamrin::platform
