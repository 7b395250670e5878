#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

inline constexpr double kSegmentSeconds = 300;

// A five-minute segment of the session, [startSeconds, startSeconds + kSegmentSeconds)
// from the recording's start, and the beats of the series in it, [firstBeat, endBeat).
struct SegmentSpan {
  double startSeconds = 0;
  std::size_t firstBeat = 0;
  std::size_t endBeat = 0;
};

// The segments that hold beats, in order. A beat is in the segment of its time; a beat on
// a boundary opens the next segment; a beat whose time is out of order stays in the segment
// of the beat before it (those before any good time, in the first segment). Segments
// without beats are left out, so that a leap of the time base cannot make millions of
// them. verdicts holds one per beat.
std::vector<SegmentSpan> FiveMinuteSegments(std::span<const Beat> beats,
                                            std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
