#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// How a series is windowed and modelled, as the report's page says it.
inline constexpr std::string_view kWindowingText =
    "The kept intervals are resampled at 4 Hz through a cubic spline and their linear trend "
    "removed. Welch's method averages Hann windows of 150 s overlapping by half, the last "
    "one placed at the series' end so that every sample counts (a series shorter than "
    "150 s is one window); Burg's autoregressive spectrum of order 16 is fitted to the same "
    "samples, its band powers integrated from the model between its poles.";

// The band measures of the kept intervals' two spectra; both absent or both present.
struct SpectralMeasures {
  std::optional<BandPowers> welch;
  std::optional<BandPowers> autoregressive;
};

// Why a stretch has no spectrum, by the rules below; kNone: it has one.
enum class SpectrumAbsence : std::uint8_t {
  kNone,
  kTooFewBeats,  // fewer kept beats than kFewestSpectrumBeats
  kTooShort,     // their times span less than kShortestSpectrumSeconds
  kGapsTooLong,  // they span more than their count times kLongestRrMs
};
SpectrumAbsence WhyNoSpectrum(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts);

// The kept intervals resampled at kResamplingRateHz (ResampleKeptRr), less their
// least-squares line (WithoutLinearTrend), then Welch's density over windows of
// kWelchWindowSamples (WelchDensity; one window of all samples when shorter) and Burg's of
// order kAutoregressiveOrder (BurgModel, its bands by ComputeBandPowers in
// AutoregressiveBands.h). Absent when the kept beats are fewer than kFewestSpectrumBeats,
// or their times span less than kShortestSpectrumSeconds or more than their count times
// kLongestRrMs. verdicts holds one per beat.
SpectralMeasures ComputeFrequencyDomain(std::span<const Beat> beats,
                                        std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
