#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "analysis/BandPower.h"
#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// 4 Hz: ten samples in the shortest HF cycle (0.4 Hz). Welch's windows of 150 s
// (600 samples) resolve 1/150 Hz, five bins in VLF, and overlap by half.
inline constexpr double kResamplingRateHz = 4;
inline constexpr std::size_t kWelchWindowSamples = 600;
// Two minutes of kept beats, the Task Force's shortest for LF, and four of them, so that
// the spline is a cubic. And no more time than they fill at the slowest rate kept (one per
// kLongestRrMs): the spline would only guess across longer gaps, and a leap of the time
// base would ask for samples without end.
inline constexpr double kShortestSpectrumSeconds = 120;
inline constexpr int kFewestSpectrumBeats = 4;

// The band powers of the kept intervals: resampled at kResamplingRateHz (ResampleKeptRr),
// less their least-squares line (WithoutLinearTrend), Welch's density over windows of
// kWelchWindowSamples (WelchDensity; one window of all samples when shorter). Absent when
// the kept beats are fewer than kFewestSpectrumBeats, or their times span less than
// kShortestSpectrumSeconds or more than their count times kLongestRrMs. verdicts holds one
// per beat.
std::optional<BandPowers> ComputeFrequencyDomain(std::span<const Beat> beats,
                                                 std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
