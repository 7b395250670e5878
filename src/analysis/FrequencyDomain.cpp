#include "analysis/FrequencyDomain.h"

#include "analysis/Detrend.h"
#include "analysis/Resampling.h"
#include "analysis/Welch.h"

namespace tamrin::analysis {

namespace {

bool SpectrumPossible(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  int kept = 0;
  double firstSeconds = 0, lastSeconds = 0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept) continue;
    if (kept++ == 0) firstSeconds = beats[i].timeSeconds;
    lastSeconds = beats[i].timeSeconds;
  }
  const double spanSeconds = lastSeconds - firstSeconds;
  return kept >= kFewestSpectrumBeats && spanSeconds >= kShortestSpectrumSeconds &&
         spanSeconds <= kept * kLongestRrMs / 1000;
}

}  // namespace

std::optional<BandPowers> ComputeFrequencyDomain(std::span<const Beat> beats,
                                                 std::span<const BeatVerdict> verdicts) {
  if (!SpectrumPossible(beats, verdicts)) return std::nullopt;
  const EvenSeries series = ResampleKeptRr(beats, verdicts, kResamplingRateHz);
  const Spectrum spectrum = WelchDensity(WithoutLinearTrend(series.rrMs), kResamplingRateHz,
                                         kWelchWindowSamples, kTotalBand.highHz);
  return ComputeBandPowers(spectrum);
}

}  // namespace tamrin::analysis
