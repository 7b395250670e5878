#include "analysis/SeriesCoverage.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tamrin::analysis {

namespace {

// The time between kept neighbours that the later one's interval leaves unfilled, when
// there is a reason to look for one.
std::optional<double> Bridge(const Beat& earlier, const Beat& later, bool leftOutBetween) {
  const double apartSeconds = later.timeSeconds - earlier.timeSeconds;
  const double intervalSeconds = later.rrMs / 1000;
  if (!leftOutBetween && apartSeconds <= intervalSeconds + kBridgeMarginSeconds)
    return std::nullopt;
  const double bridgeSeconds = apartSeconds - intervalSeconds;
  if (bridgeSeconds <= kShortestBridgeSeconds) return std::nullopt;
  return bridgeSeconds;
}

}  // namespace

SeriesCoverage ComputeSeriesCoverage(std::span<const Beat> beats,
                                     std::span<const BeatVerdict> verdicts) {
  SeriesCoverage coverage;
  std::optional<std::size_t> previous;
  double firstSeconds = 0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept) continue;
    if (!previous) {
      firstSeconds = beats[i].timeSeconds;
    } else if (const auto bridge = Bridge(beats[*previous], beats[i], i > *previous + 1)) {
      coverage.bridgedSeconds += *bridge;
      coverage.longestBridgeSeconds = std::max(coverage.longestBridgeSeconds, *bridge);
      ++coverage.bridges;
    }
    coverage.spanSeconds = beats[i].timeSeconds - firstSeconds;
    previous = i;
  }
  return coverage;
}

}  // namespace tamrin::analysis
