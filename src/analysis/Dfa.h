#pragma once

#include <optional>
#include <span>

namespace tamrin::analysis {

// The scaling exponent of detrended fluctuation analysis (Peng et al.) over the box sizes
// smallest … largest beats, every integer size between: the profile y is the cumulative sum
// of the series less its mean; for each size n it is cut into floor(N / n) boxes of n values
// from its start only (a remainder at the end is left out, the series not boxed again from
// its end); each box loses its own least-squares line, and F(n) is the root mean square of
// all boxes' residuals. The exponent is the least-squares slope of ln F(n) on ln n.
// Absent when the series holds fewer than two boxes of the largest size, or some F(n) is 0
// (a series without fluctuation has no exponent).
std::optional<double> DfaExponent(std::span<const double> series, int smallest, int largest);

// The short- and long-term exponents: α1 over 4 … 16 beats (32 intervals or more), α2 over
// 16 … 64 beats (128 intervals or more).
inline constexpr int kDfaShortSmallest = 4;
inline constexpr int kDfaShortLargest = 16;
inline constexpr int kDfaLongSmallest = 16;
inline constexpr int kDfaLongLargest = 64;

}  // namespace tamrin::analysis
