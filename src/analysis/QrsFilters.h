#pragma once

#include <cstdint>

#include "analysis/QrsHistory.h"

namespace tamrin::analysis {

// What the filters make of one sample: the QRS band, its slope, and the integrated energy.
struct QrsFeatures {
  std::int32_t bandPassed;  // the signal in the QRS band, without its baseline
  std::int32_t slope;       // the band's derivative
  std::int64_t integrated;  // the squared slope summed over the last integration window
};

// The filter chain of Pan and Tompkins, scaled from their 200 to our 250 samples a second, in
// integers so that the running sums never drift over hours:
// - low-pass: three moving sums of 5 samples (cut-off about 13 Hz); 5 samples is 20 ms, one
//   period of 50 Hz, so mains hum and its 100 Hz harmonic fall on triple zeros;
// - high-pass: the signal less its 31-sample (124 ms) moving average (cut-off about 5 Hz),
//   which takes out baseline wander and the P and T waves' slow swing;
// - the five-point derivative, squared, and summed over 37 samples (148 ms, as wide as a wide
//   QRS complex).
class QrsFilters {
 public:
  // Each stage is linear-phase; these delays, in samples, lead back to the input's time.
  static constexpr int kBandPassDelay = 6 + 15;
  static constexpr int kSlopeDelay = kBandPassDelay + 2;
  static constexpr int kIntegrationWindow = 37;

  // As if `centred` had been the input for ever: no step at the start of a stream.
  void Prime(std::int32_t centred);
  QrsFeatures Take(std::int32_t centred);

 private:
  static constexpr int kSmoothing = 5;
  static constexpr int kAverage = 31;

  struct MovingSum {
    QrsHistory<std::int32_t, 8> inputs;
    std::int32_t sum = 0;
    std::int32_t Take(std::int32_t value);
    void Prime(std::int32_t value);
  };

  MovingSum smooth1_, smooth2_, smooth3_;
  QrsHistory<std::int32_t, 32> smoothed_;
  std::int32_t smoothedSum_ = 0;
  QrsHistory<std::int32_t, 8> band_;
  QrsHistory<std::int64_t, 64> energy_;
  std::int64_t integrated_ = 0;
};

}  // namespace tamrin::analysis
