#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "analysis/QrsDetector.h"

namespace tamrin::device {

// A beat found in the chip's raw signal.
struct HeartBeat {
  // The R peak's sample in the stream, counted as the ring's write position is (SampleIndex:
  // from 0 at INIT, wrapping at 2^32), so that its ring point is RingPoint(sampleIndex).
  std::uint32_t sampleIndex = 0;
  // From the beat before; 0 when there was none since detection began or restarted.
  std::uint32_t intervalMs = 0;

  friend bool operator==(const HeartBeat&, const HeartBeat&) = default;
};

// Finds the beats in the samples of the chip's raw blocks as they arrive. While the chip's
// input is the console's test sawtooth its samples are not the heart's: they are skipped, and
// detection starts afresh when the heart's signal comes back, as it does at INIT.
class BeatFinder {
 public:
  // The sample just stored at this stream position.
  std::optional<HeartBeat> Take(std::uint8_t sample, std::uint32_t sampleIndex) {
    if (testInput_) return std::nullopt;
    if (!started_) {
      origin_ = sampleIndex;
      started_ = true;
    }
    const std::optional<analysis::QrsBeat> beat = detector_.Take(sample);
    if (!beat) return std::nullopt;
    return Found(*beat);
  }
  // The stream begins again (INIT), or what comes next is not the signal that came before.
  void Restart();
  void SetTestInput(bool on);
  bool TestInput() const { return testInput_; }

 private:
  HeartBeat Found(const analysis::QrsBeat& beat);

  analysis::QrsDetector detector_;
  std::uint32_t origin_ = 0;  // the stream position of the detector's first sample
  bool started_ = false;
  std::optional<std::uint64_t> lastBeat_;
  bool testInput_ = false;
};

// The most recent beats, oldest first, and how many of them are new since the views last
// looked; the oldest go beyond the limit.
class BeatList {
 public:
  static constexpr std::size_t kLimit = 1024;

  std::size_t Count() const { return count_; }
  const HeartBeat& operator[](std::size_t index) const { return beats_[(first_ + index) % kLimit]; }
  void Append(const HeartBeat& beat) {
    beats_[(first_ + count_) % kLimit] = beat;
    if (count_ < kLimit) {
      ++count_;
    } else {
      first_ = (first_ + 1) % kLimit;
    }
    if (fresh_ < kLimit) ++fresh_;
  }
  bool Changed() const { return fresh_ != 0; }
  // The index of the first beat not taken before (Count() when none); from now on, none.
  std::size_t TakeChange() {
    const std::size_t from = count_ - fresh_;
    fresh_ = 0;
    return from;
  }

 private:
  std::array<HeartBeat, kLimit> beats_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::size_t fresh_ = 0;
};

}  // namespace tamrin::device
