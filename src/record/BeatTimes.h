#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace tamrin::record {

// Places the beats found in the chip's stream of samples in the recording's own sample
// count, which fills every gap in the stream. A beat is found some samples after its R peak,
// maybe after a gap, so the recording's place of each unbroken stretch of the stream is kept
// as far back as a beat may be found late.
class BeatTimes {
 public:
  struct Beat {
    std::int64_t peak = 0;  // the R peak's sample in the recording
    // From the beat before, when that one is in the same unbroken stretch of signal.
    std::optional<std::uint32_t> intervalMs;
  };

  // The samples of the stream recorded so far.
  std::int64_t Streamed() const { return streamed_; }
  // The stream's next `count` samples, recorded from the recording's sample `at` on.
  void Recorded(std::int64_t at, std::int64_t count);
  // A beat whose R peak is the stream's sample `peak` (counted as Streamed() counts), with
  // the detector's interval from the beat before (0: none since it started); nothing when
  // the peak came before the recording's first sample.
  std::optional<Beat> Place(std::int64_t peak, std::uint32_t intervalMs);

 private:
  struct Stretch {
    std::int64_t streamFirst = 0;     // its first sample in the stream
    std::int64_t recordingFirst = 0;  // and in the recording
  };
  const Stretch* StretchOf(std::int64_t streamSample) const;

  std::deque<Stretch> stretches_;  // the latest, oldest first
  std::int64_t streamed_ = 0;
  std::int64_t recordingEnd_ = 0;  // the recording's sample after the last one of the stream
  // The stretch of the last beat placed, by its first sample in the stream.
  std::optional<std::int64_t> lastBeatStretch_;
};

}  // namespace tamrin::record
