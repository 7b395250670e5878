#pragma once

#include <optional>
#include <span>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// The time-domain measures over the kept intervals; each is absent when there are too few.
// - meanRrMs, meanHrBpm: one kept interval or more; the rate is the mean of the beats'
//   instantaneous rates 60000 / RR, as the console shows them beat by beat.
// - minHrBpm, maxHrBpm: one kept interval or more; the lowest and highest of those same
//   instantaneous rates (60000 over the longest and the shortest kept interval).
// - sdnnMs: the sample standard deviation (N - 1), two kept intervals or more.
// - rmssdMs, pnn50Percent, nn50: over the successive differences between intervals that are
//   neighbours in the series and both kept, one such pair or more; NN50 counts the
//   differences of more than 50 ms, pNN50 gives them as a percentage of the pairs.
// - triangularIndex, tinnMs: the histogram's shape (RrHistogram.h), one kept interval or
//   more; they mean little under some 20 minutes of beats, as the Task Force warns.
struct TimeDomain {
  int beats = 0;  // the kept intervals
  std::optional<double> meanRrMs;
  std::optional<double> sdnnMs;
  std::optional<double> rmssdMs;
  std::optional<double> pnn50Percent;
  std::optional<double> meanHrBpm;
  std::optional<double> minHrBpm;
  std::optional<double> maxHrBpm;
  std::optional<int> nn50;
  std::optional<double> triangularIndex;
  std::optional<double> tinnMs;
};

// verdicts holds one per beat.
TimeDomain ComputeTimeDomain(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
