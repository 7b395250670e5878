#pragma once

#include <optional>
#include <span>
#include <vector>

#include "analysis/ArtifactCorrection.h"
#include "analysis/Beat.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis {

// How much of a stretch of the corrected series the correction made or changed.
struct CorrectionShare {
  int beats = 0;      // of the corrected series in the stretch
  int corrected = 0;  // of them, in the correction's list
  // The corrected beats by kind (an ectopic beat's two intervals count two); gaps, left
  // uncorrected, are counted for the session only.
  ArtifactCounts counts;

  std::optional<double> Percent() const {
    return beats > 0 ? std::optional<double>(100.0 * corrected / beats) : std::nullopt;
  }
};

// The corrected series measured as the raw one is (AnalyseSession), and how much of it the
// correction made or changed, for the session and for each of its segments.
struct CorrectedSession {
  ArtifactCorrection correction;
  SessionAnalysis analysis;  // of correction.beats
  CorrectionShare session;
  std::vector<CorrectionShare> segments;  // one per analysis.segments
};

CorrectedSession AnalyseCorrected(std::span<const Beat> beats);

}  // namespace tamrin::analysis
