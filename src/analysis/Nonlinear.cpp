#include "analysis/Nonlinear.h"

#include <cmath>
#include <vector>

#include "analysis/Dfa.h"
#include "analysis/KeptSeries.h"
#include "analysis/SampleEntropy.h"

namespace tamrin::analysis {

namespace {

void AddPoincare(const std::vector<double>& keptMs, const std::vector<double>& differencesMs,
                 Nonlinear& measures) {
  if (differencesMs.size() < 2) return;
  const double halfDifferenceVariance = SampleVariance(differencesMs) / 2;
  measures.sd1Ms = std::sqrt(halfDifferenceVariance);
  const double sd2Squared = 2 * SampleVariance(keptMs) - halfDifferenceVariance;
  if (sd2Squared < 0) return;
  measures.sd2Ms = std::sqrt(sd2Squared);
  if (*measures.sd1Ms > 0) measures.sd2ToSd1 = *measures.sd2Ms / *measures.sd1Ms;
}

}  // namespace

Nonlinear ComputeNonlinear(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  const std::vector<double> kept = KeptIntervalsMs(beats, verdicts);
  Nonlinear measures;
  AddPoincare(kept, SuccessiveDifferencesMs(beats, verdicts), measures);
  measures.sampleEntropy = SampleEntropy(kept);
  measures.dfaAlpha1 = DfaExponent(kept, kDfaShortSmallest, kDfaShortLargest);
  measures.dfaAlpha2 = DfaExponent(kept, kDfaLongSmallest, kDfaLongLargest);
  return measures;
}

}  // namespace tamrin::analysis
