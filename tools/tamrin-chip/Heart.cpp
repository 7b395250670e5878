#include "Heart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tamrin::chip {

namespace {

constexpr double kMeanInterval = 0.86;     // seconds: about 70 beats a minute
constexpr double kBreathingSwing = 0.045;  // respiratory sinus arrhythmia
constexpr double kBreathingRate = 0.25;    // Hz
constexpr double kPressureSwing = 0.03;    // Mayer waves
constexpr double kPressureRate = 0.1;      // Hz
constexpr double kBaseline = 90;

struct Wave {
  double offset;     // seconds from the R peak
  double amplitude;  // at nominal gain
  double width;      // seconds
};

// P, Q, R, S and T waves as Gaussian bumps around each beat.
constexpr std::array<Wave, 5> kWaves = {{{-0.20, 10, 0.025},
                                         {-0.028, -12, 0.008},
                                         {0.0, 120, 0.011},
                                         {0.028, -24, 0.009},
                                         {0.26, 24, 0.045}}};

}  // namespace

Heart::Heart(std::uint32_t seed) : random_(seed) {
  beats_.push_back(0.5);
}

void Heart::PlanBeatsUntil(double time) {
  while (beats_.back() < time) {
    const double t = beats_.back();
    const double interval = kMeanInterval +
                            kBreathingSwing * std::sin(2 * std::numbers::pi * kBreathingRate * t) +
                            kPressureSwing * std::sin(2 * std::numbers::pi * kPressureRate * t) +
                            intervalNoise_(random_);
    beats_.push_back(t + std::clamp(interval, 0.4, 1.5));
  }
}

std::uint8_t Heart::NextSample(int gain) {
  const double time = static_cast<double>(sample_++) / kSampleRate;
  PlanBeatsUntil(time + 1.0);
  while (beats_.size() > 2 && beats_[1] < time - 1.0)
    beats_.pop_front();
  const double scale = std::clamp(gain, 1, 8) / 4.0;
  double value = kBaseline + sampleNoise_(random_);
  for (const double beat : beats_) {
    for (const Wave& wave : kWaves) {
      const double d = (time - beat - wave.offset) / wave.width;
      if (std::abs(d) < 6) value += scale * wave.amplitude * std::exp(-0.5 * d * d);
    }
  }
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace tamrin::chip
