#pragma once

#include <cstdint>
#include <vector>

#include "EcgFile.h"
#include "result/Result.h"

namespace tamrin::chip {

// A real ECG made ready for the chip to play in a loop at its own 250 samples a second.
struct EcgTrack {
  static constexpr double kSampleRate = 250;
  static constexpr double kLowLevel = 64;    // where the file's 0.1st percentile lies at gain 4
  static constexpr double kHighLevel = 192;  // and its 99.9th: room for G+ either side

  // The loop's samples at gain 4, before rounding: sample k is the file's signal at k / 250 s.
  std::vector<double> levels;
  // The R peaks in `levels`, ascending, as the chip's QRS detector found them.
  std::vector<std::uint32_t> beats;
};

// Resamples the recording to 250 a second, maps its 0.1st to 99.9th percentiles to 64..192,
// finds its beats, and cuts the loop at its last beat's own phase of the first one, so that
// the beat across the join is one of the file's own intervals; the rest of the join's step in
// level is ramped away over its last 0.3 s. Refused when flat or with fewer than two beats.
Result<EcgTrack> MakeEcgTrack(const EcgRecording& recording);

// The byte a level becomes at a gain from 1 to 8, scaled around the middle of 0..255.
std::uint8_t LevelAtGain(double level, int gain);

}  // namespace tamrin::chip
