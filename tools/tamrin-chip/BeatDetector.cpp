#include "BeatDetector.h"

namespace tamrin::chip {

void BeatDetector::Restart() {
  seen_ = 0;
  sinceBeat_ = 0;
  hadBeat_ = false;
}

std::optional<std::uint32_t> BeatDetector::Take(std::uint8_t sample) {
  const int rise = sample - history_[0];
  history_[0] = history_[1];
  history_[1] = sample;
  ++sinceBeat_;
  if (++seen_ < 3 || sinceBeat_ < kRefractorySamples) return std::nullopt;
  const int threshold = 16 + (9 - sensitivity_) * 4;
  if (rise < threshold) return std::nullopt;
  const std::uint32_t interval = sinceBeat_;
  const bool first = !hadBeat_;
  hadBeat_ = true;
  sinceBeat_ = 0;
  if (first) return std::nullopt;
  return interval;
}

}  // namespace tamrin::chip
