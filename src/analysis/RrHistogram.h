#pragma once

#include <optional>
#include <span>

namespace tamrin::analysis {

// The geometric measures of the histogram of the kept intervals, in bins of 1/128 s
// (7.8125 ms, the Task Force's) that start at 0 ms: bin k holds k w <= RR < (k + 1) w.
// - triangularIndex: the kept intervals over the count of the highest bin.
// - tinnMs: the base M - N of the triangle q fitted by least squares to the histogram D.
//   q peaks at the modal bin X (the lowest of equally high bins) with q(X) = D(X), is 0 at
//   and beyond the bins N < X and M > X, and linear between. N runs over the bins from one
//   below the lowest filled bin up to X - 1, M from X + 1 up to one above the highest filled
//   bin (a base wider than that would say the intervals spread where none lies); each is the
//   one of least sum over all bins of (D(k) - q(k))^2, the lower one on a tie, and the two
//   are found apart since q(X) = D(X) leaves the sides' errors independent. TINN is
//   (M - N) w, so a single filled bin gives 2 w.
struct HistogramShape {
  double triangularIndex = 0;
  double tinnMs = 0;
};

inline constexpr double kHistogramBinMs = 1000.0 / 128;

// Absent without intervals; intervalsMs must be positive and finite (kept ones are).
std::optional<HistogramShape> ComputeHistogramShape(std::span<const double> intervalsMs);

}  // namespace tamrin::analysis
