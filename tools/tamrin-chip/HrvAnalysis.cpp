#include "HrvAnalysis.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <vector>

namespace tamrin::chip {

namespace {

constexpr double kResampleRate = 4;  // Hz, the usual rate for interval spectra

// Each interval placed at the beat that ends it, linearly interpolated onto an even grid.
std::vector<double> Resample(const std::deque<double>& intervals) {
  std::vector<double> times;
  times.reserve(intervals.size());
  double t = 0;
  for (const double interval : intervals)
    times.push_back(t += interval);
  std::vector<double> even;
  std::size_t k = 1;
  for (double at = times.front(); at <= times.back(); at += 1 / kResampleRate) {
    while (k + 1 < times.size() && times[k] < at)
      ++k;
    const double f = (at - times[k - 1]) / (times[k] - times[k - 1]);
    even.push_back(intervals[k - 1] + f * (intervals[k] - intervals[k - 1]));
  }
  return even;
}

}  // namespace

void HrvAnalysis::AddInterval(double seconds) {
  intervals_.push_back(seconds);
  double span = std::accumulate(intervals_.begin(), intervals_.end(), 0.0);
  while (intervals_.size() > 2 && span > windowSeconds_) {
    span -= intervals_.front();
    intervals_.pop_front();
  }
}

std::optional<HrvFigures> HrvAnalysis::Figures() const {
  if (intervals_.size() < 4) return std::nullopt;
  const double n = static_cast<double>(intervals_.size());
  const double mean = std::accumulate(intervals_.begin(), intervals_.end(), 0.0) / n;
  double squares = 0;
  for (const double interval : intervals_)
    squares += (interval - mean) * (interval - mean);
  HrvFigures figures{60 / mean, 1000 * std::sqrt(squares / (n - 1)), 0, 0, 0, 0};

  std::vector<double> series = Resample(intervals_);
  const std::size_t count = series.size();
  if (count < 8) return figures;
  const auto samples = static_cast<double>(count);
  const double seriesMean = std::accumulate(series.begin(), series.end(), 0.0) / samples;
  for (double& value : series)
    value = (value - seriesMean) * 1000;  // ms
  // One-sided periodogram, scaled so that the bins add up to the series' variance.
  const double duration = samples / kResampleRate;
  for (std::size_t bin = 1; bin < count / 2; ++bin) {
    const auto step = static_cast<double>(bin);
    const double frequency = step / duration;
    if (frequency > 0.4) break;
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double phase = -2 * std::numbers::pi * step * static_cast<double>(i) / samples;
      sum += series[i] * std::polar(1.0, phase);
    }
    const double power = 2 * std::norm(sum) / (samples * samples);
    if (frequency < 0.0033) continue;
    figures.totalPower += power;
    if (frequency < 0.04) {
      figures.veryLowPower += power;
    } else if (frequency < 0.15) {
      figures.lowPower += power;
    } else {
      figures.highPower += power;
    }
  }
  return figures;
}

}  // namespace tamrin::chip
