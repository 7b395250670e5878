#pragma once

#include <cstddef>

#include "analysis/Autoregressive.h"
#include "analysis/BandPower.h"

namespace tamrin::analysis {

// Each band's power is the integral of the model's density over it (IntegrateAdaptive),
// cut at the frequencies of the poles that lie in the band, to a relative tolerance of
// kBandPowerTolerance or at most kMostBandPieces pieces (some 60,000 evaluations of the
// density, a few milliseconds, for a model whose poles sit on the unit circle itself).
inline constexpr double kBandPowerTolerance = 1e-9;
inline constexpr std::size_t kMostBandPieces = 2000;
// The peak is sought among kPeakScanPoints evenly spaced over the band, its ends and its
// poles; each local largest of these is refined by golden section within a scan step.
inline constexpr std::size_t kPeakScanPoints = 200;

// The integral of AutoregressiveDensityAt over [band.lowHz, band.highHz].
double AutoregressiveBandPower(const AutoregressiveModel& model, double sampleRateHz, Band band);

// Where in [band.lowHz, band.highHz] the model's density is largest.
double AutoregressivePeakHz(const AutoregressiveModel& model, double sampleRateHz, Band band);

// The Task Force's bands of the model's density: VLF, LF and HF integrated, the total their
// sum (the three bands abut, so it is the total band's integral), and each band's peak.
// All zero for an empty model.
BandPowers ComputeBandPowers(const AutoregressiveModel& model, double sampleRateHz);

}  // namespace tamrin::analysis
