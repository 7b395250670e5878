#include "Resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tamrin::chip {

namespace {

// 16 zero crossings either side under a Blackman window: about 74 dB of stopband.
constexpr int kZeroCrossings = 16;
constexpr int kStepsPerCrossing = 512;
constexpr double kCutoffShare = 0.45;

// The kernel tabulated from 0 to kZeroCrossings, in zero crossings: evaluated by linear
// interpolation, it costs no trigonometry per tap.
const std::array<double, kZeroCrossings * kStepsPerCrossing + 2>& KernelTable() {
  static const auto table = [] {
    std::array<double, kZeroCrossings * kStepsPerCrossing + 2> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double x = static_cast<double>(i) / kStepsPerCrossing;
      if (x >= kZeroCrossings) break;
      const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double w = std::numbers::pi * x / kZeroCrossings;  // 0 at the centre, pi at the edge
      values[i] = sinc * (0.42 + 0.5 * std::cos(w) + 0.08 * std::cos(2 * w));
    }
    return values;
  }();
  return table;
}

double Kernel(double crossings) {
  const double at = std::abs(crossings) * kStepsPerCrossing;
  const auto below = static_cast<std::size_t>(at);
  const auto& table = KernelTable();
  if (below + 1 >= table.size()) return 0;
  const double fraction = at - static_cast<double>(below);
  return table[below] + fraction * (table[below + 1] - table[below]);
}

}  // namespace

std::vector<double> Resample(std::span<const double> samples, double fromRate, double toRate) {
  if (samples.empty()) return {};
  const double cutoff = kCutoffShare * std::min(fromRate, toRate);
  // Input samples per zero crossing of the kernel, and the kernel's reach in input samples.
  const double crossingsPerSample = 2 * cutoff / fromRate;
  const double reach = kZeroCrossings / crossingsPerSample;
  const auto last = static_cast<double>(samples.size() - 1);
  const auto count = static_cast<std::size_t>(std::floor(last * toRate / fromRate)) + 1;
  std::vector<double> resampled;
  resampled.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double centre = static_cast<double>(k) * fromRate / toRate;
    const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(centre - reach)));
    const auto end = static_cast<std::size_t>(std::min(last, std::floor(centre + reach))) + 1;
    double sum = 0;
    double weights = 0;
    for (std::size_t n = first; n < end; ++n) {
      const double weight = Kernel((static_cast<double>(n) - centre) * crossingsPerSample);
      sum += weight * samples[n];
      weights += weight;
    }
    resampled.push_back(sum / weights);
  }
  return resampled;
}

}  // namespace tamrin::chip
