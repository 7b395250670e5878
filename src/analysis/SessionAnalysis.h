#pragma once

#include <span>
#include <vector>

#include "analysis/Beat.h"
#include "analysis/Measures.h"
#include "analysis/RrCleaning.h"
#include "analysis/Segments.h"

namespace tamrin::analysis {

struct SegmentMeasures {
  SegmentSpan span;
  Measures measures;
};

// A session's beats cleaned once as a whole, then measured as a whole and by five-minute
// segments (see FiveMinuteSegments).
struct SessionAnalysis {
  std::vector<BeatVerdict> verdicts;  // one per beat, for marking a tachogram
  Measures session;
  std::vector<SegmentMeasures> segments;
};

SessionAnalysis AnalyseSession(std::span<const Beat> beats);

}  // namespace tamrin::analysis
