#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace tamrin::analysis {

struct Integral {
  double value = 0;
  double errorEstimate = 0;  // the sum of the pieces' |Kronrod - Gauss|, an upper bound
  std::size_t pieces = 0;
  bool converged = false;  // errorEstimate within the tolerance asked for
};

// The integral of f over [points.front(), points.back()] by adaptive Gauss-Kronrod 7/15:
// one piece between each two neighbouring points (so that a peak lying on a point is at a
// piece's end, where the bisections close in on it), then always the piece of largest
// error estimate cut in two, until the estimate is at most relativeTolerance times the
// value's magnitude or mostPieces pieces have been made. The work is thus bounded by
// 15 * (2 * mostPieces) evaluations of f. points: ascending, at least two; what is not is
// the integral 0, not converged.
Integral IntegrateAdaptive(const std::function<double(double)>& f, std::span<const double> points,
                           double relativeTolerance, std::size_t mostPieces);

}  // namespace tamrin::analysis
