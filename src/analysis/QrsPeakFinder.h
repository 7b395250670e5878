#pragma once

#include <cstdint>
#include <optional>

namespace tamrin::analysis {

// A local maximum of the integrated signal, and the sample at which it stood.
struct QrsPeak {
  std::int64_t height;
  std::uint64_t index;
};

// Finds the peaks of the integrated signal as they pass: a rise, then a maximum that no
// later sample beats for a short hold, or that the signal has already halved from. After a
// peak it waits for the signal to halve, or for the refractory period, or for it to pass that
// peak, before a new rise counts, so that one QRS complex gives one peak.
class QrsPeakFinder {
 public:
  // 48 ms: the plateau of a QRS's energy is ragged; a shorter hold would split it, a longer
  // one delays every beat.
  static constexpr std::uint64_t kHold = 12;
  // 200 ms, the heart's refractory period: no second beat can follow sooner.
  static constexpr std::uint64_t kRefractory = 50;

  std::optional<QrsPeak> Take(std::int64_t value, std::uint64_t index);
  void Restart() { *this = {}; }

 private:
  enum class Phase : std::uint8_t { Falling, Rising, Waiting };

  Phase phase_ = Phase::Falling;
  std::int64_t valley_ = 0;
  QrsPeak peak_{0, 0};
};

}  // namespace tamrin::analysis
