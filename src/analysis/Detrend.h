#pragma once

#include <span>
#include <vector>

namespace tamrin::analysis {

// The samples less their least-squares line over the sample index, as
// scipy.signal.detrend(samples, type='linear') gives them.
std::vector<double> WithoutLinearTrend(std::span<const double> samples);

}  // namespace tamrin::analysis
