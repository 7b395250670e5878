#pragma once

#include <cstddef>
#include <cstdint>

#include "EcgTrack.h"

namespace tamrin::chip {

// A real ECG's track played over and over, sample by sample, as the chip's input.
class EcgHeart {
 public:
  struct Sample {
    std::uint8_t value;
    bool beat;  // this sample is one of the track's R peaks
  };

  explicit EcgHeart(EcgTrack track) : track_(std::move(track)) {}

  // The next sample at a gain from 1 to 8 (4 is the track's own).
  Sample Next(int gain);

 private:
  EcgTrack track_;
  std::size_t at_ = 0;
  std::size_t nextBeat_ = 0;
};

}  // namespace tamrin::chip
