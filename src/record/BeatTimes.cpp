#include "record/BeatTimes.h"

#include <algorithm>
#include <iterator>

namespace tamrin::record {

namespace {

// Further back than a beat is ever found late (a beat found by searching back comes up to
// 1.66 intervals of at most 3 s after its peak): 30 s at 250 samples a second.
constexpr std::int64_t kKeptSamples = std::int64_t{30} * 250;

}  // namespace

void BeatTimes::Recorded(std::int64_t at, std::int64_t count) {
  if (count <= 0) return;
  if (stretches_.empty() || at != recordingEnd_) stretches_.push_back({streamed_, at});
  streamed_ += count;
  recordingEnd_ = at + count;
  while (stretches_.size() > 1 && stretches_[1].streamFirst <= streamed_ - kKeptSamples)
    stretches_.pop_front();
}

const BeatTimes::Stretch* BeatTimes::StretchOf(std::int64_t streamSample) const {
  // The stretches follow each other in the stream: the last that begins at or before it.
  const auto after = std::upper_bound(
      stretches_.begin(), stretches_.end(), streamSample,
      [](std::int64_t sample, const Stretch& stretch) { return sample < stretch.streamFirst; });
  return after == stretches_.begin() ? nullptr : &*std::prev(after);
}

std::optional<BeatTimes::Beat> BeatTimes::Place(std::int64_t peak, std::uint32_t intervalMs) {
  const Stretch* stretch = peak < streamed_ ? StretchOf(peak) : nullptr;
  if (stretch == nullptr) {
    lastBeatStretch_.reset();  // the next beat's predecessor is not in the recording
    return std::nullopt;
  }
  Beat beat{stretch->recordingFirst + (peak - stretch->streamFirst), std::nullopt};
  if (intervalMs != 0 && lastBeatStretch_ == stretch->streamFirst) beat.intervalMs = intervalMs;
  lastBeatStretch_ = stretch->streamFirst;
  return beat;
}

}  // namespace tamrin::record
