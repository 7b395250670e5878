#pragma once

#include <optional>
#include <span>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// The time-domain measures over the kept intervals; each is absent when there are too few.
// - meanRrMs, meanHrBpm: one kept interval or more; the rate is the mean of the beats'
//   instantaneous rates 60000 / RR, as the console shows them beat by beat.
// - sdnnMs: the sample standard deviation (N - 1), two kept intervals or more.
// - rmssdMs, pnn50Percent: over the successive differences between intervals that are
//   neighbours in the series and both kept, one such pair or more; pNN50 counts the
//   differences of more than 50 ms, as a percentage of the pairs.
struct TimeDomain {
  int beats = 0;  // the kept intervals
  std::optional<double> meanRrMs;
  std::optional<double> sdnnMs;
  std::optional<double> rmssdMs;
  std::optional<double> pnn50Percent;
  std::optional<double> meanHrBpm;
};

// verdicts holds one per beat.
TimeDomain ComputeTimeDomain(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
