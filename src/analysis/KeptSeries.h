#pragma once

#include <span>
#include <vector>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// The kept intervals in their order, the left-out ones dropped; verdicts holds one per beat.
std::vector<double> KeptIntervalsMs(std::span<const Beat> beats,
                                    std::span<const BeatVerdict> verdicts);

// The successive differences RR[i] - RR[i-1] of the intervals that are neighbours in the
// series and both kept: a difference across a left-out interval is no beat-to-beat change.
std::vector<double> SuccessiveDifferencesMs(std::span<const Beat> beats,
                                            std::span<const BeatVerdict> verdicts);

// Not empty.
double Mean(std::span<const double> values);

// The sample variance and standard deviation (N - 1), two passes so that a long series of
// large values loses no precision; two values or more.
double SampleVariance(std::span<const double> values);
double SampleStandardDeviation(std::span<const double> values);

}  // namespace tamrin::analysis
