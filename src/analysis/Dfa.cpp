#include "analysis/Dfa.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/KeptSeries.h"

namespace tamrin::analysis {

namespace {

std::vector<double> Profile(std::span<const double> series) {
  const double mean = Mean(series);
  std::vector<double> profile;
  profile.reserve(series.size());
  double sum = 0;
  for (const double value : series) {
    sum += value - mean;
    profile.push_back(sum);
  }
  return profile;
}

// The sum of squared residuals of one box about its least-squares line, the positions and
// values taken about their means so that a profile far from 0 keeps its digits.
double BoxResidualSquares(std::span<const double> box) {
  const auto n = static_cast<double>(box.size());
  const double centre = (n - 1) / 2;
  const double mean = Mean(box);
  double along = 0;
  for (std::size_t t = 0; t < box.size(); ++t)
    along += (static_cast<double>(t) - centre) * (box[t] - mean);
  const double slope = along / (n * (n * n - 1) / 12);
  double squares = 0;
  for (std::size_t t = 0; t < box.size(); ++t) {
    const double residual = box[t] - mean - slope * (static_cast<double>(t) - centre);
    squares += residual * residual;
  }
  return squares;
}

double Fluctuation(const std::vector<double>& profile, std::size_t size) {
  const std::size_t boxes = profile.size() / size;
  double squares = 0;
  for (std::size_t box = 0; box < boxes; ++box)
    squares += BoxResidualSquares(std::span(profile).subspan(box * size, size));
  return std::sqrt(squares / static_cast<double>(boxes * size));
}

double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double xMean = Mean(x), yMean = Mean(y);
  double along = 0, spread = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    along += (x[i] - xMean) * (y[i] - yMean);
    spread += (x[i] - xMean) * (x[i] - xMean);
  }
  return along / spread;
}

}  // namespace

std::optional<double> DfaExponent(std::span<const double> series, int smallest, int largest) {
  if (smallest < 2 || largest <= smallest || series.size() < 2 * static_cast<std::size_t>(largest))
    return std::nullopt;
  const std::vector<double> profile = Profile(series);
  std::vector<double> logSizes, logFluctuations;
  for (int size = smallest; size <= largest; ++size) {
    const double fluctuation = Fluctuation(profile, static_cast<std::size_t>(size));
    if (!(fluctuation > 0)) return std::nullopt;
    logSizes.push_back(std::log(static_cast<double>(size)));
    logFluctuations.push_back(std::log(fluctuation));
  }
  return Slope(logSizes, logFluctuations);
}

}  // namespace tamrin::analysis
