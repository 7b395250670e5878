#include "analysis/PolynomialRoots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace tamrin::analysis {

namespace {

using Complex = std::complex<double>;

constexpr double kRootStepTolerance = 1e-14;

struct ValueAndSlope {
  Complex value;
  Complex slope;
};

// Horner's scheme for the polynomial and its derivative together.
ValueAndSlope Evaluate(std::span<const double> coefficients, Complex z) {
  Complex value = coefficients[0], slope = 0;
  for (std::size_t k = 1; k < coefficients.size(); ++k) {
    slope = slope * z + value;
    value = value * z + coefficients[k];
  }
  return {value, slope};
}

// Starting points on a circle of the roots' geometric mean modulus, turned off the axes so
// that no start is real where a polynomial's roots come in conjugate pairs.
std::vector<Complex> Starts(std::span<const double> coefficients) {
  const std::size_t degree = coefficients.size() - 1;
  const double product = std::abs(coefficients[degree] / coefficients[0]);
  const double radius = product > 0 ? std::pow(product, 1.0 / static_cast<double>(degree)) : 1;
  std::vector<Complex> roots(degree);
  for (std::size_t k = 0; k < degree; ++k)
    roots[k] = std::polar(
        radius, 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(degree) + 0.4);
  return roots;
}

// One Gauss-Seidel sweep; the largest step taken relative to its root's modulus.
double Sweep(std::span<const double> coefficients, std::vector<Complex>& roots) {
  double largest = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const auto [value, slope] = Evaluate(coefficients, roots[i]);
    if (value == Complex{}) continue;
    Complex repulsion = 0;
    for (std::size_t j = 0; j < roots.size(); ++j)
      if (j != i && roots[i] != roots[j]) repulsion += 1.0 / (roots[i] - roots[j]);
    const Complex newton = slope == Complex{} ? Complex{1e-3} : value / slope;
    const Complex step = newton / (1.0 - newton * repulsion);
    roots[i] -= step;
    largest = std::max(largest, std::abs(step) / std::max(std::abs(roots[i]), 1e-300));
  }
  return largest;
}

}  // namespace

std::vector<Complex> PolynomialRoots(std::span<const double> coefficients) {
  if (coefficients.size() < 2 || coefficients[0] == 0) return {};
  // Zero roots taken out first: the starts' circle needs a non-zero constant term.
  std::size_t zeros = 0;
  while (coefficients.size() - zeros > 1 && coefficients[coefficients.size() - 1 - zeros] == 0)
    ++zeros;
  const std::span<const double> rest = coefficients.first(coefficients.size() - zeros);
  std::vector<Complex> roots;
  if (rest.size() > 1) {
    roots = Starts(rest);
    // Done when the steps are below what the breakpoints and peaks need, or have stopped
    // shrinking: a double root's rounding keeps its two copies moving at about 1e-8.
    double previous = std::numeric_limits<double>::infinity();
    for (int sweep = 0; sweep < kMostRootIterations; ++sweep) {
      const double largest = Sweep(rest, roots);
      if (largest <= kRootStepTolerance || (largest <= 1e-6 && largest > 0.5 * previous)) break;
      previous = largest;
    }
  }
  roots.insert(roots.end(), zeros, Complex{});
  return roots;
}

}  // namespace tamrin::analysis
