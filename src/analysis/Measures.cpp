#include "analysis/Measures.h"

#include "analysis/FrequencyDomain.h"

namespace tamrin::analysis {

Measures ComputeMeasures(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts) {
  const SpectralMeasures spectra = ComputeFrequencyDomain(beats, verdicts);
  return {CountVerdicts(verdicts),
          ComputeTimeDomain(beats, verdicts),
          spectra.welch,
          spectra.autoregressive,
          ComputeSeriesCoverage(beats, verdicts),
          ComputeNonlinear(beats, verdicts)};
}

}  // namespace tamrin::analysis
