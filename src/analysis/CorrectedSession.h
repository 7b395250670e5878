#pragma once

#include <span>
#include <vector>

#include "analysis/ArtifactCorrection.h"
#include "analysis/Beat.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis {

// The corrected series measured as the raw one is (AnalyseSession), and how much of it
// the correction made or changed: the percent of the corrected series' beats in a stretch
// that are in the correction's list.
struct CorrectedSession {
  ArtifactCorrection correction;
  SessionAnalysis analysis;                     // of correction.beats
  double correctedPercent = 0;                  // of the whole session
  std::vector<double> segmentCorrectedPercent;  // one per analysis.segments
};

CorrectedSession AnalyseCorrected(std::span<const Beat> beats);

}  // namespace tamrin::analysis
