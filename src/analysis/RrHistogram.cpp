#include "analysis/RrHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrin::analysis {

namespace {

// The histogram from one empty bin below the lowest filled one to one empty bin above the
// highest, so that the triangle's feet may rest on either.
std::vector<double> PaddedHistogram(std::span<const double> intervalsMs) {
  std::vector<std::int64_t> bins;
  bins.reserve(intervalsMs.size());
  for (const double rrMs : intervalsMs)
    bins.push_back(static_cast<std::int64_t>(std::floor(rrMs / kHistogramBinMs)));
  const auto [lowest, highest] = std::minmax_element(bins.begin(), bins.end());
  const std::int64_t first = *lowest - 1;
  std::vector<double> counts(static_cast<std::size_t>(*highest + 1 - first + 1), 0.0);
  for (const std::int64_t bin : bins)
    counts[static_cast<std::size_t>(bin - first)] += 1;
  return counts;
}

// The squared error of the triangle's side that runs from 0 at foot to peak at the mode,
// over the bins on that side of the mode (the foot's own and those beyond it included).
double SideError(const std::vector<double>& counts, std::size_t mode, std::size_t foot,
                 bool below) {
  const double peak = counts[mode];
  const double run = below ? static_cast<double>(mode - foot) : static_cast<double>(foot - mode);
  double error = 0;
  const std::size_t begin = below ? 0 : mode + 1;
  const std::size_t end = below ? mode : counts.size();
  for (std::size_t k = begin; k < end; ++k) {
    const double along = below ? static_cast<double>(k) - static_cast<double>(foot)
                               : static_cast<double>(foot) - static_cast<double>(k);
    const double triangle = along > 0 ? peak * along / run : 0;
    error += (counts[k] - triangle) * (counts[k] - triangle);
  }
  return error;
}

std::size_t BestFoot(const std::vector<double>& counts, std::size_t mode, bool below) {
  const std::size_t first = below ? 0 : mode + 1;
  const std::size_t last = below ? mode - 1 : counts.size() - 1;
  std::size_t best = first;
  double bestError = SideError(counts, mode, first, below);
  for (std::size_t foot = first + 1; foot <= last; ++foot) {
    const double error = SideError(counts, mode, foot, below);
    if (error < bestError) {
      best = foot;
      bestError = error;
    }
  }
  return best;
}

}  // namespace

std::optional<HistogramShape> ComputeHistogramShape(std::span<const double> intervalsMs) {
  if (intervalsMs.empty()) return std::nullopt;
  const std::vector<double> counts = PaddedHistogram(intervalsMs);
  const auto mode = static_cast<std::size_t>(
      std::distance(counts.begin(), std::max_element(counts.begin(), counts.end())));
  const std::size_t lowFoot = BestFoot(counts, mode, true);
  const std::size_t highFoot = BestFoot(counts, mode, false);
  return HistogramShape{static_cast<double>(intervalsMs.size()) / counts[mode],
                        static_cast<double>(highFoot - lowFoot) * kHistogramBinMs};
}

}  // namespace tamrin::analysis
