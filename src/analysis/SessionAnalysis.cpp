#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis {

SessionAnalysis AnalyseSession(std::span<const Beat> beats) {
  SessionAnalysis analysis;
  analysis.verdicts = CleanRr(beats);
  const std::span<const BeatVerdict> verdicts = analysis.verdicts;
  analysis.session = ComputeMeasures(beats, verdicts);
  for (const SegmentSpan& span : FiveMinuteSegments(beats, verdicts)) {
    const std::size_t count = span.endBeat - span.firstBeat;
    analysis.segments.push_back({span, ComputeMeasures(beats.subspan(span.firstBeat, count),
                                                       verdicts.subspan(span.firstBeat, count))});
  }
  return analysis;
}

}  // namespace tamrin::analysis
