#include "analysis/KeptSeries.h"

#include <cmath>
#include <cstddef>

namespace tamrin::analysis {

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

double Mean(std::span<const double> values) {
  double sum = 0;
  for (const double value : values)
    sum += value;
  return sum / static_cast<double>(values.size());
}

double SampleVariance(std::span<const double> values) {
  const double mean = Mean(values);
  double squares = 0;
  for (const double value : values)
    squares += (value - mean) * (value - mean);
  return squares / static_cast<double>(values.size() - 1);
}

double SampleStandardDeviation(std::span<const double> values) {
  return std::sqrt(SampleVariance(values));
}

}  // namespace tamrin::analysis
