#include "analysis/Quadrature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tamrin::analysis {

namespace {

// Kronrod's 15 nodes on [-1, 1] (the positive half and 0), their weights, and the weights
// of Gauss's 7-point rule at the odd ones of them.
constexpr std::array<double, 8> kNodes{
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr std::array<double, 8> kKronrodWeights{
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr std::array<double, 4> kGaussWeights{
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

struct Piece {
  double low = 0;
  double high = 0;
  double value = 0;
  double error = 0;

  bool operator<(const Piece& other) const { return error < other.error; }
};

Piece Rule(const std::function<double(double)>& f, double low, double high) {
  const double centre = (low + high) / 2, half = (high - low) / 2;
  double kronrod = 0, gauss = 0;
  for (std::size_t k = 0; k < kNodes.size(); ++k) {
    const double sum = k + 1 < kNodes.size()
                           ? f(centre - half * kNodes[k]) + f(centre + half * kNodes[k])
                           : f(centre);
    kronrod += kKronrodWeights[k] * sum;
    if (k % 2 == 1) gauss += kGaussWeights[k / 2] * sum;
  }
  return {low, high, kronrod * half, std::abs(kronrod - gauss) * half};
}

}  // namespace

Integral IntegrateAdaptive(const std::function<double(double)>& f, std::span<const double> points,
                           double relativeTolerance, std::size_t mostPieces) {
  if (points.size() < 2 || !std::is_sorted(points.begin(), points.end())) return {};
  std::vector<Piece> heap;  // a max-heap on the error estimate
  for (std::size_t k = 0; k + 1 < points.size(); ++k)
    if (points[k] < points[k + 1]) heap.push_back(Rule(f, points[k], points[k + 1]));
  std::make_heap(heap.begin(), heap.end());
  const auto sums = [&heap] {
    double value = 0, error = 0;
    for (const Piece& piece : heap) {
      value += piece.value;
      error += piece.error;
    }
    return Integral{value, error, heap.size(), false};
  };
  Integral integral = sums();
  while (integral.errorEstimate > relativeTolerance * std::abs(integral.value) &&
         heap.size() < mostPieces) {
    std::pop_heap(heap.begin(), heap.end());
    const Piece worst = heap.back();
    const double middle = (worst.low + worst.high) / 2;
    // A piece too narrow to cut in two is as exact as the doubles allow.
    if (middle <= worst.low || middle >= worst.high) break;
    heap.pop_back();
    const Piece left = Rule(f, worst.low, middle), right = Rule(f, middle, worst.high);
    for (const Piece& half : {left, right}) {
      heap.push_back(half);
      std::push_heap(heap.begin(), heap.end());
    }
    integral.value += left.value + right.value - worst.value;
    integral.errorEstimate += left.error + right.error - worst.error;
  }
  // Summed afresh, so that the updates' rounding does not stay in the result.
  integral = sums();
  integral.converged = integral.errorEstimate <= relativeTolerance * std::abs(integral.value);
  return integral;
}

}  // namespace tamrin::analysis
