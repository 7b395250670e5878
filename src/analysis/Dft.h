#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace tamrin::analysis {

// The first bins of the discrete Fourier transform of real samples of a fixed length N,
// X[k] = sum over n of x[n] e^(-2 pi i k n / N), for any N: a plain sum over a table of the
// N roots of unity. Welch's 600-sample windows need only the 61 bins up to 0.4 Hz, which
// this gives in about the time a whole FFT would, and no FFT library is needed.
class PartialDft {
 public:
  PartialDft(std::size_t length, std::size_t bins);

  std::size_t Length() const { return cosines_.size(); }
  std::size_t Bins() const { return bins_; }

  // samples holds Length() values; the result X[0] .. X[Bins() - 1].
  std::vector<std::complex<double>> operator()(std::span<const double> samples) const;

 private:
  std::size_t bins_;
  std::vector<double> cosines_;  // cos(2 pi m / N), m = 0 .. N - 1
  std::vector<double> sines_;    // sin(2 pi m / N)
};

}  // namespace tamrin::analysis
