#include "analysis/Autoregressive.h"

#include <complex>
#include <numbers>

namespace tamrin::analysis {

namespace {

std::vector<double> LessTheirMean(std::span<const double> samples) {
  double sum = 0;
  for (const double sample : samples)
    sum += sample;
  const double mean = sum / static_cast<double>(samples.size());
  std::vector<double> centred(samples.begin(), samples.end());
  for (double& sample : centred)
    sample -= mean;
  return centred;
}

// The next order's coefficients from this order's and the new reflection coefficient.
std::vector<double> LevinsonStep(const std::vector<double>& coefficients, double reflection) {
  const std::size_t order = coefficients.size();
  std::vector<double> next(order + 1);
  for (std::size_t j = 0; j < order; ++j)
    next[j] = coefficients[j] - reflection * coefficients[order - 1 - j];
  next[order] = reflection;
  return next;
}

}  // namespace

AutoregressiveModel BurgModel(std::span<const double> samples, std::size_t order) {
  const std::size_t n = samples.size();
  if (order == 0 || n <= order + 1) return {};
  // forward[t] and backward[t]: the errors of predicting sample t from the ones before it
  // and after it, of the order reached so far.
  std::vector<double> forward = LessTheirMean(samples);
  std::vector<double> backward = forward;
  AutoregressiveModel model;
  double energy = 0;
  for (std::size_t m = 1; m <= order; ++m) {
    double product = 0, sum = 0;
    for (std::size_t t = m; t < n; ++t) {
      product += forward[t] * backward[t - 1];
      sum += forward[t] * forward[t] + backward[t - 1] * backward[t - 1];
    }
    const double reflection = sum > 0 ? 2 * product / sum : 0;
    // Downwards, so that backward[t - 1] is still this order's when it is read.
    for (std::size_t t = n - 1; t >= m; --t) {
      const double ahead = forward[t];
      forward[t] = ahead - reflection * backward[t - 1];
      backward[t] = backward[t - 1] - reflection * ahead;
    }
    model.coefficients = LevinsonStep(model.coefficients, reflection);
    energy = (1 - reflection * reflection) * sum;
  }
  model.innovationVariance = energy / (2 * static_cast<double>(n - order));
  return model;
}

Spectrum AutoregressiveDensity(const AutoregressiveModel& model, double sampleRateHz,
                               double maxFrequencyHz) {
  Spectrum spectrum{sampleRateHz, kAutoregressiveGridPoints, {}};
  if (model.coefficients.empty()) return spectrum;
  for (std::size_t bin = 0; spectrum.FrequencyHz(bin) <= maxFrequencyHz; ++bin) {
    const double radiansPerSample = 2 * std::numbers::pi * spectrum.FrequencyHz(bin) / sampleRateHz;
    std::complex<double> response = 1;
    for (std::size_t k = 1; k <= model.coefficients.size(); ++k)
      response -=
          model.coefficients[k - 1] * std::polar(1.0, -radiansPerSample * static_cast<double>(k));
    const double oneSided = bin == 0 ? 1 : 2;
    spectrum.density.push_back(oneSided * model.innovationVariance / sampleRateHz /
                               std::norm(response));
  }
  return spectrum;
}

}  // namespace tamrin::analysis
