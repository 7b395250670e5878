#pragma once

#include <cstddef>
#include <cstdint>

namespace tamrin::device {

// The waveform ring: 1024 points, written at the running sample position.
inline constexpr std::size_t kRingPoints = 1024;
// The vertical scale covers every sample value.
inline constexpr double kSampleMinimum = 0;
inline constexpr double kSampleMaximum = 255;

// 2^32 is a multiple of 1024, so the position runs on from 1023 to 0 across the wrap too.
constexpr std::size_t RingPoint(std::uint32_t sampleIndex) {
  return sampleIndex % kRingPoints;
}

}  // namespace tamrin::device
