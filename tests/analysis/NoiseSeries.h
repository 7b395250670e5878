#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/Beat.h"

namespace tamrin::analysis::test {

// count beats of 800 ms plus white Gaussian noise of 40 ms: no memory, so DFA's α is 0.5
// and sample entropy (m = 2, r = 0.2 SD) about 2.2.
std::vector<Beat> WhiteNoiseBeats(std::size_t count, std::uint32_t seed);

// count beats of 800 ms plus 1/f (pink) noise of some 35 ms: white noise integrated by half
// an order (fractional differencing with d = 0.5, Kasdin's filter), whose α is 0.5 + d = 1.0.
std::vector<Beat> PinkNoiseBeats(std::size_t count, std::uint32_t seed);

}  // namespace tamrin::analysis::test
