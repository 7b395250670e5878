#include "EcgHeart.h"

namespace tamrin::chip {

EcgHeart::Sample EcgHeart::Next(int gain) {
  const bool beat = nextBeat_ < track_.beats.size() && track_.beats[nextBeat_] == at_;
  if (beat) ++nextBeat_;
  const Sample sample{LevelAtGain(track_.levels[at_], gain), beat};
  if (++at_ == track_.levels.size()) {
    at_ = 0;
    nextBeat_ = 0;
  }
  return sample;
}

}  // namespace tamrin::chip
