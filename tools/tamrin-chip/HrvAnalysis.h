#pragma once

#include <deque>
#include <optional>

namespace tamrin::chip {

struct HrvFigures {
  double heartRate;     // beats per minute, from the mean interval
  double sdnn;          // ms, standard deviation of the intervals
  double totalPower;    // ms^2, 0.0033 to 0.4 Hz
  double veryLowPower;  // ms^2, 0.0033 to 0.04 Hz
  double lowPower;      // ms^2, 0.04 to 0.15 Hz
  double highPower;     // ms^2, 0.15 to 0.4 Hz
};

// Heart-rate variability over a sliding window of beat intervals: mean rate, SDNN, and the
// spectral powers of the interval series resampled evenly at 4 Hz.
class HrvAnalysis {
 public:
  void SetWindowSeconds(double seconds) { windowSeconds_ = seconds; }
  void Restart() { intervals_.clear(); }
  void AddInterval(double seconds);
  std::optional<HrvFigures> Figures() const;

 private:
  double windowSeconds_ = 64;
  std::deque<double> intervals_;
};

}  // namespace tamrin::chip
