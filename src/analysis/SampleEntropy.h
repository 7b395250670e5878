#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace tamrin::analysis {

// Richman and Moorman's sample entropy of a series, m = 2 and r = 0.2 times its sample
// standard deviation (N - 1): over the N - m templates that start at 0 … N - m - 1, B counts
// the pairs of distinct templates of m values within r of each other, A the pairs of the
// same starts whose m + 1 values are, by the largest difference of their values (Chebyshev),
// a template never matched with itself; within means a distance <= r, so a constant series
// has 0. SampEn = -ln(A / B), absent when the series has fewer than m + 2 values (two
// templates) or A is 0 (no regularity seen: the entropy is unbounded).
// Its cost grows with N^2 over the pairs whose first values are within r (the templates are
// swept in the order of their first value): about a fifth of all pairs for a series without
// trend, but all of them for a constant one. So that a day's or a week's report stays within
// seconds, only the first kSampleEntropyMostIntervals values are taken, r among them
// (about 11 hours at 75 bpm; 1.2 s for a constant series on a fast core, under 0.5 s for a real
// one).
inline constexpr std::size_t kSampleEntropyMostIntervals = 50'000;

std::optional<double> SampleEntropy(std::span<const double> series);

}  // namespace tamrin::analysis
