#pragma once

#include <array>
#include <cstdint>

#include "device/Protocol.h"

namespace tamrin::device {

using TestBlock = std::array<char, kRawBlockLength>;

// The next 32 samples of the falling test sawtooth: 80 + phase/2 each, the phase stepping
// down by one per sample. Successive blocks continue one sawtooth of 256 samples.
TestBlock NextTestBlock(std::uint8_t& testPhase);

}  // namespace tamrin::device
