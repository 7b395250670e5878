#include "analysis/FrequencyDomain.h"

#include <vector>

#include "analysis/Autoregressive.h"
#include "analysis/AutoregressiveBands.h"
#include "analysis/Detrend.h"
#include "analysis/Resampling.h"
#include "analysis/Welch.h"

namespace tamrin::analysis {

SpectrumAbsence WhyNoSpectrum(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  int kept = 0;
  double firstSeconds = 0, lastSeconds = 0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept) continue;
    if (kept++ == 0) firstSeconds = beats[i].timeSeconds;
    lastSeconds = beats[i].timeSeconds;
  }
  const double spanSeconds = lastSeconds - firstSeconds;
  if (kept < kFewestSpectrumBeats) return SpectrumAbsence::kTooFewBeats;
  if (spanSeconds < kShortestSpectrumSeconds) return SpectrumAbsence::kTooShort;
  if (spanSeconds > kept * kLongestRrMs / 1000) return SpectrumAbsence::kGapsTooLong;
  return SpectrumAbsence::kNone;
}

SpectralMeasures ComputeFrequencyDomain(std::span<const Beat> beats,
                                        std::span<const BeatVerdict> verdicts) {
  if (WhyNoSpectrum(beats, verdicts) != SpectrumAbsence::kNone) return {};
  const EvenSeries series = ResampleKeptRr(beats, verdicts, kResamplingRateHz);
  const std::vector<double> samples = WithoutLinearTrend(series.rrMs);
  const Spectrum welch =
      WelchDensity(samples, kResamplingRateHz, kWelchWindowSamples, kTotalBand.highHz);
  // Burg's bands from the model itself, not from a grid: its lines can be narrower than any.
  const AutoregressiveModel model = BurgModel(samples, kAutoregressiveOrder);
  return {ComputeBandPowers(welch), ComputeBandPowers(model, kResamplingRateHz)};
}

}  // namespace tamrin::analysis
