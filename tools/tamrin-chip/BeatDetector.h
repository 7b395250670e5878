#pragma once

#include <cstdint>
#include <optional>

namespace tamrin::chip {

// Finds beats as steep rises of the input: an R wave, or the jump of the test sawtooth.
class BeatDetector {
 public:
  // Sensitivity 1 (needs a steep rise) to 9 (takes a gentle one).
  void SetSensitivity(int sensitivity) { sensitivity_ = sensitivity; }
  void Restart();

  // The interval since the previous beat, in samples, when this sample completes one.
  std::optional<std::uint32_t> Take(std::uint8_t sample);

 private:
  static constexpr std::uint32_t kRefractorySamples = 75;  // 300 ms at 250 samples/s

  int sensitivity_ = 5;
  std::uint8_t history_[2] = {0, 0};
  std::uint32_t seen_ = 0;
  std::uint32_t sinceBeat_ = 0;
  bool hadBeat_ = false;
};

}  // namespace tamrin::chip
