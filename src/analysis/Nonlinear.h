#pragma once

#include <optional>
#include <span>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// The nonlinear measures of the kept intervals; each is absent when there are too few.
// - sd1Ms, sd2Ms, sd2ToSd1: the Poincaré plot's axes, from the successive differences ΔRR of
//   the intervals that are neighbours in the series and both kept, and SDNN of all kept
//   ones: SD1^2 = var(ΔRR) / 2 and SD2^2 = 2 SDNN^2 - var(ΔRR) / 2, each variance the sample
//   one (N - 1). Two such pairs or more; SD2 absent should the second be negative (a series
//   of few pairs among many left-out intervals), the ratio absent then or when SD1 is 0.
// - sampleEntropy: SampleEntropy.h over the kept intervals in their order, the left-out ones
//   dropped; four kept intervals or more.
// - dfaAlpha1, dfaAlpha2: Dfa.h over the same series, α1 over boxes of 4 … 16 beats (32
//   kept intervals or more), α2 over 16 … 64 beats (128 or more).
struct Nonlinear {
  std::optional<double> sd1Ms;
  std::optional<double> sd2Ms;
  std::optional<double> sd2ToSd1;
  std::optional<double> sampleEntropy;
  std::optional<double> dfaAlpha1;
  std::optional<double> dfaAlpha2;
};

// verdicts holds one per beat.
Nonlinear ComputeNonlinear(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
