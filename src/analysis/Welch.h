#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tamrin::analysis {

// A one-sided power spectral density; bin k is at k * sampleRateHz / windowSamples Hz (for
// Welch's, windowSamples is the windows' length; for an autoregressive density, the grid's).
struct Spectrum {
  double sampleRateHz = 0;
  std::size_t windowSamples = 0;
  std::vector<double> density;  // the samples' unit squared per Hz (ms^2/Hz for RR in ms)

  double BinWidthHz() const { return sampleRateHz / static_cast<double>(windowSamples); }
  double FrequencyHz(std::size_t bin) const {
    return static_cast<double>(bin) * sampleRateHz / static_cast<double>(windowSamples);
  }
};

// Welch's estimate over every sample: windows of N samples (one of all of them when fewer)
// every N - N / 2 samples, and when the samples after the last of these do not fill a whole
// step, one more window at the series' end, so that a series' last minute counts as much as
// its first; each window less its mean, times a periodic Hann window; the windows'
// densities averaged (each as scipy.signal.periodogram(window='hann', detrend='constant',
// scaling='density') gives it). Only the bins up to maxFrequencyHz are computed. Fewer than
// two samples give an empty spectrum.
Spectrum WelchDensity(std::span<const double> samples, double sampleRateHz,
                      std::size_t windowSamples, double maxFrequencyHz);

}  // namespace tamrin::analysis
