#include "analysis/CubicSpline.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tamrin::analysis {

namespace {

struct Tridiagonal {
  std::vector<double> below, diagonal, above, right;
};

// Thomas' elimination, without pivoting: for any increasing x every pivot stays positive
// (the second is dx[0] + dx[1], each inner one exceeds the entry beside it, and so the last
// exceeds dx[n-3]^2 / (2 dx[n-3] + dx[n-2])), although the end rows do not dominate.
std::vector<double> Solve(Tridiagonal system) {
  const std::size_t n = system.diagonal.size();
  for (std::size_t i = 1; i < n; ++i) {
    const double factor = system.below[i] / system.diagonal[i - 1];
    system.diagonal[i] -= factor * system.above[i - 1];
    system.right[i] -= factor * system.right[i - 1];
  }
  std::vector<double> solution(n);
  solution[n - 1] = system.right[n - 1] / system.diagonal[n - 1];
  for (std::size_t i = n - 1; i-- > 0;)
    solution[i] = (system.right[i] - system.above[i] * solution[i + 1]) / system.diagonal[i];
  return solution;
}

// The slopes of a spline through four points or more: continuity of the second derivative
// inside, continuity of the third at the second and the last but one point.
std::vector<double> NotAKnotSlopes(const std::vector<double>& dx, const std::vector<double>& m) {
  const std::size_t n = dx.size() + 1;
  Tridiagonal system{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                     std::vector<double>(n)};
  const double firstTwo = dx[0] + dx[1];
  system.diagonal[0] = dx[1];
  system.above[0] = firstTwo;
  system.right[0] = ((dx[0] + 2 * firstTwo) * dx[1] * m[0] + dx[0] * dx[0] * m[1]) / firstTwo;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    system.below[i] = dx[i];
    system.diagonal[i] = 2 * (dx[i - 1] + dx[i]);
    system.above[i] = dx[i - 1];
    system.right[i] = 3 * (dx[i] * m[i - 1] + dx[i - 1] * m[i]);
  }
  const double lastTwo = dx[n - 3] + dx[n - 2];
  system.below[n - 1] = lastTwo;
  system.diagonal[n - 1] = dx[n - 3];
  system.right[n - 1] =
      (dx[n - 2] * dx[n - 2] * m[n - 3] + (2 * lastTwo + dx[n - 2]) * dx[n - 3] * m[n - 2]) /
      lastTwo;
  return Solve(std::move(system));
}

// Three points: the slopes of the parabola through them.
std::vector<double> ParabolaSlopes(const std::vector<double>& dx, const std::vector<double>& m) {
  const double curvature = (m[1] - m[0]) / (dx[0] + dx[1]);
  return {m[0] - curvature * dx[0], m[0] + curvature * dx[0],
          m[0] + curvature * (dx[0] + 2 * dx[1])};
}

std::vector<double> Slopes(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = x.size();
  if (n < 2) return std::vector<double>(n, 0.0);
  std::vector<double> dx(n - 1), m(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    dx[i] = x[i + 1] - x[i];
    m[i] = (y[i + 1] - y[i]) / dx[i];
  }
  if (n == 2) return {m[0], m[0]};
  if (n == 3) return ParabolaSlopes(dx, m);
  return NotAKnotSlopes(dx, m);
}

}  // namespace

CubicSpline::CubicSpline(std::span<const double> x, std::span<const double> y)
    : x_(x.begin(), x.end()), y_(y.begin(), y.end()), slopes_(Slopes(x, y)) {}

double CubicSpline::operator()(double x) const {
  if (x_.size() < 2) return y_.empty() ? 0.0 : y_[0];
  // The piece that x falls in, the end pieces beyond the points.
  const auto after = std::upper_bound(x_.begin() + 1, x_.end() - 1, x);
  const auto i = static_cast<std::size_t>(after - x_.begin()) - 1;
  const double width = x_[i + 1] - x_[i];
  const double slope = (y_[i + 1] - y_[i]) / width;
  const double bend = (slopes_[i] + slopes_[i + 1] - 2 * slope) / width;
  const double cubic = bend / width;
  const double square = (slope - slopes_[i]) / width - bend;
  const double h = x - x_[i];
  return ((cubic * h + square) * h + slopes_[i]) * h + y_[i];
}

}  // namespace tamrin::analysis
