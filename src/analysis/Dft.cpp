#include "analysis/Dft.h"

#include <cmath>
#include <numbers>

namespace tamrin::analysis {

PartialDft::PartialDft(std::size_t length, std::size_t bins)
    : bins_(bins), cosines_(length), sines_(length) {
  for (std::size_t m = 0; m < length; ++m) {
    const double angle =
        2 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(length);
    cosines_[m] = std::cos(angle);
    sines_[m] = std::sin(angle);
  }
}

std::vector<std::complex<double>> PartialDft::operator()(std::span<const double> samples) const {
  const std::size_t n = Length();
  std::vector<std::complex<double>> transform(bins_);
  for (std::size_t k = 0; k < bins_; ++k) {
    double real = 0, imaginary = 0;
    // k n mod N, kept by adding k, so that the table's index never overflows.
    std::size_t root = 0;
    const std::size_t step = n == 0 ? 0 : k % n;
    for (std::size_t i = 0; i < n; ++i) {
      real += samples[i] * cosines_[root];
      imaginary -= samples[i] * sines_[root];
      root += step;
      if (root >= n) root -= n;
    }
    transform[k] = {real, imaginary};
  }
  return transform;
}

}  // namespace tamrin::analysis
