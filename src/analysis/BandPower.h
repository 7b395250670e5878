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

// Where the band's density is largest: its first bin of largest density, 0 Hz when no bin
// falls in the band.
double PeakFrequencyHz(const Spectrum& spectrum, Band band);

// The measures of a spectrum of RR (Welch's or an autoregressive one) by band. Each peak,
// log, share or normalised unit is absent while the power it is found in, taken of or
// divided by is negligible: the peak of a flat series' rounding says nothing.
struct BandPowers {
  double totalMs2 = 0;
  double veryLowMs2 = 0;
  double lowMs2 = 0;
  double highMs2 = 0;
  std::optional<double> lowToHighRatio;  // absent while highMs2 is negligible
  std::optional<double> veryLowPeakHz;   // Hz
  std::optional<double> lowPeakHz;
  std::optional<double> highPeakHz;
  std::optional<double> veryLowLog;  // ln of the power in ms^2
  std::optional<double> lowLog;
  std::optional<double> highLog;
  std::optional<double> veryLowPercent;  // of totalMs2
  std::optional<double> lowPercent;
  std::optional<double> highPercent;
  std::optional<double> lowNu;  // normalised units: 100 * lowMs2 / (totalMs2 - veryLowMs2)
  std::optional<double> highNu;
};

// Each band's power in ms^2 and peak in Hz, however found.
struct BandEstimates {
  double veryLowMs2 = 0;
  double lowMs2 = 0;
  double highMs2 = 0;
  double totalMs2 = 0;
  double veryLowPeakHz = 0;
  double lowPeakHz = 0;
  double highPeakHz = 0;
};

// The ratio, logs, shares and normalised units of the estimates, each absent as above.
BandPowers DescribeBands(const BandEstimates& estimates);

// spectrum: of RR in ms, in ms^2/Hz.
BandPowers ComputeBandPowers(const Spectrum& spectrum);

}  // namespace tamrin::analysis
