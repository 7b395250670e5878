#include "analysis/Detrend.h"

#include <cstddef>

namespace tamrin::analysis {

std::vector<double> WithoutLinearTrend(std::span<const double> samples) {
  const std::size_t n = samples.size();
  if (n == 0) return {};
  double sum = 0;
  for (const double sample : samples)
    sum += sample;
  const double mean = sum / static_cast<double>(n);
  // About the middle index, where the line's slope and offset are independent.
  const double middle = static_cast<double>(n - 1) / 2;
  double spread = 0, covariance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double offset = static_cast<double>(i) - middle;
    spread += offset * offset;
    covariance += offset * (samples[i] - mean);
  }
  const double slope = spread > 0 ? covariance / spread : 0;
  std::vector<double> residuals(n);
  for (std::size_t i = 0; i < n; ++i)
    residuals[i] = samples[i] - mean - slope * (static_cast<double>(i) - middle);
  return residuals;
}

}  // namespace tamrin::analysis
