#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/QrsHistory.h"

namespace tamrin::analysis {

using QrsRawHistory = QrsHistory<std::uint8_t, 128>;

// Where the R peak stands in the chip's own samples, as an age in `raw` (0 the newest): the
// sample that deviates most, up or down, from the local baseline within 40 ms of `estimate`,
// so that an inverted lead gives its R peak too. The baseline is the median of the samples
// within 100 ms, which the QRS complex is too narrow to move and a fast rate's P and T waves
// do not tilt. A clipped or flat top gives its middle sample.
class QrsRPeak {
 public:
  static constexpr std::size_t kReach = 10;
  static constexpr std::size_t kBaselineReach = 25;
  // The youngest estimate that has its baseline's later end in the history.
  static constexpr std::size_t kYoungestEstimate = kBaselineReach;
  static constexpr std::size_t kOldestEstimate = QrsRawHistory::kDepth - 1 - kBaselineReach;

  static std::size_t Locate(const QrsRawHistory& raw, std::size_t estimate);

  // Whether the signal stays pinned at 0 or 255 from 40 to 100 ms before or after the peak at
  // `age`: the step of a lead coming off or back, where the amplifier rails, rather than a
  // beat. A clipped R wave is far narrower.
  static bool BesideARail(const QrsRawHistory& raw, std::size_t age);
};

}  // namespace tamrin::analysis
