#pragma once

#include <QTimer>
#include <functional>

#include "platform/HandlerBoundary.h"

namespace tamrin::platform {

// A timer that runs from its creation to its destruction; its ticks arrive on the event
// thread once the event loop runs.
class Timer final {
 public:
  Timer(HandlerBoundary& boundary, int intervalMs);

  void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
  int Interval() const { return timer_.interval(); }
  bool Running() const { return timer_.isActive(); }

 private:
  QTimer timer_;
  HandlerBoundary& boundary_;
  std::function<void()> onTimer_;
};

}  // namespace tamrin::platform
