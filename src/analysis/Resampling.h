#pragma once

#include <span>
#include <vector>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// Samples taken evenly: sample k at startSeconds + k / rateHz.
struct EvenSeries {
  double startSeconds = 0;
  double rateHz = 0;
  std::vector<double> rrMs;
};

// The kept intervals as a function of their beats' times, through a cubic spline (see
// CubicSpline), sampled at rateHz from the first kept beat for as long as the samples are
// not after the last. verdicts holds one per beat; kept beats' times increase.
EvenSeries ResampleKeptRr(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts,
                          double rateHz);

}  // namespace tamrin::analysis
