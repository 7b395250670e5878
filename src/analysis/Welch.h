#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tamrin::analysis {

// A one-sided power spectral density; bin k is at k * sampleRateHz / windowSamples Hz.
struct Spectrum {
  double sampleRateHz = 0;
  std::size_t windowSamples = 0;
  std::vector<double> density;  // the samples' unit squared per Hz (ms^2/Hz for RR in ms)

  double BinWidthHz() const { return sampleRateHz / static_cast<double>(windowSamples); }
  double FrequencyHz(std::size_t bin) const {
    return static_cast<double>(bin) * sampleRateHz / static_cast<double>(windowSamples);
  }
};

// Welch's estimate, as scipy.signal.welch(samples, fs, window='hann', nperseg=N,
// noverlap=N // 2, detrend='constant', scaling='density') makes it: windows of N samples
// (all of them when fewer) every N - N / 2 samples, those after the last whole window left
// out; each window less its mean, times a periodic Hann window; the windows' densities
// averaged. Only the bins up to maxFrequencyHz are computed. Fewer than two samples give an
// empty spectrum.
Spectrum WelchDensity(std::span<const double> samples, double sampleRateHz,
                      std::size_t windowSamples, double maxFrequencyHz);

}  // namespace tamrin::analysis
