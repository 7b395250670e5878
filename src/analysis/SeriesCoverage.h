#pragma once

#include <span>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

// Two kept beats further apart than the later one's interval by more than this have lost
// beats between them even when none was left out: a dropout of the signal.
inline constexpr double kBridgeMarginSeconds = 1;
// Below this a bridge is the rounding of the beats' times, not time without an interval.
inline constexpr double kShortestBridgeSeconds = 0.001;
// A few seconds bridged move LF by tens of percent (a beat left out after a 4.7 s dropout
// moved it by 37 %): from this much a stretch says so beside its figures.
inline constexpr double kNotableBridgedSeconds = 3;
// 90 % of the Task Force's five minutes: a shorter stretch is marked as short.
inline constexpr double kShortStretchSeconds = 270;

// How much of a stretch of beats its kept intervals cover. A bridge is the time between
// two kept neighbours a and b (left-out beats between them, or a dropout) that b's interval
// does not fill, t_b - t_a - rr_b: what the spline joins without an interval of its own.
struct SeriesCoverage {
  double spanSeconds = 0;  // from the first kept beat's time to the last's
  double bridgedSeconds = 0;
  double longestBridgeSeconds = 0;
  int bridges = 0;

  bool BridgesNotably() const { return bridgedSeconds >= kNotableBridgedSeconds; }
  bool Short() const { return spanSeconds < kShortStretchSeconds; }
};

// verdicts holds one per beat; kept beats' times increase.
SeriesCoverage ComputeSeriesCoverage(std::span<const Beat> beats,
                                     std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
