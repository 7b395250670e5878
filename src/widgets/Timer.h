#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

// A timer on a grid of ticks laid at its creation; while it is enabled its ticks arrive on
// the event thread once the event loop runs, on average exactly once per interval. Ticks
// keep to the grid, so lateness never adds up; after a stall longer than an interval the
// missed ticks are dropped, not bunched. A disabled timer never wakes the thread, and once
// enabled again it ticks at the grid's next point.
class Timer final {
 public:
  Timer(HandlerBoundary& boundary, int intervalMs);

  void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
  void SetEnabled(bool enabled);
  int Interval() const { return static_cast<int>(interval_.count()); }
  bool Running() const { return timer_.isActive(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Tick();
  // Wakes the thread when the next tick is due.
  void Arm();
  // The grid's first point after now.
  Clock::time_point NextGridPoint(Clock::time_point now) const;

  HandlerBoundary& boundary_;
  const std::chrono::milliseconds interval_;
  const Clock::time_point origin_;
  Clock::time_point due_;
  QTimer timer_;
  std::function<void()> onTimer_;
};

}  // namespace tamrin::widgets
