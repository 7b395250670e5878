#pragma once

#include <complex>
#include <span>
#include <vector>

namespace tamrin::analysis {

// The roots of c[0] z^n + c[1] z^(n-1) + ... + c[n] (c[0] not 0), each as often as its
// multiplicity, in no particular order: Aberth and Ehrlich's simultaneous iteration, which
// converges cubically to simple roots and, unlike Newton's one root at a time, needs no
// deflation, so that roots clustered near the unit circle (an autoregressive model's
// sharp lines) keep their accuracy. At most kMostRootIterations sweeps; empty for fewer
// than two coefficients or a zero c[0].
inline constexpr int kMostRootIterations = 500;
std::vector<std::complex<double>> PolynomialRoots(std::span<const double> coefficients);

}  // namespace tamrin::analysis
