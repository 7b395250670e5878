#pragma once

#include <span>
#include <vector>

namespace tamrin::chip {

// A recording at another rate, by a windowed-sinc low-pass evaluated at each new sample's
// time: cut off at 45% of the lower of the two rates, so that decimating aliases nothing
// the new rate cannot carry and interpolating invents nothing above the old one. The
// kernel is symmetric around each new sample, so the signal keeps its timing exactly: the
// sample k of the result is the signal at k / toRate seconds. Near the ends the kernel is cut
// short and its weights taken as they are.
std::vector<double> Resample(std::span<const double> samples, double fromRate, double toRate);

}  // namespace tamrin::chip
