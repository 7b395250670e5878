#include "analysis/Segments.h"

#include <cmath>

namespace tamrin::analysis {

std::vector<SegmentSpan> FiveMinuteSegments(std::span<const Beat> beats,
                                            std::span<const BeatVerdict> verdicts) {
  std::vector<SegmentSpan> segments;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    // Beats with good times come in time order, so that each segment is a run of the series.
    if (verdicts[i] == BeatVerdict::TimeOutOfOrder) continue;
    const double startSeconds =
        std::floor(beats[i].timeSeconds / kSegmentSeconds) * kSegmentSeconds;
    if (!segments.empty() && segments.back().startSeconds == startSeconds) continue;
    if (!segments.empty()) segments.back().endBeat = i;
    segments.push_back({startSeconds, segments.empty() ? 0 : i, beats.size()});
  }
  return segments;
}

}  // namespace tamrin::analysis
