#include "BeatScore.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>

#include "SyntheticEcg.h"

namespace tamrin::analysis::testing {

namespace {

constexpr double kToleranceMs = 50;

double Milliseconds(std::int64_t samples) {
  return static_cast<double>(samples) * 1000 / kSampleRate;
}

}  // namespace

double BeatScore::Sensitivity() const {
  const int beats = truePositives + falseNegatives;
  return beats == 0 ? 1 : static_cast<double>(truePositives) / beats;
}

double BeatScore::PositivePredictivity() const {
  const int detections = truePositives + falsePositives;
  return detections == 0 ? 1 : static_cast<double>(truePositives) / detections;
}

std::ostream& operator<<(std::ostream& os, const BeatScore& score) {
  return os << std::fixed << std::setprecision(2) << "Se " << 100 * score.Sensitivity() << " %, +P "
            << 100 * score.PositivePredictivity() << " % (TP " << score.truePositives << ", FN "
            << score.falseNegatives << ", FP " << score.falsePositives << "), R error mean "
            << score.meanErrorMs << " ms, max " << score.maxErrorMs << " ms";
}

BeatScore ScoreBeats(const std::vector<std::uint64_t>& reference,
                     const std::vector<std::uint64_t>& detected, std::uint64_t from,
                     std::uint64_t to) {
  const auto inside = [from, to](std::uint64_t index) { return index >= from && index <= to; };
  std::vector<bool> used(detected.size(), false);
  BeatScore score;
  double errorSum = 0;
  for (const std::uint64_t beat : reference) {
    std::size_t nearest = detected.size();
    double nearestMs = kToleranceMs;
    for (std::size_t i = 0; i < detected.size(); ++i) {
      const double ms = std::abs(
          Milliseconds(static_cast<std::int64_t>(detected[i]) - static_cast<std::int64_t>(beat)));
      if (!used[i] && ms <= nearestMs) {
        nearest = i;
        nearestMs = ms;
      }
    }
    if (nearest < detected.size()) used[nearest] = true;
    if (!inside(beat)) continue;
    if (nearest == detected.size()) {
      ++score.falseNegatives;
      continue;
    }
    ++score.truePositives;
    errorSum += nearestMs;
    score.maxErrorMs = std::max(score.maxErrorMs, nearestMs);
  }
  for (std::size_t i = 0; i < detected.size(); ++i) {
    if (!used[i] && inside(detected[i])) ++score.falsePositives;
  }
  if (score.truePositives > 0) score.meanErrorMs = errorSum / score.truePositives;
  return score;
}

}  // namespace tamrin::analysis::testing
