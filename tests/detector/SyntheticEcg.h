#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tamrin::analysis::testing {

constexpr double kSampleRate = 250;

// One Gaussian bump of a beat: P, Q, R, S or T.
struct Wave {
  double offset;     // seconds from the R peak
  double amplitude;  // chip steps
  double width;      // standard deviation, seconds
};

// The waves of one beat; the R wave's peak is the beat's time.
using BeatShape = std::array<Wave, 5>;

struct PlannedBeat {
  double time;  // of the R peak, seconds
  BeatShape shape;
};

// A burst of broadband noise, as from muscle or a moving electrode.
struct NoiseBurst {
  double start;     // seconds
  double duration;  // seconds
  double size;      // standard deviation, chip steps
};

// The input held at one value, as when a lead comes off and the amplifier rails.
struct Dropout {
  double start;  // seconds
  double duration;
  std::uint8_t value;
};

// What lies on top of the heart's own signal.
struct Recording {
  double seconds = 300;
  double gain = 1;  // scales the heart's waves, before clipping
  bool inverted = false;
  double noise = 0.5;  // white noise, standard deviation in chip steps
  double wander = 0;   // baseline wander at 0.3 Hz, amplitude in chip steps
  double hum = 0;      // mains hum at 50 Hz, amplitude in chip steps
  std::vector<NoiseBurst> bursts{};
  std::vector<Dropout> dropouts{};  // their beats are not in the reference
  double gainChangeAt = 0;          // seconds; from then on `changedGain` scales the heart
  double changedGain = 1;
};

struct SyntheticEcg {
  std::vector<std::uint8_t> samples;  // as the chip sends them: 0 to 255 around 128
  std::vector<std::uint64_t> beats;   // the R peaks' sample indices
};

// A resting sinus beat whose P and T waves move closer to the R wave as the rate rises.
BeatShape SinusBeat(double interval);
// A premature ventricular beat: no P wave, a wide and tall QRS, a T wave of opposite sign.
BeatShape VentricularBeat();

// Beats at `bpm` with a breathing swing of 3 % in the interval, from 0.5 s to `seconds`.
std::vector<PlannedBeat> SinusRhythm(double bpm, double seconds);

// Sinus beats at `bpm`, with every 7th beat a ventricular one at 60 % of the interval followed
// by a compensatory pause (the next sinus beat on time), and every 11th a premature atrial one
// at 70 %, after which the rhythm starts again from it.
std::vector<PlannedBeat> EctopicRhythm(double bpm, double seconds);

// A burst of `size` lasting `duration` seconds every `every` seconds, the first at `every`.
std::vector<NoiseBurst> Bursts(double seconds, double every, double duration, double size);

// The samples and the beats' indices; the noise comes from `seed` alone.
SyntheticEcg MakeEcg(const std::vector<PlannedBeat>& beats, const Recording& recording,
                     std::uint32_t seed);

}  // namespace tamrin::analysis::testing
