#include "analysis/Autoregressive.h"

#include <algorithm>
#include <complex>
#include <limits>
#include <numbers>

#include "analysis/PolynomialRoots.h"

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
  double variance = 0;
  for (const double sample : forward)
    variance += sample * sample;
  variance /= static_cast<double>(n);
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
    variance *= 1 - reflection * reflection;
  }
  model.innovationVariance = variance;
  return model;
}

double AutoregressiveDensityAt(const AutoregressiveModel& model, double sampleRateHz,
                               double frequencyHz) {
  // 1 - sum a_k w^k with w = e^(-i 2 pi f / rate), by Horner's scheme: one sine and cosine
  // a frequency instead of one a coefficient.
  const std::complex<double> w =
      std::polar(1.0, -2 * std::numbers::pi * frequencyHz / sampleRateHz);
  std::complex<double> sum = 0;
  double magnitudes = 1;
  for (std::size_t k = model.coefficients.size(); k-- > 0;) {
    const double a = model.coefficients[k];
    sum = (sum + a) * w;
    magnitudes += std::abs(a);
  }
  // |A| is known only to its rounding: a noise-free sine's pole on the unit circle would
  // otherwise divide by zero, and its band's power be infinite.
  const double rounding = std::numeric_limits<double>::epsilon() * magnitudes;
  const double oneSided = frequencyHz == 0 ? 1 : 2;
  return oneSided * model.innovationVariance / sampleRateHz /
         std::max(std::norm(1.0 - sum), rounding * rounding);
}

Spectrum AutoregressiveDensity(const AutoregressiveModel& model, double sampleRateHz,
                               double maxFrequencyHz) {
  Spectrum spectrum{sampleRateHz, kAutoregressiveGridPoints, {}};
  if (model.coefficients.empty()) return spectrum;
  for (std::size_t bin = 0; spectrum.FrequencyHz(bin) <= maxFrequencyHz; ++bin)
    spectrum.density.push_back(
        AutoregressiveDensityAt(model, sampleRateHz, spectrum.FrequencyHz(bin)));
  return spectrum;
}

std::vector<double> PoleFrequenciesHz(const AutoregressiveModel& model, double sampleRateHz) {
  std::vector<double> polynomial{1};
  for (const double a : model.coefficients)
    polynomial.push_back(-a);
  std::vector<double> frequencies;
  for (const std::complex<double> pole : PolynomialRoots(polynomial))
    if (pole.imag() >= 0)
      frequencies.push_back(std::abs(std::arg(pole)) / (2 * std::numbers::pi) * sampleRateHz);
  std::sort(frequencies.begin(), frequencies.end());
  return frequencies;
}

}  // namespace tamrin::analysis
