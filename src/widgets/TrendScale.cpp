#include "widgets/TrendScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamrin::widgets {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::array<std::int64_t, 18> kTimeSteps = {
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay};

// The least of 1, 2 and 5 times a power of ten that is at least rough.
double RoundStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough * (1 - 1e-9)) return factor * power;
  }
  return 10 * power;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

}  // namespace

ValueScale ValueScaleFor(double minimum, double maximum, int steps) {
  if (!(maximum > minimum)) {
    const double step = minimum == 0 ? 1 : RoundStep(std::abs(minimum) / 10);
    const double low = std::floor(minimum / step) * step - step;
    return {low, low + 3 * step, step};
  }
  const double step = RoundStep((maximum - minimum) / std::max(steps, 1));
  return {std::floor(minimum / step) * step, std::ceil(maximum / step) * step, step};
}

std::int64_t TimeStep(std::int64_t spanMs, int width, int leastPixels) {
  const double labels = std::max(1.0, static_cast<double>(width) / std::max(leastPixels, 1));
  const double rough = static_cast<double>(spanMs) / labels;
  for (const std::int64_t step : kTimeSteps) {
    if (static_cast<double>(step) >= rough) return step;
  }
  return static_cast<std::int64_t>(std::ceil(rough / static_cast<double>(kDay))) * kDay;
}

std::vector<std::int64_t> TimeTicks(std::int64_t from, std::int64_t to, std::int64_t step,
                                    std::int64_t offsetMs) {
  std::vector<std::int64_t> ticks;
  for (std::int64_t local = (FloorDiv(from + offsetMs - 1, step) + 1) * step;
       local - offsetMs <= to; local += step) {
    ticks.push_back(local - offsetMs);
  }
  return ticks;
}

}  // namespace tamrin::widgets
