#pragma once

#include <optional>

#include "analysis/Welch.h"

namespace tamrin::analysis {

// The bins with lowHz <= f < highHz.
struct Band {
  double lowHz = 0;
  double highHz = 0;
};

// The Task Force's bands (1996). Total power is all of them: everything up to 0.4 Hz but
// the window's 0 Hz bin, which holds only what is left of the mean.
inline constexpr Band kVeryLowBand{0.0033, 0.04};
inline constexpr Band kLowBand{0.04, 0.15};
inline constexpr Band kHighBand{0.15, 0.4};
inline constexpr Band kTotalBand{0.0033, 0.4};

// Below this the HF power is the rounding of a constant series, not a heart's (whose HF
// power is some ms^2 at the very least), and LF/HF would be a ratio of noise.
inline constexpr double kNegligiblePowerMs2 = 1e-6;

// The sum of the band's bins' densities times the bins' width: the rectangle rule, under
// which the bins of a sine wave of amplitude A add up to A^2 / 2, as Parseval has it.
double BandPower(const Spectrum& spectrum, Band band);

struct BandPowers {
  double totalMs2 = 0;
  double veryLowMs2 = 0;
  double lowMs2 = 0;
  double highMs2 = 0;
  std::optional<double> lowToHighRatio;  // absent while highMs2 is negligible
};

// spectrum: of RR in ms, in ms^2/Hz.
BandPowers ComputeBandPowers(const Spectrum& spectrum);

}  // namespace tamrin::analysis
