#include "analysis/Resampling.h"

#include <cmath>
#include <cstddef>

#include "analysis/CubicSpline.h"

namespace tamrin::analysis {

EvenSeries ResampleKeptRr(std::span<const Beat> beats, std::span<const BeatVerdict> verdicts,
                          double rateHz) {
  std::vector<double> timesSeconds, intervalsMs;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept) continue;
    timesSeconds.push_back(beats[i].timeSeconds);
    intervalsMs.push_back(beats[i].rrMs);
  }
  EvenSeries series{0, rateHz, {}};
  if (timesSeconds.empty()) return series;
  series.startSeconds = timesSeconds.front();
  const CubicSpline spline(timesSeconds, intervalsMs);
  const auto count =
      static_cast<std::size_t>(std::floor((timesSeconds.back() - series.startSeconds) * rateHz)) +
      1;
  series.rrMs.resize(count);
  for (std::size_t k = 0; k < count; ++k)
    series.rrMs[k] = spline(series.startSeconds + static_cast<double>(k) / rateHz);
  return series;
}

}  // namespace tamrin::analysis
