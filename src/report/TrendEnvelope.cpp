#include "report/TrendEnvelope.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tamrin::report {

namespace {

TrendBucket BucketOf(TrendPoint point, std::uint64_t at) {
  return {at, 1, point, point, point, point, at, at};
}

void Extend(TrendBucket& bucket, TrendPoint point, std::uint64_t at) {
  bucket.last = point;
  ++bucket.count;
  // On a tie the earlier value stays: the first of a flat run is where it began.
  if (point.value < bucket.lowest.value) {
    bucket.lowest = point;
    bucket.lowestAt = at;
  }
  if (point.value > bucket.highest.value) {
    bucket.highest = point;
    bucket.highestAt = at;
  }
}

TrendBucket Merged(const TrendBucket& earlier, const TrendBucket& later) {
  TrendBucket bucket = earlier;
  bucket.count += later.count;
  bucket.last = later.last;
  if (later.lowest.value < earlier.lowest.value) {
    bucket.lowest = later.lowest;
    bucket.lowestAt = later.lowestAt;
  }
  if (later.highest.value > earlier.highest.value) {
    bucket.highest = later.highest;
    bucket.highestAt = later.highestAt;
  }
  return bucket;
}

}  // namespace

TrendEnvelope::TrendEnvelope(std::size_t mostBuckets)
    : mostBuckets_(std::max<std::size_t>(2, mostBuckets & ~std::size_t{1})) {}

void TrendEnvelope::Add(TrendPoint point) {
  if (!buckets_.empty() && buckets_.back().count < perBucket_) {
    Extend(buckets_.back(), point, count_);
  } else {
    if (buckets_.size() == mostBuckets_) Halve();
    buckets_.push_back(BucketOf(point, count_));
  }
  ++count_;
}

// Only a full set of full buckets is halved, so each pair holds two whole runs.
void TrendEnvelope::Halve() {
  for (std::size_t i = 0; i < buckets_.size() / 2; ++i)
    buckets_[i] = Merged(buckets_[2 * i], buckets_[2 * i + 1]);
  buckets_.resize(buckets_.size() / 2);
  perBucket_ *= 2;
}

std::vector<TrendPoint> TrendEnvelope::Points() const {
  std::vector<TrendPoint> points;
  points.reserve(std::min<std::uint64_t>(count_, 4 * buckets_.size()));
  for (const TrendBucket& bucket : buckets_) {
    const bool lowestFirst = bucket.lowestAt <= bucket.highestAt;
    const std::array<std::pair<std::uint64_t, TrendPoint>, 4> inOrder = {{
        {bucket.start, bucket.first},
        {lowestFirst ? bucket.lowestAt : bucket.highestAt,
         lowestFirst ? bucket.lowest : bucket.highest},
        {lowestFirst ? bucket.highestAt : bucket.lowestAt,
         lowestFirst ? bucket.highest : bucket.lowest},
        {bucket.start + bucket.count - 1, bucket.last},
    }};
    std::uint64_t drawn = bucket.start;
    points.push_back(bucket.first);
    for (const auto& [at, point] : inOrder) {
      if (at == drawn) continue;
      points.push_back(point);
      drawn = at;
    }
  }
  return points;
}

}  // namespace tamrin::report
