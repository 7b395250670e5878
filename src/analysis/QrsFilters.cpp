#include "analysis/QrsFilters.h"

namespace tamrin::analysis {

std::int32_t QrsFilters::MovingSum::Take(std::int32_t value) {
  sum += value - inputs.Back(kSmoothing - 1);
  inputs.Push(value);
  return sum;
}

void QrsFilters::MovingSum::Prime(std::int32_t value) {
  inputs.Fill(value);
  sum = kSmoothing * value;
}

void QrsFilters::Prime(std::int32_t centred) {
  smooth1_.Prime(centred);
  smooth2_.Prime(smooth1_.sum);
  smooth3_.Prime(smooth2_.sum);
  smoothed_.Fill(smooth3_.sum);
  smoothedSum_ = kAverage * smooth3_.sum;
  band_.Fill(0);
  energy_.Fill(0);
  integrated_ = 0;
}

QrsFeatures QrsFilters::Take(std::int32_t centred) {
  // Input within +-128: the smoothed signal stays within +-16000 and the band within +-1e6,
  // the slope within +-6e6; its square and sum need 64 bits.
  const std::int32_t smoothed = smooth3_.Take(smooth2_.Take(smooth1_.Take(centred)));
  smoothedSum_ += smoothed - smoothed_.Back(kAverage - 1);
  smoothed_.Push(smoothed);
  const std::int32_t band = kAverage * smoothed_.Back(kAverage / 2) - smoothedSum_;
  const std::int32_t slope = 2 * band + band_.Back(0) - band_.Back(2) - 2 * band_.Back(3);
  band_.Push(band);
  const std::int64_t energy = static_cast<std::int64_t>(slope) * slope;
  integrated_ += energy - energy_.Back(kIntegrationWindow - 1);
  energy_.Push(energy);
  return {band, slope, integrated_};
}

}  // namespace tamrin::analysis
