#include "analysis/QrsPeakFinder.h"

namespace tamrin::analysis {

std::optional<QrsPeak> QrsPeakFinder::Take(std::int64_t value, std::uint64_t index) {
  switch (phase_) {
    case Phase::Falling:
      if (value < valley_) {
        valley_ = value;
      } else if (value > valley_) {
        phase_ = Phase::Rising;
        peak_ = {value, index};
      }
      return std::nullopt;
    case Phase::Rising:
      if (value > peak_.height) {
        peak_ = {value, index};
        return std::nullopt;
      }
      if (index - peak_.index < kHold && 2 * value >= peak_.height) return std::nullopt;
      phase_ = Phase::Waiting;
      return peak_;
    case Phase::Waiting:
      // A higher rise is a new peak: a QRS complex right after a P wave's small one.
      if (value > peak_.height) {
        phase_ = Phase::Rising;
        peak_ = {value, index};
      } else if (2 * value < peak_.height || index - peak_.index >= kRefractory) {
        phase_ = Phase::Falling;
        valley_ = value;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tamrin::analysis
