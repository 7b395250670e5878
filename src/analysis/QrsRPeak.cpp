#include "analysis/QrsRPeak.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace tamrin::analysis {

namespace {

bool Pinned(const QrsRawHistory& raw, std::size_t youngest, std::size_t oldest) {
  const std::uint8_t first = raw.Back(youngest);
  if (first != 0 && first != 255) return false;
  for (std::size_t age = youngest + 1; age <= oldest; ++age) {
    if (raw.Back(age) != first) return false;
  }
  return true;
}

}  // namespace

bool QrsRPeak::BesideARail(const QrsRawHistory& raw, std::size_t age) {
  // From 40 ms off the peak, which may stand on the step's edge, to 100 ms.
  constexpr std::size_t kGap = 10;
  constexpr std::size_t kSpan = 15;
  if (Pinned(raw, age + kGap, age + kGap + kSpan - 1)) return true;
  // Later samples as far as there are any, the newest being age 0.
  return age >= kGap + kSpan / 2 && Pinned(raw, age - std::min(age, kGap + kSpan - 1), age - kGap);
}

std::size_t QrsRPeak::Locate(const QrsRawHistory& raw, std::size_t estimate) {
  assert(estimate >= kYoungestEstimate);
  std::array<std::uint8_t, 2 * kBaselineReach + 1> around{};
  for (std::size_t i = 0; i < around.size(); ++i)
    around[i] = raw.Back(estimate - kBaselineReach + i);
  const auto middle = around.begin() + kBaselineReach;
  std::nth_element(around.begin(), middle, around.end());
  const double baseline = *middle;

  const std::size_t oldestAge = estimate + kReach;
  const std::size_t youngestAge = estimate - kReach;
  std::size_t best = estimate;
  double bestDeviation = -1;
  for (std::size_t age = youngestAge; age <= oldestAge; ++age) {
    const double deviation = std::abs(raw.Back(age) - baseline);
    if (deviation > bestDeviation) {
      bestDeviation = deviation;
      best = age;
    }
  }
  // The middle of a run of equal samples at the peak: a clipped top, or two equal samples.
  const std::uint8_t top = raw.Back(best);
  std::size_t oldest = best;
  std::size_t youngest = best;
  while (oldest < oldestAge && raw.Back(oldest + 1) == top)
    ++oldest;
  while (youngest > youngestAge && raw.Back(youngest - 1) == top)
    --youngest;
  return (oldest + youngest) / 2;
}

}  // namespace tamrin::analysis
