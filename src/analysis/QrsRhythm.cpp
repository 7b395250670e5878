#include "analysis/QrsRhythm.h"

#include <numeric>

namespace tamrin::analysis {

std::uint32_t QrsRhythm::Mean(const std::array<std::uint32_t, kCount>& intervals) {
  return std::accumulate(intervals.begin(), intervals.end(), std::uint32_t{0}) / kCount;
}

void QrsRhythm::Take(std::uint32_t interval) {
  if (!known_) {
    recent_.fill(interval);
    regular_.fill(interval);
    known_ = true;
  }
  recent_[nextRecent_] = interval;
  nextRecent_ = (nextRecent_ + 1) % kCount;
  recentMean_ = Mean(recent_);
  const bool regular = interval * 100 >= regularMean_ * 92 && interval * 100 <= regularMean_ * 116;
  if (regular) {
    irregularRun_ = 0;
    regular_[nextRegular_] = interval;
    nextRegular_ = (nextRegular_ + 1) % kCount;
  } else if (++irregularRun_ == kCount) {
    // Eight irregular intervals in a row: the rate itself has changed; start again from it.
    regular_ = recent_;
    irregularRun_ = 0;
  }
  regularMean_ = Mean(regular_);
}

bool QrsRhythm::Irregular() const {
  return recentMean_ * 100 < regularMean_ * 92 || recentMean_ * 100 > regularMean_ * 116;
}

}  // namespace tamrin::analysis
