#pragma once

#include <cstdint>
#include <deque>
#include <random>

namespace tamrin::chip {

// A synthetic ECG of a resting person at 250 samples per second: beat intervals that follow
// breathing (0.25 Hz) and the slower blood-pressure rhythm (0.1 Hz), with a little noise.
class Heart {
 public:
  static constexpr double kSampleRate = 250;

  explicit Heart(std::uint32_t seed);

  // The next sample, 0 to 255; gain 1 to 8 scales the waves (4 is nominal).
  std::uint8_t NextSample(int gain);

 private:
  void PlanBeatsUntil(double time);

  std::mt19937 random_;
  std::normal_distribution<double> intervalNoise_{0.0, 0.012};
  std::normal_distribution<double> sampleNoise_{0.0, 0.6};
  std::deque<double> beats_;  // beat times in seconds, planned ahead
  std::uint64_t sample_ = 0;
};

}  // namespace tamrin::chip
