#include "analysis/TimeDomain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/KeptSeries.h"
#include "analysis/RrHistogram.h"

namespace tamrin::analysis {

namespace {

constexpr double kPnnThresholdMs = 50;

double MeanRateBpm(const std::vector<double>& intervalsMs) {
  double sum = 0;
  for (const double rrMs : intervalsMs)
    sum += 60000 / rrMs;
  return sum / static_cast<double>(intervalsMs.size());
}

void AddIntervalMeasures(const std::vector<double>& keptMs, TimeDomain& measures) {
  if (keptMs.empty()) return;
  measures.meanRrMs = Mean(keptMs);
  measures.meanHrBpm = MeanRateBpm(keptMs);
  const auto [shortest, longest] = std::minmax_element(keptMs.begin(), keptMs.end());
  measures.minHrBpm = 60000 / *longest;
  measures.maxHrBpm = 60000 / *shortest;
  if (keptMs.size() >= 2) measures.sdnnMs = SampleStandardDeviation(keptMs);
  if (const auto shape = ComputeHistogramShape(keptMs)) {
    measures.triangularIndex = shape->triangularIndex;
    measures.tinnMs = shape->tinnMs;
  }
}

void AddDifferenceMeasures(const std::vector<double>& differencesMs, TimeDomain& measures) {
  if (differencesMs.empty()) return;
  double squares = 0;
  int large = 0;
  for (const double difference : differencesMs) {
    squares += difference * difference;
    if (std::abs(difference) > kPnnThresholdMs) ++large;
  }
  const auto pairs = static_cast<double>(differencesMs.size());
  measures.rmssdMs = std::sqrt(squares / pairs);
  measures.pnn50Percent = 100 * large / pairs;
  measures.nn50 = large;
}

}  // namespace

TimeDomain ComputeTimeDomain(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  const std::vector<double> kept = KeptIntervalsMs(beats, verdicts);
  TimeDomain measures;
  measures.beats = static_cast<int>(kept.size());
  AddIntervalMeasures(kept, measures);
  AddDifferenceMeasures(SuccessiveDifferencesMs(beats, verdicts), measures);
  return measures;
}

}  // namespace tamrin::analysis
