#include "analysis/RollingMeasures.h"

#include <algorithm>

#include "analysis/FrequencyDomain.h"
#include "analysis/RrCleaning.h"
#include "analysis/TimeDomain.h"

namespace tamrin::analysis {

RollingValues RollingMeasures::Take(double rrMs) {
  if (!(rrMs > 0)) {
    beats_.clear();
    clockSeconds_ = 0;
    spectrumAt_.reset();
    lowToHigh_.reset();
    return {};
  }
  clockSeconds_ += rrMs / 1000;
  beats_.push_back({rrMs, clockSeconds_});
  // The beats whose interval ends within the window; about 400 at rest.
  const double from = clockSeconds_ - kWindowSeconds;
  const auto first = std::find_if(beats_.begin(), beats_.end(),
                                  [from](const Beat& beat) { return beat.timeSeconds > from; });
  beats_.erase(beats_.begin(), first);
  const std::vector<BeatVerdict> verdicts = CleanRr(beats_);
  const TimeDomain time = ComputeTimeDomain(beats_, verdicts);
  if (!spectrumAt_ || clockSeconds_ - *spectrumAt_ >= kSpectrumEverySeconds) {
    spectrumAt_ = clockSeconds_;
    const std::optional<BandPowers> bands = ComputeFrequencyDomain(beats_, verdicts).welch;
    lowToHigh_ = bands ? bands->lowToHighRatio : std::nullopt;
  }
  return {time.rmssdMs, time.sdnnMs, lowToHigh_};
}

}  // namespace tamrin::analysis
