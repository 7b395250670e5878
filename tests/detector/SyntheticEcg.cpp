#include "SyntheticEcg.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tamrin::analysis::testing {

namespace {

constexpr double kBaseline = 128;
constexpr double kWanderHz = 0.3;
constexpr double kHumHz = 50;
constexpr double kBreathingHz = 0.25;

// A normal deviate from the engine's raw output (Box and Muller), the same on every library,
// unlike std::normal_distribution.
double Normal(std::mt19937& engine) {
  constexpr double kScale = 4294967296.0;
  const double u1 = (static_cast<double>(engine()) + 0.5) / kScale;
  const double u2 = (static_cast<double>(engine()) + 0.5) / kScale;
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

double Heart(const std::vector<PlannedBeat>& beats, double time) {
  double value = 0;
  for (const PlannedBeat& beat : beats) {
    if (std::abs(time - beat.time) > 1.0) continue;
    for (const Wave& wave : beat.shape) {
      const double d = (time - beat.time - wave.offset) / wave.width;
      if (std::abs(d) < 8) value += wave.amplitude * std::exp(-0.5 * d * d);
    }
  }
  return value;
}

const Dropout* DropoutAt(const Recording& recording, double time) {
  for (const Dropout& dropout : recording.dropouts) {
    if (time >= dropout.start && time < dropout.start + dropout.duration) return &dropout;
  }
  return nullptr;
}

}  // namespace

BeatShape SinusBeat(double interval) {
  const double stretch = std::sqrt(interval);  // Bazett: QT grows as the interval's root
  return {{{-0.17 * stretch, 8, 0.022},
           {-0.027, -8, 0.008},
           {0.0, 80, 0.010},
           {0.027, -18, 0.009},
           {0.26 * stretch, 18, 0.045}}};
}

BeatShape VentricularBeat() {
  return {
      {{-0.06, -10, 0.02}, {0.0, 100, 0.024}, {0.055, -35, 0.025}, {0.30, -25, 0.06}, {0.0, 0, 1}}};
}

std::vector<PlannedBeat> SinusRhythm(double bpm, double seconds) {
  const double mean = 60 / bpm;
  std::vector<PlannedBeat> beats;
  for (double t = 0.5; t < seconds;) {
    const double interval = mean * (1 + 0.03 * std::sin(2 * std::numbers::pi * kBreathingHz * t));
    beats.push_back({t, SinusBeat(interval)});
    t += interval;
  }
  return beats;
}

std::vector<PlannedBeat> EctopicRhythm(double bpm, double seconds) {
  const double interval = 60 / bpm;
  std::vector<PlannedBeat> beats;
  int count = 0;
  for (double t = 0.5; t < seconds; t += interval) {
    ++count;
    if (count % 7 == 0) {
      // Premature by 40 %; the sinus beat after it comes on its own time: a pause of 140 %.
      beats.push_back({t - 0.4 * interval, VentricularBeat()});
    } else if (count % 11 == 0) {
      t -= 0.3 * interval;
      beats.push_back({t, SinusBeat(0.7 * interval)});
    } else {
      beats.push_back({t, SinusBeat(interval)});
    }
  }
  return beats;
}

std::vector<NoiseBurst> Bursts(double seconds, double every, double duration, double size) {
  std::vector<NoiseBurst> bursts;
  for (double t = every; t + duration < seconds; t += every)
    bursts.push_back({t, duration, size});
  return bursts;
}

SyntheticEcg MakeEcg(const std::vector<PlannedBeat>& beats, const Recording& recording,
                     std::uint32_t seed) {
  std::mt19937 engine(seed);
  const double humPhase = 2 * std::numbers::pi * (engine() / 4294967296.0);
  const auto count = static_cast<std::size_t>(recording.seconds * kSampleRate);
  SyntheticEcg ecg;
  ecg.samples.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kSampleRate;
    const double gain = recording.gainChangeAt > 0 && t >= recording.gainChangeAt
                            ? recording.changedGain
                            : recording.gain;
    const double heart = gain * Heart(beats, t);
    double noise = recording.noise * Normal(engine);
    for (const NoiseBurst& burst : recording.bursts) {
      if (t >= burst.start && t < burst.start + burst.duration)
        noise += burst.size * Normal(engine);
    }
    const double value = kBaseline + (recording.inverted ? -heart : heart) +
                         recording.wander * std::sin(2 * std::numbers::pi * kWanderHz * t) +
                         recording.hum * std::sin(2 * std::numbers::pi * kHumHz * t + humPhase) +
                         noise;
    const Dropout* dropout = DropoutAt(recording, t);
    ecg.samples.push_back(
        dropout != nullptr ? dropout->value
                           : static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)));
  }
  for (const PlannedBeat& beat : beats) {
    const auto index = static_cast<std::uint64_t>(std::llround(beat.time * kSampleRate));
    if (index < count && DropoutAt(recording, beat.time) == nullptr) ecg.beats.push_back(index);
  }
  return ecg;
}

}  // namespace tamrin::analysis::testing
