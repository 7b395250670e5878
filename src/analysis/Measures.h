#pragma once

#include <optional>
#include <span>

#include "analysis/BandPower.h"
#include "analysis/Beat.h"
#include "analysis/Nonlinear.h"
#include "analysis/RrCleaning.h"
#include "analysis/SeriesCoverage.h"
#include "analysis/TimeDomain.h"

namespace tamrin::analysis {

// What is said of a stretch of beats: how its intervals were cleaned and the measures of
// the kept ones (the spectrum absent when the stretch is too short for it).
struct Measures {
  CleaningCounts cleaning;
  TimeDomain time;
  std::optional<BandPowers> frequency;       // Welch's
  std::optional<BandPowers> autoregressive;  // Burg's, present when Welch's is
  SeriesCoverage coverage;
  Nonlinear nonlinear;
};

// verdicts holds one per beat.
Measures ComputeMeasures(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
