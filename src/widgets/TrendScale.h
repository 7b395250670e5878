#pragma once

#include <cstdint>
#include <vector>

// The numbers along a trend strip's axes: round values and round times.
namespace tamrin::widgets {

// A vertical scale from low to high in whole steps of 1, 2 or 5 times a power of ten.
struct ValueScale {
  double low = 0;
  double high = 1;
  double step = 1;

  friend bool operator==(const ValueScale&, const ValueScale&) = default;
};

// The scale that holds minimum to maximum in about `steps` steps; a single value gets a
// step either side of its own.
ValueScale ValueScaleFor(double minimum, double maximum, int steps = 4);

// The round time step in milliseconds (1 s, 2 s, 5 s, ... 12 h, 1 d, 2 d, ...) that puts at
// least `leastPixels` between the labels of a span drawn `width` pixels wide.
std::int64_t TimeStep(std::int64_t spanMs, int width, int leastPixels);

// The multiples of step in [from, to], counted in local time: offsetMs is the local time's
// offset from UTC, so that an hour's ticks fall on the local hour.
std::vector<std::int64_t> TimeTicks(std::int64_t from, std::int64_t to, std::int64_t step,
                                    std::int64_t offsetMs);

}  // namespace tamrin::widgets
