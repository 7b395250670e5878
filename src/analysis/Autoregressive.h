#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/Welch.h"

namespace tamrin::analysis {

// Order 16, the field's usual for short-term HRV at 4 Hz: enough poles for a peak in each
// band and some shape between them. The density is drawn on bins sampleRateHz / 16384
// apart (1/4096 Hz at 4 Hz) for the plot; the band powers and peaks are not read off this
// grid but from the model itself (AutoregressiveBands.h), since a near-periodic series puts
// its poles all but on the unit circle, in lines narrower than any grid.
inline constexpr std::size_t kAutoregressiveOrder = 16;
inline constexpr std::size_t kAutoregressiveGridPoints = 16384;

// x_t = sum over k of coefficients[k - 1] * x_(t - k) + e_t, e_t of variance
// innovationVariance, for the samples less their mean.
struct AutoregressiveModel {
  std::vector<double> coefficients;
  double innovationVariance = 0;
};

// Burg's recursion: each order's reflection coefficient minimises the forward and backward
// prediction errors' energy together; the coefficients follow by Levinson's step, and the
// variance by its step too: the samples' mean square times each order's (1 - k^2). So the
// model's density integrates to the samples' variance, as Welch's does by Parseval; the
// errors' energy per term, which a near-periodic series leaves as rounding-sized edges,
// would understate a sine wave's power by some 8 %. Empty when the samples are not more
// than order + 1.
AutoregressiveModel BurgModel(std::span<const double> samples, std::size_t order);

// The model's one-sided density, variance / rate / |1 - sum a_k e^(-i 2 pi f k / rate)|^2
// doubled but at 0 Hz, on bins k * sampleRateHz / kAutoregressiveGridPoints up to
// maxFrequencyHz. Empty for an empty model.
Spectrum AutoregressiveDensity(const AutoregressiveModel& model, double sampleRateHz,
                               double maxFrequencyHz);

// The same density at one frequency.
double AutoregressiveDensityAt(const AutoregressiveModel& model, double sampleRateHz,
                               double frequencyHz);

// The frequencies, from 0 to sampleRateHz / 2, of the model's poles: the roots of
// z^p - a1 z^(p-1) - ... - ap, each conjugate pair once, by their angle. Ascending.
std::vector<double> PoleFrequenciesHz(const AutoregressiveModel& model, double sampleRateHz);

}  // namespace tamrin::analysis
