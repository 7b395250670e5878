#pragma once

#include <span>
#include <vector>

namespace tamrin::analysis {

// The cubic spline through points with strictly increasing x, with 'not-a-knot' ends (the
// first two pieces are one cubic, and so are the last two), as SciPy's CubicSpline makes
// by default: two points give the line through them, three the parabola. Outside the
// points it goes on with the end pieces. One point gives a constant, none zero.
class CubicSpline {
 public:
  CubicSpline(std::span<const double> x, std::span<const double> y);

  double operator()(double x) const;

 private:
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<double> slopes_;  // the derivative at each point
};

}  // namespace tamrin::analysis
