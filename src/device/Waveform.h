#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tamrin::device {

// The waveform ring: 1024 points, written at the running sample position.
inline constexpr std::size_t kRingPoints = 1024;
// The vertical scale covers every sample value.
inline constexpr double kSampleMinimum = 0;
inline constexpr double kSampleMaximum = 255;

// 2^32 is a multiple of 1024, so the position runs on from 1023 to 0 across the wrap too.
constexpr std::size_t RingPoint(std::uint32_t sampleIndex) {
  return sampleIndex % kRingPoints;
}

// Changed points of the ring as at most two runs of indices: a ring written in order wraps
// from its end to its start without marking everything between.
struct RingChanges {
  struct Run {
    std::size_t first = SIZE_MAX;
    std::size_t last = 0;
    bool Empty() const { return first > last; }
    // Overlaps or touches [from, to].
    bool Takes(std::size_t from, std::size_t to) const {
      return to + 1 >= first && from <= last + 1;
    }
    void Add(std::size_t from, std::size_t to) {
      first = std::min(first, from);
      last = std::max(last, to);
    }
  };
  Run runs[2];

  bool Empty() const { return runs[0].Empty() && runs[1].Empty(); }
  void Add(std::size_t index) { Add(index, index); }
  void Add(std::size_t from, std::size_t to) {
    if (runs[0].Empty() || runs[0].Takes(from, to)) {
      runs[0].Add(from, to);
    } else if (runs[1].Empty() || runs[1].Takes(from, to)) {
      runs[1].Add(from, to);
    } else {
      runs[0].Add(runs[1].first, runs[1].last);
      runs[0].Add(from, to);
      runs[1] = {};
    }
  }
  void Add(const RingChanges& other) {
    for (const Run& run : other.runs) {
      if (!run.Empty()) Add(run.first, run.last);
    }
  }
};

}  // namespace tamrin::device
