#include "device/HeartBeats.h"

namespace tamrin::device {

namespace {
constexpr std::uint64_t kMsPerSample = 1000 / analysis::QrsDetector::kSampleRate;
}  // namespace

void BeatFinder::Restart() {
  detector_.Restart();
  started_ = false;
  lastBeat_.reset();
}

void BeatFinder::SetTestInput(bool on) {
  if (testInput_ && !on) Restart();
  testInput_ = on;
}

HeartBeat BeatFinder::Found(const analysis::QrsBeat& beat) {
  const std::uint64_t interval = lastBeat_ ? (beat.index - *lastBeat_) * kMsPerSample : 0;
  lastBeat_ = beat.index;
  return {origin_ + static_cast<std::uint32_t>(beat.index), static_cast<std::uint32_t>(interval)};
}

}  // namespace tamrin::device
