#include "analysis/RrCleaning.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace tamrin::analysis {

namespace {

// The median of the last kept intervals, the mean of the middle two for an even count.
class RunningMedian {
 public:
  bool Empty() const { return intervals_.empty(); }

  void Add(double rrMs) {
    intervals_.push_back(rrMs);
    if (intervals_.size() > kMedianIntervals) intervals_.pop_front();
  }

  void Restart(const std::deque<double>& intervals) { intervals_ = intervals; }

  double Median() const {
    std::vector<double> sorted(intervals_.begin(), intervals_.end());
    std::sort(sorted.begin(), sorted.end());
    const auto count = sorted.size();
    const auto middle = count / 2;
    return count % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }

 private:
  std::deque<double> intervals_;
};

class Cleaner {
 public:
  BeatVerdict Judge(const Beat& beat) {
    if (!IsLaterTime(beat.timeSeconds)) return BeatVerdict::TimeOutOfOrder;
    lastTimeSeconds_ = beat.timeSeconds;
    if (!(beat.rrMs >= kShortestRrMs && beat.rrMs <= kLongestRrMs)) return BeatVerdict::OutOfRange;
    if (!median_.Empty() && IsJump(beat.rrMs)) {
      NoteJump(beat.rrMs);
      return BeatVerdict::Jump;
    }
    median_.Add(beat.rrMs);
    jumpsInARow_.clear();
    return BeatVerdict::Kept;
  }

 private:
  bool IsLaterTime(double timeSeconds) const {
    if (!std::isfinite(timeSeconds) || timeSeconds < 0) return false;
    return !lastTimeSeconds_ || timeSeconds > *lastTimeSeconds_;
  }

  bool IsJump(double rrMs) const {
    const double median = median_.Median();
    return std::abs(rrMs - median) > kLargestJumpFraction * median;
  }

  void NoteJump(double rrMs) {
    jumpsInARow_.push_back(rrMs);
    if (jumpsInARow_.size() < kMedianIntervals) return;
    median_.Restart(jumpsInARow_);
    jumpsInARow_.clear();
  }

  std::optional<double> lastTimeSeconds_;
  RunningMedian median_;
  std::deque<double> jumpsInARow_;
};

}  // namespace

std::vector<BeatVerdict> CleanRr(std::span<const Beat> beats) {
  Cleaner cleaner;
  std::vector<BeatVerdict> verdicts;
  verdicts.reserve(beats.size());
  for (const Beat& beat : beats)
    verdicts.push_back(cleaner.Judge(beat));
  return verdicts;
}

CleaningCounts CountVerdicts(std::span<const BeatVerdict> verdicts) {
  CleaningCounts counts;
  for (const BeatVerdict verdict : verdicts) {
    switch (verdict) {
      case BeatVerdict::Kept:
        ++counts.kept;
        break;
      case BeatVerdict::TimeOutOfOrder:
        ++counts.timeOutOfOrder;
        break;
      case BeatVerdict::OutOfRange:
        ++counts.outOfRange;
        break;
      case BeatVerdict::Jump:
        ++counts.jumps;
        break;
    }
  }
  return counts;
}

}  // namespace tamrin::analysis
