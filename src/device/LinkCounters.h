#pragma once

#include <cstdint>

namespace tamrin::device {

// The decoder's and the generator's counters, at their exact widths: the arithmetic wraps
// as the chip's link expects (the ring position runs on from 1023 to 0 across 2^32).
struct LinkCounters {
  std::uint16_t RawExpected = 0;  // samples announced for the current raw block
  std::uint16_t RawReceived = 0;  // samples taken since the last "RAW" line
  std::uint32_t SampleIndex = 0;  // running write position of the waveform ring
  std::uint8_t TestPhase = 0;     // phase of the test sawtooth

  // Raw mode while fewer samples were taken than announced.
  bool InRawBlock() const { return RawReceived < RawExpected; }
};

}  // namespace tamrin::device
