#include "NoiseSeries.h"

#include <random>

#include "Series.h"

namespace tamrin::analysis::test {

namespace {

constexpr double kMeanRrMs = 800;

std::vector<double> Gaussian(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> values(count);
  for (double& value : values)
    value = noise(random);
  return values;
}

}  // namespace

std::vector<Beat> WhiteNoiseBeats(std::size_t count, std::uint32_t seed) {
  std::vector<double> intervals = Gaussian(count, seed);
  for (double& rrMs : intervals)
    rrMs = kMeanRrMs + 40 * rrMs;
  return BeatsFromIntervals(intervals);
}

std::vector<Beat> PinkNoiseBeats(std::size_t count, std::uint32_t seed) {
  constexpr double kHalfOrder = 0.5;
  const std::vector<double> white = Gaussian(count, seed);
  // The filter's weights h(k) = h(k - 1) (k - 1 + d) / k from h(0) = 1.
  std::vector<double> weights(count, 1.0);
  for (std::size_t k = 1; k < count; ++k)
    weights[k] =
        weights[k - 1] * (static_cast<double>(k) - 1 + kHalfOrder) / static_cast<double>(k);
  std::vector<double> intervals(count);
  for (std::size_t t = 0; t < count; ++t) {
    double sum = 0;
    for (std::size_t k = 0; k <= t; ++k)
      sum += weights[k] * white[t - k];
    intervals[t] = kMeanRrMs + 20 * sum;
  }
  return BeatsFromIntervals(intervals);
}

}  // namespace tamrin::analysis::test
