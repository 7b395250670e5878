#include "analysis/TimeDomain.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace tamrin::analysis {

namespace {

constexpr double kPnnThresholdMs = 50;

std::vector<double> KeptIntervalsMs(std::span<const Beat> beats,
                                    std::span<const BeatVerdict> verdicts) {
  std::vector<double> kept;
  for (std::size_t i = 0; i < beats.size(); ++i)
    if (verdicts[i] == BeatVerdict::Kept) kept.push_back(beats[i].rrMs);
  return kept;
}

std::vector<double> SuccessiveDifferencesMs(std::span<const Beat> beats,
                                            std::span<const BeatVerdict> verdicts) {
  std::vector<double> differences;
  for (std::size_t i = 1; i < beats.size(); ++i) {
    if (verdicts[i - 1] == BeatVerdict::Kept && verdicts[i] == BeatVerdict::Kept)
      differences.push_back(beats[i].rrMs - beats[i - 1].rrMs);
  }
  return differences;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values)
    sum += value;
  return sum / static_cast<double>(values.size());
}

// Two passes, so that a long series of large intervals loses no precision.
double SampleStandardDeviation(const std::vector<double>& values) {
  const double mean = Mean(values);
  double squares = 0;
  for (const double value : values)
    squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

double MeanRateBpm(const std::vector<double>& intervalsMs) {
  double sum = 0;
  for (const double rrMs : intervalsMs)
    sum += 60000 / rrMs;
  return sum / static_cast<double>(intervalsMs.size());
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
}

}  // namespace

TimeDomain ComputeTimeDomain(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  const std::vector<double> kept = KeptIntervalsMs(beats, verdicts);
  TimeDomain measures;
  measures.beats = static_cast<int>(kept.size());
  if (!kept.empty()) {
    measures.meanRrMs = Mean(kept);
    measures.meanHrBpm = MeanRateBpm(kept);
  }
  if (kept.size() >= 2) measures.sdnnMs = SampleStandardDeviation(kept);
  AddDifferenceMeasures(SuccessiveDifferencesMs(beats, verdicts), measures);
  return measures;
}

}  // namespace tamrin::analysis
