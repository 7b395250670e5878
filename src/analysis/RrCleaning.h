#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/Beat.h"

namespace tamrin::analysis {

// Intervals no heart beats with, and how far one may differ from the median of the kept
// intervals before it. Five intervals: a median that one premature beat and its pause
// cannot move, yet that follows a real change of rate within three beats.
inline constexpr double kShortestRrMs = 250;
inline constexpr double kLongestRrMs = 2500;
inline constexpr double kLargestJumpFraction = 0.30;
inline constexpr std::size_t kMedianIntervals = 5;

// What the cleaning made of one interval, in the order it is checked.
enum class BeatVerdict : std::uint8_t {
  Kept,
  // Its time is not a time from the start (not finite, negative) or not later than the
  // last beat before it with a good time: a repeated or out-of-order beat.
  TimeOutOfOrder,
  OutOfRange,  // under kShortestRrMs or over kLongestRrMs
  // More than kLargestJumpFraction away from the median of the last kMedianIntervals kept
  // intervals (of those there are, the first interval being kept when in range). After
  // kMedianIntervals such jumps in a row, the median restarts from those intervals, so that
  // an artefact kept first cannot reject the real rhythm for ever.
  Jump,
};

// One verdict per beat, in the beats' order.
std::vector<BeatVerdict> CleanRr(std::span<const Beat> beats);

struct CleaningCounts {
  int kept = 0;
  int timeOutOfOrder = 0;
  int outOfRange = 0;
  int jumps = 0;

  int Rejected() const { return timeOutOfOrder + outOfRange + jumps; }
};

CleaningCounts CountVerdicts(std::span<const BeatVerdict> verdicts);

}  // namespace tamrin::analysis
