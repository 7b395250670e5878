#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace tamrin::widgets {

// The window's one display rhythm. A frame runs when something asks for one (bytes waiting
// at the port, an operator's action), at most once per period and never while nothing
// does: a line that keeps streaming gets one frame per period, a quiet one none.
class FrameClock final {
 public:
  explicit FrameClock(int periodMs);

  void SetOnFrame(std::function<void()> frame) { onFrame_ = std::move(frame); }
  // A frame at the end of the current period, or now when a period has passed already.
  void Request();
  // A frame now, whatever the period, in which every view shows what it has.
  void Flush();
  // True during a frame that Flush asked for.
  bool Flushing() const { return flushing_; }
  int Period() const { return periodMs_; }
  // Its timer runs: a frame is due, or a stream asked for one in the last frame.
  bool Ticking() const { return timer_.isActive(); }
  std::uint64_t Frames() const { return frames_; }

 private:
  const int periodMs_;
  QTimer timer_;
  QElapsedTimer sinceLast_;
  std::function<void()> onFrame_;
  std::uint64_t frames_ = 0;
  bool flushing_ = false;
  bool requested_ = false;

  void Tick();
  void Run(bool flushing);
};

}  // namespace tamrin::widgets
