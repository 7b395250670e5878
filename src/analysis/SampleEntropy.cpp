#include "analysis/SampleEntropy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "analysis/KeptSeries.h"

namespace tamrin::analysis {

namespace {

constexpr std::size_t kTemplateLength = 2;  // m
constexpr double kToleranceOfDeviation = 0.2;

struct MatchCounts {
  std::int64_t shorter = 0;  // B, templates of m values
  std::int64_t longer = 0;   // A, templates of m + 1 values
};

// The pairs of starts i, j whose first values are within r, by a sweep in the order of the
// first value; then their further values one by one.
MatchCounts CountMatches(std::span<const double> series, double tolerance) {
  const std::size_t starts = series.size() - kTemplateLength;
  std::vector<std::size_t> order(starts);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return series[a] < series[b]; });
  MatchCounts counts;
  for (std::size_t a = 0; a < starts; ++a) {
    const std::size_t i = order[a];
    for (std::size_t b = a + 1; b < starts && series[order[b]] - series[i] <= tolerance; ++b) {
      const std::size_t j = order[b];
      std::size_t k = 1;
      while (k < kTemplateLength && std::abs(series[i + k] - series[j + k]) <= tolerance)
        ++k;
      if (k < kTemplateLength) continue;
      ++counts.shorter;
      if (std::abs(series[i + k] - series[j + k]) <= tolerance) ++counts.longer;
    }
  }
  return counts;
}

}  // namespace

std::optional<double> SampleEntropy(std::span<const double> series) {
  const std::span<const double> taken =
      series.first(std::min(series.size(), kSampleEntropyMostIntervals));
  if (taken.size() < kTemplateLength + 2) return std::nullopt;
  const double tolerance = kToleranceOfDeviation * SampleStandardDeviation(taken);
  const MatchCounts counts = CountMatches(taken, tolerance);
  if (counts.longer == 0) return std::nullopt;
  return std::log(static_cast<double>(counts.shorter) / static_cast<double>(counts.longer));
}

}  // namespace tamrin::analysis
