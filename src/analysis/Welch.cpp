#include "analysis/Welch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/Dft.h"

namespace tamrin::analysis {

namespace {

// Periodic, as scipy.signal.get_window('hann', N): the symmetric window of N + 1 points
// without its last, which is what spectral analysis wants.
std::vector<double> HannWindow(std::size_t length) {
  std::vector<double> window(length);
  for (std::size_t i = 0; i < length; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(length));
  return window;
}

std::size_t BinsUpTo(const Spectrum& spectrum, double maxFrequencyHz) {
  std::size_t bins = 0;
  while (bins <= spectrum.windowSamples / 2 && spectrum.FrequencyHz(bins) <= maxFrequencyHz)
    ++bins;
  return bins;
}

// One window's samples less their mean, times the taper.
std::vector<double> Tapered(std::span<const double> samples, const std::vector<double>& taper) {
  double sum = 0;
  for (const double sample : samples)
    sum += sample;
  const double mean = sum / static_cast<double>(samples.size());
  std::vector<double> tapered(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    tapered[i] = (samples[i] - mean) * taper[i];
  return tapered;
}

// The one-sided density's factor for a bin: its negative-frequency twin's power added,
// except at 0 Hz and, for an even window, at the Nyquist frequency, which have none.
double OneSidedFactor(std::size_t bin, std::size_t windowSamples) {
  if (bin == 0) return 1;
  if (windowSamples % 2 == 0 && bin == windowSamples / 2) return 1;
  return 2;
}

// Where each window starts: every step while a whole window fits, then one ending at the
// series' end if samples are left after the last.
std::vector<std::size_t> WindowStarts(std::size_t samples, std::size_t length, std::size_t step) {
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start + length <= samples; start += step)
    starts.push_back(start);
  if (starts.back() + length < samples) starts.push_back(samples - length);
  return starts;
}

}  // namespace

Spectrum WelchDensity(std::span<const double> samples, double sampleRateHz,
                      std::size_t windowSamples, double maxFrequencyHz) {
  Spectrum spectrum{sampleRateHz, std::min(windowSamples, samples.size()), {}};
  const std::size_t length = spectrum.windowSamples;
  if (length < 2) return spectrum;
  const std::vector<double> taper = HannWindow(length);
  double taperEnergy = 0;
  for (const double weight : taper)
    taperEnergy += weight * weight;
  const PartialDft transform(length, BinsUpTo(spectrum, maxFrequencyHz));
  spectrum.density.assign(transform.Bins(), 0.0);
  const std::vector<std::size_t> starts = WindowStarts(samples.size(), length, length - length / 2);
  for (const std::size_t start : starts) {
    const auto bins = transform(Tapered(samples.subspan(start, length), taper));
    for (std::size_t k = 0; k < bins.size(); ++k)
      spectrum.density[k] += std::norm(bins[k]);
  }
  const double scale = 1 / (sampleRateHz * taperEnergy * static_cast<double>(starts.size()));
  for (std::size_t k = 0; k < spectrum.density.size(); ++k)
    spectrum.density[k] *= scale * OneSidedFactor(k, length);
  return spectrum;
}

}  // namespace tamrin::analysis
