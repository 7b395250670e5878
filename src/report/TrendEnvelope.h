#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrin::report {

struct TrendPoint {
  double seconds = 0;  // since the recording began
  double value = 0;
};

// A run of a trend's values that arrived one after another, kept as the plot needs it: its
// first and last, its lowest and highest, and the place of each in the series.
struct TrendBucket {
  std::uint64_t start = 0;  // the place of its first value in the series
  std::uint64_t count = 0;
  TrendPoint first, last, lowest, highest;
  std::uint64_t lowestAt = 0, highestAt = 0;
};

// A trend series in bounded memory, whatever the recording's length: at most mostBuckets
// runs of equal count. A series of no more values than that keeps each value as it came;
// a longer one merges neighbouring runs pairwise whenever they fill, so that each run
// holds twice as many values and the drawing, a few pixels to a run at most, still shows
// every peak and dip.
class TrendEnvelope {
 public:
  static constexpr std::size_t kMostBuckets = 4096;

  // mostBuckets: even, at least 2.
  explicit TrendEnvelope(std::size_t mostBuckets = kMostBuckets);

  void Add(TrendPoint point);

  const std::vector<TrendBucket>& Buckets() const { return buckets_; }
  std::uint64_t Count() const { return count_; }  // values taken
  bool Empty() const { return count_ == 0; }

  // What to draw, in the order the values came: each run's first, its lowest and highest
  // in their order, and its last, a value named twice drawn once. A series no longer than
  // the buckets gives every value.
  std::vector<TrendPoint> Points() const;

 private:
  void Halve();

  std::size_t mostBuckets_;
  std::uint64_t perBucket_ = 1;
  std::uint64_t count_ = 0;
  std::vector<TrendBucket> buckets_;
};

}  // namespace tamrin::report
