#include "analysis/Measures.h"

#include "analysis/FrequencyDomain.h"

namespace tamrin::analysis {

Measures ComputeMeasures(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  return {CountVerdicts(verdicts), ComputeTimeDomain(beats, verdicts),
          ComputeFrequencyDomain(beats, verdicts), ComputeNonlinear(beats, verdicts)};
}

}  // namespace tamrin::analysis
